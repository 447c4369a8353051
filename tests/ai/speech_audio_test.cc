/*
 * Checks the helpers around synthesized speech: reading a sample rate from a MIME type, wrapping
 * raw PCM in a WAV header, and building cache keys. The header is checked twice, byte by byte
 * through the little-endian readers and then by ffprobe on a real file, so ffprobe must be
 * installed.
 */
#include "ai/speech_audio.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "support/test_support.h"

namespace tandrel {
namespace {

// Starts at the highest byte, since WAV numbers are little-endian. The unsigned cast keeps bytes
// of 0x80 and above from being sign-extended.
uint32_t u32At(const std::string& bytes, size_t offset) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
  return value;
}

uint16_t u16At(const std::string& bytes, size_t offset) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                               (static_cast<unsigned char>(bytes[offset + 1]) << 8));
}

TEST(SpeechAudio, SampleRateFromMime) {
  // The first rate wins. A missing, empty, zero or overflowing one falls back to 24000, as does
  // one starting with Arabic-Indic digits.
  for (auto [mime, rate] : std::vector<std::pair<std::string, int>>{
           {"audio/L16;codec=pcm;rate=24000", 24000},
           {"audio/L16;rate=16000;rate=8000", 16000},
           {"audio/L16", 24000},
           {"audio/L16;rate=", 24000},
           {"audio/L16;rate=0", 24000},
           {"audio/L16;rate=99999999999999999999", 24000},
           {"audio/L16;rate=\u0664\u0668000", 24000},
       }) {
    EXPECT_EQ(sampleRateFromMime(mime), rate) << mime;
  }
}

TEST(SpeechAudio, WavHeaderAndWhatFfprobeReads) {
  // 48,000 bytes are 24,000 mono 16-bit samples, exactly one second at 24 kHz. The RIFF size is 36
  // header bytes plus the data.
  std::string samples(48000, '\0');
  std::string wav = wrapPcmInWav(samples, 24000);
  ASSERT_EQ(wav.size(), 44u + samples.size());
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(u32At(wav, 4), 48036u);
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  struct Field {
    size_t offset;
    uint32_t value;
    int size;
  };
  for (const Field& f :
       {Field{16, 16, 4}, Field{20, 1, 2}, Field{22, 1, 2}, Field{24, 24000, 4},
        Field{28, 48000, 4}, Field{32, 2, 2}, Field{34, 16, 2}, Field{40, 48000, 4}}) {
    EXPECT_EQ(f.size == 4 ? u32At(wav, f.offset) : u16At(wav, f.offset), f.value) << f.offset;
  }
  EXPECT_EQ(wav.substr(36, 4), "data");

  testing::TempDir dir;
  auto path = dir / "take.wav";
  testing::writeFile(path, wav);
  std::string command =
      "ffprobe -v error -show_entries stream=sample_rate:format=duration -of "
      "default=noprint_wrappers=1 '" +
      path.string() + "'";
  // A missing ffprobe still yields a valid pipe, because popen starts a shell; the test then fails
  // on the empty output.
  std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), &pclose);
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe.get()) != nullptr) output += buffer;
  EXPECT_NE(output.find("sample_rate=24000"), std::string::npos) << output;
  EXPECT_NE(output.find("duration=1.000000"), std::string::npos) << output;
}

TEST(SpeechAudio, TtsKeysDoNotCollideAcrossTheSeparator) {
  // Joined plainly with "|", both sides would read "calm|Hi|there".
  EXPECT_NE(ttsCacheKey("m", "v", "calm|Hi", "there"), ttsCacheKey("m", "v", "calm", "Hi|there"));
  EXPECT_EQ(ttsCacheKey("m", "v", "calm", "Hi").size(), 64u);
  EXPECT_EQ(ttsCacheKey("m", "v", "calm", "Hi"), ttsCacheKey("m", "v", "calm", "Hi"));
}

}  // namespace
}  // namespace tandrel
