/*
 * Turns ffprobe's JSON text into a MediaProbe. parseMediaProbe parses the text, picks one video
 * stream and collects the audio streams, then fills the fields through small readers that accept
 * missing or mistyped members. A lookup that fails yields a JSON null, which the number and text
 * readers turn into an empty optional, so one bad field doesn't spoil the others. Only text that
 * can't be parsed, or whose root is not an object, ends in a ProcessFailure.
 */
#include "core/media_probe.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "core/app_failure.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

using nlohmann::json;

// Lives at namespace scope so that the format reference in parseMediaProbe can bind to it without
// a copy.
const json kEmptyObject = json::object();

// A whole-text real without locale: from_chars never reads a decimal comma.
std::optional<double> parseReal(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  double value = 0;
  const auto* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  // Requiring ptr to reach the end rejects trailing characters such as "12 s". from_chars also
  // accepts "inf" and "nan", which the last test turns away.
  if (error != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

// A JSON number, or a text holding one; anything else, and every value that
// is not finite, is nothing.
std::optional<double> numberOf(const json& value) {
  if (value.is_number()) {
    const double number = value.get<double>();
    return std::isfinite(number) ? std::optional(number) : std::nullopt;
  }
  if (value.is_string()) return parseReal(value.get_ref<const std::string&>());
  return std::nullopt;
}

// The member of an object, or null.
const json& member(const json& object, const char* key) {
  // Static, because a reference to it is returned. Being no object itself, it lets nested calls
  // such as member(member(a, "x"), "y") end in null without a check between them.
  static const json null;
  if (!object.is_object()) return null;
  const auto it = object.find(key);
  return it == object.end() ? null : *it;
}

std::optional<double> numberAt(const json& object, const char* key) {
  return numberOf(member(object, key));
}

// Rounds or truncates into T; values outside T's range are nothing.
template <class T>
std::optional<T> integral(std::optional<double> value, bool round) {
  if (!value) return std::nullopt;
  const double whole = round ? std::round(*value) : std::trunc(*value);
  // The upper limit as a double is 2^N, one past the largest value of T.
  if (whole < static_cast<double>(std::numeric_limits<T>::min()) ||
      whole >= -static_cast<double>(std::numeric_limits<T>::min()))
    return std::nullopt;
  // The range test has to come first, since converting a double that doesn't fit the integer type
  // is undefined. For int, 2147483647.0 passes and 2147483648.0 is nothing.
  return static_cast<T>(whole);
}

std::optional<std::string> textAt(const json& object, const char* key) {
  const auto& value = member(object, key);
  if (!value.is_string()) return std::nullopt;
  return value.get<std::string>();
}

// "30000/1001" as a quotient (nothing when a part is 0 or unreadable), any
// other text as a plain real.
std::optional<double> rateOf(const json& value) {
  if (!value.is_string()) return std::nullopt;
  const std::string_view text = value.get_ref<const std::string&>();
  const auto slash = text.find('/');
  if (slash == std::string_view::npos) return parseReal(text);
  // With a second slash the text is no quotient, and parseReal then gives nothing because it can't
  // read past the first slash.
  if (text.find('/', slash + 1) != std::string_view::npos) return parseReal(text);
  const auto numerator = parseReal(text.substr(0, slash));
  const auto denominator = parseReal(text.substr(slash + 1));
  // "0/0" ends here as nothing, which lets parseMediaProbe try its second rate field. "30000/1001"
  // goes on to about 29.97.
  if (!numerator || !denominator || *numerator == 0 || *denominator == 0) return std::nullopt;
  const double rate = *numerator / *denominator;
  return std::isfinite(rate) ? std::optional(rate) : std::nullopt;
}

int degreesOf(double degrees) {
  // fmod keeps the sign of its first argument, so turned lies strictly between -360 and 360 and
  // one added turn is enough: -90 gives 270, 450 gives 90.
  const double turned = std::fmod(degrees, 360.0);
  const int whole = static_cast<int>(turned);
  return whole < 0 ? whole + 360 : whole;
}

// The "rotate" tag when its text is a whole number, else the first display
// matrix rotation of the side data (counter-clockwise there, hence negated).
int rotationOf(const json& video) {
  const auto& tag = member(member(video, "tags"), "rotate");
  if (!tag.is_null()) {
    // A numeric tag is written out as text so both forms take the same integer parse. 90.0 becomes
    // "90.0", fails the whole-text test and falls through to the side data.
    const std::string text = tag.is_string() ? tag.get<std::string>() : tag.dump();
    int64_t degrees = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, degrees);
    // The remainder is taken while the value is still an integer, so a very large one loses no
    // digits in the conversion to double.
    if (error == std::errc() && ptr == end) return degreesOf(static_cast<double>(degrees % 360));
  }
  const auto& sideData = member(video, "side_data_list");
  if (sideData.is_array()) {
    for (const auto& entry : sideData) {
      const auto& rotation = member(entry, "rotation");
      // The first entry with a numeric rotation decides; entries without one are passed over. A
      // rotation of -90 gives 90, and 90 gives 270.
      if (rotation.is_number()) {
        const double degrees = rotation.get<double>();
        if (!std::isfinite(degrees)) return 0;
        return degreesOf(-std::trunc(std::fmod(degrees, 360.0)));
      }
    }
  }
  return 0;
}

bool isAttachedPicture(const json& stream) {
  const auto& flag = member(member(stream, "disposition"), "attached_pic");
  return flag.is_number() && flag.get<double>() == 1;
}

ProcessFailure unreadable(std::optional<std::string> details) {
  return ProcessFailure(currentTexts().invalidFfprobeOutput(), std::move(details));
}

}  // namespace

// An absent colorTransfer equals neither name, so the result is then false.
bool MediaProbe::isHdr() const {
  return colorTransfer == "arib-std-b67" || colorTransfer == "smpte2084";
}

MediaProbe parseMediaProbe(std::string_view text) {
  json root;
  try {
    root = json::parse(text);
  } catch (const json::exception& error) {
    // parse_error, and out_of_range for a number too large for a double.
    throw unreadable(error.what());
  }
  if (!root.is_object()) throw unreadable(std::nullopt);
  const auto& formatValue = member(root, "format");
  const auto& format = formatValue.is_object() ? formatValue : kEmptyObject;
  const auto& streamsValue = member(root, "streams");

  // These pointers refer to elements inside root, which must stay alive and unchanged until the
  // fields have been read.
  const json* video = nullptr;
  std::vector<const json*> audio;
  if (streamsValue.is_array()) {
    for (const auto& stream : streamsValue) {
      const auto type = textAt(stream, "codec_type");
      if (type == "video" && !video && !isAttachedPicture(stream)) video = &stream;
      if (type == "audio") audio.push_back(&stream);
    }
  }

  MediaProbe probe;
  // Tries the container first, then the chosen video stream, then the first audio stream. The
  // first duration that is a number and fits wins, even when it is 0.
  for (const json* source : {&format, video, audio.empty() ? nullptr : audio.front()}) {
    if (!source) continue;
    if (const auto seconds = numberAt(*source, "duration")) {
      // Seconds become milliseconds with rounding: "12.3456" gives 12345.6 and is stored as 12346.
      if (const auto ms = integral<int64_t>(*seconds * 1000.0, true)) {
        probe.durationMs = *ms;
        break;
      }
    }
  }
  probe.sizeBytes = integral<int64_t>(numberAt(format, "size"), false).value_or(0);
  // Without a usable video stream, as in a music file with cover art, these fields stay empty and
  // rotation stays 0.
  if (video) {
    probe.width = integral<int>(numberAt(*video, "width"), false);
    probe.height = integral<int>(numberAt(*video, "height"), false);
    probe.fps = rateOf(member(*video, "avg_frame_rate"));
    // The second rate field counts only when the average rate is missing, unreadable or has a zero
    // part.
    if (!probe.fps) probe.fps = rateOf(member(*video, "r_frame_rate"));
    probe.videoCodec = textAt(*video, "codec_name");
    probe.colorTransfer = textAt(*video, "color_transfer");
    probe.colorSpace = textAt(*video, "color_space");
    probe.colorRange = textAt(*video, "color_range");
    probe.pixelFormat = textAt(*video, "pix_fmt");
    probe.rotation = rotationOf(*video);
  }
  if (!audio.empty()) probe.audioCodec = textAt(*audio.front(), "codec_name");
  probe.audioStreams = static_cast<int>(audio.size());
  return probe;
}

}  // namespace tandrel
