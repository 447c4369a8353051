/*
 * Turns raw speech samples into a playable WAV file and derives the key a spoken take is cached
 * under. The sample rate read from the answer's MIME type goes into the WAV header, so playback
 * speed depends on that parse. Every function is free of shared state and works only on its
 * arguments.
 */
#include "ai/speech_audio.h"

#include <cstdint>
#include <nlohmann/json.hpp>

#include "ai/pcre_pattern.h"
#include "core/cache_key.h"

namespace tandrel {
namespace {

constexpr int kDefaultSampleRate = 24000;
// The byte rate (twice the sample rate) must fit the header's 32 bits.
constexpr int64_t kMaxSampleRate = 1'000'000'000;

// Writes the low byte first, as WAV requires, whatever the byte order of the machine.
void putU32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void putU16(std::string& out, uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

}  // namespace

std::string ttsCacheKey(const std::string& model, const std::string& voice,
                        const std::string& style, const std::string& text) {
  return cacheKeyOf(Json::array({"tts", model, voice, style, text}));
}

int sampleRateFromMime(std::string_view mimeType) {
  static const PcrePattern pattern(R"(rate=(\d+))");
  std::optional<int64_t> rate;
  bool first = true;
  // The replace serves only as a scan: its result is discarded, and the first match alone decides
  // the rate.
  pattern.replace(mimeType, [&](const PcrePattern::Match& match) {
    if (!first) return std::string();
    first = false;
    auto [from, to] = match.groups.at(0);
    int64_t value = 0;
    for (size_t i = from; i < to; ++i) {
      char c = mimeType[i];
      // Checking the limit before multiplying keeps the value far inside 64 bits however long the
      // digit run is. Leaving early keeps the default.
      if (c < '0' || c > '9' || value > kMaxSampleRate) return std::string();
      value = value * 10 + (c - '0');
    }
    if (value > 0 && value <= kMaxSampleRate) rate = value;
    return std::string();
  });
  return rate ? static_cast<int>(*rate) : kDefaultSampleRate;
}

std::string wrapPcmInWav(std::string_view samples, int sampleRate) {
  auto length = static_cast<uint32_t>(samples.size());
  std::string out;
  out.reserve(44 + samples.size());
  out += "RIFF";
  // The RIFF size omits its own 8 leading bytes: 44 - 8 = 36 plus the samples.
  putU32(out, length + 36);
  out += "WAVEfmt ";
  putU32(out, 16);
  putU16(out, 1);
  putU16(out, 1);
  putU32(out, static_cast<uint32_t>(sampleRate));
  // Widened first because the rate times 16 can overflow an int. A rate of 24000 gives 48000 bytes
  // per second.
  putU32(out, static_cast<uint32_t>(static_cast<int64_t>(sampleRate) * 16 / 8));
  putU16(out, 2);
  putU16(out, 16);
  out += "data";
  putU32(out, length);
  out.append(samples);
  return out;
}

}  // namespace tandrel
