/*
 * Converts face tracks between JSON and structs, for tracker output and for cache files alike.
 * Text enters through parseFaceTrackerOutput, or an already parsed object goes straight to
 * FaceTrackData::fromJson, which checks the version and then reads the header fields, the samples
 * and their faces. The toJson methods write the same keys back, so a stored record can be read
 * again. Malformed input is reported as FaceTrackFormatError, with the reason in its message.
 */
#include "fx/face_track.h"

#include <cmath>
#include <limits>

#include "core/json_parse.h"
#include "core/json_read.h"

namespace tandrel {

namespace {

constexpr std::string_view kFaceTrackPrefix = "facetrack: ";

[[noreturn]] void throwWrongType(std::string_view key, std::string_view expected,
                                 const Json& value) {
  throw JsonReadError("\"" + std::string(key) + "\" must be " + std::string(expected) + ", not " +
                      value.type_name());
}

// The reference points into the given object and is valid only as long as that object is.
const Json& requiredValue(const Json& object, std::string_view key) {
  const Json* value = findValue(object, key);
  if (!value) throw JsonReadError("missing required key \"" + std::string(key) + "\"");
  return *value;
}

// A number of any JSON form with its fraction dropped (toward zero), within
// [low, high]. A real out of range has no integer value in C++, so it is
// refused like a value of the wrong type.
int64_t truncatedInRange(const Json& object, std::string_view key, int64_t low, int64_t high,
                         std::string_view expected) {
  const Json& value = requiredValue(object, key);
  if (!value.is_number()) throwWrongType(key, "a number", value);
  // Unsigned values are handled first, because the JSON library counts them as integers too, and
  // one above the signed maximum would wrap when read as int64_t. The low bound is not tested here
  // since both callers pass a negative one.
  if (value.is_number_unsigned()) {
    const auto whole = value.get<uint64_t>();
    if (whole > uint64_t(high)) throwWrongType(key, expected, value);
    return int64_t(whole);
  }
  if (value.is_number_integer()) {
    const auto whole = value.get<int64_t>();
    if (whole < low || whole > high) throwWrongType(key, expected, value);
    return whole;
  }
  // Truncation comes before the range test: 12.9 becomes 12 and -0.5 becomes 0.
  const double real = std::trunc(value.get<double>());
  // 2^63 is exact as a double, and every double below it converts.
  constexpr double kTwoTo63 = 9223372036854775808.0;
  // double(high) rounds up to 2^63 when high is the largest int64_t, so the last comparison is
  // what refuses 2^63 itself. Writing the test as a negated "in range" also refuses NaN, for which
  // every comparison is false.
  if (!(real >= double(low) && real <= double(high) && real < kTwoTo63)) {
    throwWrongType(key, expected, value);
  }
  return int64_t(real);
}

// The 32-bit bounds are what make the cast to int lossless.
int readSize(const Json& object, std::string_view key) {
  return int(truncatedInRange(object, key, std::numeric_limits<int32_t>::min(),
                              std::numeric_limits<int32_t>::max(), "a 32-bit integer"));
}

int64_t readTime(const Json& object, std::string_view key) {
  return truncatedInRange(object, key, std::numeric_limits<int64_t>::min(),
                          std::numeric_limits<int64_t>::max(), "a 64-bit integer");
}

// Gives the version for an error message: a string without its quotes, any other value as JSON
// text, and "null" when there is none.
std::string versionText(const Json* version) {
  if (!version) return "null";
  if (version->is_string()) return version->get<std::string>();
  return version->dump();
}

void checkVersion(const Json& json) {
  const Json* version = json.is_object() ? findValue(json, "version") : nullptr;
  // The fraction is dropped as for the other whole numbers, so 1, 1.0 and 1.9 pass, while 2 and
  // the string "1" do not. A document that is not an object ends at the same error as one without
  // a version.
  if (version && version->is_number() && std::trunc(version->get<double>()) == 1.0) return;
  throw FaceTrackFormatError(std::string(kFaceTrackPrefix) + "versi output tidak dikenal (" +
                             versionText(version) + ")");
}

}  // namespace

Json FaceBox::toJson() const {
  Json json = reservedObject(5);
  json["x"] = x;
  json["y"] = y;
  json["w"] = w;
  json["h"] = h;
  json["score"] = score;
  return json;
}

double readFaceNumber(const Json& face, std::string_view key) {
  // A face that is not an object, an absent key and a value that is not a number all lead to the
  // same error, which names the key.
  const Json* value = face.is_object() ? findValue(face, key) : nullptr;
  if (!value || !value->is_number()) {
    throw FaceTrackFormatError(std::string(kFaceTrackPrefix) + "\"" + std::string(key) +
                               "\" bukan angka");
  }
  return value->get<double>();
}

FaceBox FaceBox::fromJson(const Json& json) {
  requireObject(json, "face");
  // The values are matched to the members by position, so this order must follow FaceBox. Braces
  // also fix the reading order: when several keys are bad, the first in this list is reported.
  return {readFaceNumber(json, "x"), readFaceNumber(json, "y"), readFaceNumber(json, "w"),
          readFaceNumber(json, "h"), readFaceNumber(json, "score")};
}

Json FaceTrackSample::toJson() const {
  Json list = Json::array();
  list.get_ref<Json::array_t&>().reserve(faces.size());
  for (const FaceBox& face : faces) list.push_back(face.toJson());
  Json json = reservedObject(2);
  json["tMs"] = tMs;
  json["faces"] = std::move(list);
  return json;
}

FaceTrackSample FaceTrackSample::fromJson(const Json& json) {
  requireObject(json, "sample");
  FaceTrackSample sample;
  // A fractional time loses its fraction, so 33.7 is stored as 33.
  sample.tMs = readTime(json, "tMs");
  const Json& list = arrayOrEmpty(json, "faces");
  std::vector<FaceBox> faces;
  faces.reserve(list.size());
  for (const Json& face : list) faces.push_back(FaceBox::fromJson(requireObject(face, "faces")));
  sample.faces = std::move(faces);
  return sample;
}

Json FaceTrackData::toJson() const {
  Json list = Json::array();
  list.get_ref<Json::array_t&>().reserve(samples.size());
  for (const FaceTrackSample& sample : samples) list.push_back(sample.toJson());
  Json json = reservedObject(8);
  // Must stay the version that checkVersion accepts, or the cache files written from this object
  // would be refused and deleted on their next read.
  json["version"] = 1;
  json["detector"] = detector;
  json["width"] = width;
  json["height"] = height;
  json["startMs"] = startMs;
  json["endMs"] = endMs;
  json["fps"] = fps;
  json["samples"] = std::move(list);
  return json;
}

FaceTrackData FaceTrackData::fromJson(const Json& json) {
  // Runs before any field is read, so a document in another format is reported by its version and
  // not by the first key it lacks.
  checkVersion(json);
  // The helpers below can fail with JsonReadError or with the JSON library's own exceptions. Both
  // are turned into FaceTrackFormatError, so callers need not know which helper read the field.
  try {
    FaceTrackData data;
    data.width = readSize(json, "width");
    data.height = readSize(json, "height");
    data.startMs = readTime(json, "startMs");
    data.endMs = readTime(json, "endMs");
    data.fps = requireKey<double>(json, "fps");
    data.detector = readOr<std::string>(json, "detector", "");
    const Json& list = requireArrayKey(json, "samples");
    std::vector<FaceTrackSample> samples;
    samples.reserve(list.size());
    for (const Json& sample : list) samples.push_back(FaceTrackSample::fromJson(sample));
    data.samples = std::move(samples);
    return data;
  } catch (const JsonReadError& error) {
    throw FaceTrackFormatError(std::string(kFaceTrackPrefix) + "output tidak lengkap (" +
                               error.what() + ")");
  } catch (const nlohmann::json::exception& error) {
    throw FaceTrackFormatError(std::string(kFaceTrackPrefix) + "output tidak lengkap (" +
                               error.what() + ")");
  }
}

double FaceTrackData::aspect() const {
  // Avoids a division by zero for a record without a height. Otherwise 1920x1080 gives about 1.78.
  if (height == 0) return 16.0 / 9.0;
  return double(width) / double(height);
}

// Sets the span to the requested one without comparing it to the record's own, so the caller must
// first make sure that it is covered, as readCachedTrack does.
FaceTrackData FaceTrackData::slice(int64_t start, int64_t end) const {
  FaceTrackData part = *this;
  part.startMs = start;
  part.endMs = end;
  std::vector<FaceTrackSample> kept;
  for (const FaceTrackSample& sample : samples) {
    // Both ends are included, and the kept times are not rebased: a slice of 1000 to 2000 from
    // samples at 900, 1000, 1500, 2000 and 2100 keeps 1000, 1500 and 2000 as they are.
    if (sample.tMs >= start && sample.tMs <= end) kept.push_back(sample);
  }
  part.samples = std::move(kept);
  return part;
}

// Separates text that is not JSON, JSON that is not an object, and an object with wrong content,
// each with its own message. Only the last case is left to FaceTrackData::fromJson.
FaceTrackData parseFaceTrackerOutput(std::string_view text) {
  Json json;
  try {
    json = parseJsonDocument(text);
  } catch (const JsonReadError& error) {
    throw FaceTrackFormatError(std::string(kFaceTrackPrefix) + "output bukan JSON (" +
                               error.what() + ")");
  } catch (const nlohmann::json::exception& error) {
    throw FaceTrackFormatError(std::string(kFaceTrackPrefix) + "output bukan JSON (" +
                               error.what() + ")");
  }
  if (!json.is_object()) {
    throw FaceTrackFormatError(std::string(kFaceTrackPrefix) + "output bukan objek JSON");
  }
  return FaceTrackData::fromJson(json);
}

}  // namespace tandrel
