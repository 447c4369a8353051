#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tandrel {

// A source's peak envelope: `peaksPerSecond` peaks, each byte being
// round(sqrt(peak / 32767) × 255) of the loudest 16-bit sample of its
// stretch.
struct WaveformData {
  int peaksPerSecond = 50;
  std::vector<uint8_t> peaks{};

  // The envelope of 16-bit signed little-endian mono samples at sampleRate
  // Hz, 50 peaks per second; a trailing odd byte is ignored.
  static WaveformData fromPcm(std::span<const uint8_t> pcm, int sampleRate);
  // A ".wave" file: the rate as 32-bit little-endian, then the peaks. Fewer
  // than 4 bytes read as an empty envelope, a stored rate of 0 as 50.
  static WaveformData fromBytes(std::span<const uint8_t> bytes);
  std::vector<uint8_t> toBytes() const;

  // The largest peak from startMs to endMs as a fraction 0..1; 0 for an
  // empty span or envelope.
  double peakBetween(int64_t startMs, int64_t endMs) const;

  bool operator==(const WaveformData&) const = default;
};

// Builds the envelope of fromPcm from PCM handed over in pieces of any size
// (odd lengths included), so a long file never sits in memory whole.
class WaveformBuilder {
 public:
  explicit WaveformBuilder(int sampleRate);
  void add(std::span<const uint8_t> pcm);
  // The envelope of everything added; the builder is spent afterwards.
  WaveformData finish();

 private:
  void addSample(int value);

  int samplesPerPeak_;
  int inPeriod_ = 0;
  int periodMax_ = 0;
  bool hasOddByte_ = false;
  uint8_t oddByte_ = 0;
  WaveformData result_;
};

}  // namespace tandrel
