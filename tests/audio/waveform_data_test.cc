/*
 * Checks the waveform envelope: how 16-bit PCM is reduced to 50 peaks per second, how the loudest
 * peak in a time range is found, and how the envelope is stored as bytes. The one-call conversion
 * and the incremental builder must agree, however the input is cut up.
 */
#include "audio/waveform_data.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tandrel {
namespace {

// Writes each sample low byte first, so -32768 becomes 00 80. The cast to unsigned comes before
// the shift so that no sign bits are carried down.
std::vector<uint8_t> pcmOf(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> bytes;
  for (const int16_t s : samples) {
    bytes.push_back(static_cast<uint8_t>(s & 0xff));
    bytes.push_back(static_cast<uint8_t>((static_cast<uint16_t>(s) >> 8) & 0xff));
  }
  return bytes;
}

TEST(WaveformData, EnvelopeOfPcm) {
  struct Case {
    std::string name;
    std::vector<uint8_t> pcm;
    int rate;
    std::vector<uint8_t> peaks;
  };
  auto oneThousand = std::vector<int16_t>(1000, 0);
  oneThousand[999] = 16384;  // in the short last period of 40 samples
  auto oddTail = pcmOf({-32768, 100});
  oddTail.push_back(0x7f);
  // At 4000 Hz a peak covers 4000 / 50 = 80 samples, so 1000 samples give 12 full periods and a
  // short one, 13 peaks. The scale is not linear: half of full scale gives 180, which matches 255
  // × √0.5 = 180.3.
  const std::vector<Case> cases{
      {"empty", {}, 4000, {}},
      {"silence", pcmOf(std::vector<int16_t>(160, 0)), 4000, {0, 0}},
      {"16384 gives 180", pcmOf({0, 16384, -5}), 4000, {180}},
      {"-32768 is full scale", pcmOf({5, -32768}), 4000, {255}},
      {"32767 is full scale", pcmOf({32767}), 4000, {255}},
      {"1000 samples at 4000 Hz", pcmOf(oneThousand), 4000,
       [] {
         std::vector<uint8_t> p(13, 0);
         p[12] = 180;
         return p;
       }()},
      {"rate below 50: one sample per peak", pcmOf({0, 16384, -32768}), 30, {0, 180, 255}},
      {"a trailing odd byte is ignored", oddTail, 4000, {255}},
  };
  for (const auto& c : cases) {
    const auto data = WaveformData::fromPcm(c.pcm, c.rate);
    EXPECT_EQ(data.peaksPerSecond, 50) << c.name;
    EXPECT_EQ(data.peaks, c.peaks) << c.name;
    // Fed in pieces of every odd size, the envelope is the same.
    for (const size_t piece : {1u, 3u, 7u, 65u}) {
      WaveformBuilder builder(c.rate);
      for (size_t i = 0; i < c.pcm.size(); i += piece)
        builder.add(std::span(c.pcm).subspan(i, std::min(piece, c.pcm.size() - i)));
      EXPECT_EQ(builder.finish(), data) << c.name << " in pieces of " << piece;
    }
  }
}

TEST(WaveformData, PeakBetween) {
  const WaveformData data{50, {10, 255, 51, 102}};  // 20 ms each
  struct Case {
    int64_t start, end;
    // The cases fit a range from floor(start / 20) up to, but not including, ceil(end / 20), cut
    // to the stored peaks. For 30..30 that is 1 up to 2, one peak; for 40..40 it is 2 up to 2,
    // none.
    double expected;
  } cases[] = {
      {0, 80, 1.0},             // everything
      {40, 80, 102 / 255.0},    // the last two
      {40, 40, 0},              // start equal to end on a boundary
      {30, 30, 1.0},            // inside the second peak
      {60, 5000, 102 / 255.0},  // past the end: cut at the last peak
      {500, 900, 0},            // wholly past the end
      {-100, 10, 10 / 255.0},   // before the start
      {50, 20, 0},              // reversed
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(data.peakBetween(c.start, c.end), c.expected) << c.start << ".." << c.end;
  }
  EXPECT_EQ(WaveformData{}.peakBetween(0, 1000), 0);
}

TEST(WaveformData, WaveFileBytes) {
  const WaveformData data{50, {0, 128, 255}};
  // The rate takes four bytes, lowest first, followed by one byte per peak.
  const std::vector<uint8_t> bytes{50, 0, 0, 0, 0, 128, 255};
  EXPECT_EQ(data.toBytes(), bytes);
  EXPECT_EQ(WaveformData::fromBytes(bytes), data);
  EXPECT_EQ(WaveformData{}.toBytes(), (std::vector<uint8_t>{50, 0, 0, 0}));

  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
    WaveformData expected;
  } cases[] = {
      {"stored rate 0 reads as 50", {0, 0, 0, 0, 7}, {50, {7}}},
      {"another rate is kept", {100, 0, 0, 0, 1, 2}, {100, {1, 2}}},
      {"shorter than 4 bytes", {50, 0, 0}, {50, {}}},
      {"nothing", {}, {50, {}}},
  };
  for (const auto& c : cases) EXPECT_EQ(WaveformData::fromBytes(c.bytes), c.expected) << c.name;
}

}  // namespace
}  // namespace tandrel
