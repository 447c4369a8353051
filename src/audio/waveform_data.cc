/*
 * Reduces 16-bit PCM to one byte per fiftieth of a second and answers loudness queries on the
 * result. The builder carries its unfinished period and a split sample from one add to the next,
 * so piece boundaries do not change the envelope; finish closes a shorter last period and hands
 * the result over. fromPcm takes the same path with a single piece.
 */
#include "audio/waveform_data.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tandrel {
namespace {

constexpr int kPeaksPerSecond = 50;

// The byte of each largest absolute sample 0..32768, computed once.
const std::array<uint8_t, 32769>& peakBytes() {
  // Index 32768 exists because the magnitude of -32768 is one above the largest positive sample.
  // The square root spreads quiet sound over more values: 8192, a quarter of full scale, becomes
  // 128.
  static const auto table = [] {
    std::array<uint8_t, 32769> bytes{};
    for (int p = 0; p <= 32768; ++p) {
      const double x = std::min(1.0, p / 32767.0);
      bytes[p] = static_cast<uint8_t>(std::lround(std::sqrt(x) * 255.0));
    }
    return bytes;
  }();
  return table;
}

}  // namespace

// 8000 Hz gives 160 samples per peak; the minimum of 1 covers rates below 50.
WaveformBuilder::WaveformBuilder(int sampleRate)
    : samplesPerPeak_(std::max(1, sampleRate / kPeaksPerSecond)) {
  result_.peaksPerSecond = kPeaksPerSecond;
}

void WaveformBuilder::addSample(int value) {
  periodMax_ = std::max(periodMax_, value < 0 ? -value : value);
  if (++inPeriod_ == samplesPerPeak_) {
    result_.peaks.push_back(peakBytes()[periodMax_]);
    inPeriod_ = 0;
    periodMax_ = 0;
  }
}

void WaveformBuilder::add(std::span<const uint8_t> pcm) {
  size_t i = 0;
  // The held byte is the low half of a sample whose high half opens this piece; an empty piece
  // leaves it waiting.
  if (hasOddByte_ && !pcm.empty()) {
    addSample(static_cast<int16_t>(oddByte_ | (pcm[0] << 8)));
    hasOddByte_ = false;
    i = 1;
  }
  for (; i + 1 < pcm.size(); i += 2) addSample(static_cast<int16_t>(pcm[i] | (pcm[i + 1] << 8)));
  if (i < pcm.size()) {
    hasOddByte_ = true;
    oddByte_ = pcm[i];
  }
}

WaveformData WaveformBuilder::finish() {
  if (inPeriod_ > 0) result_.peaks.push_back(peakBytes()[periodMax_]);
  inPeriod_ = 0;
  periodMax_ = 0;
  return std::move(result_);
}

WaveformData WaveformData::fromPcm(std::span<const uint8_t> pcm, int sampleRate) {
  WaveformBuilder builder(sampleRate);
  builder.add(pcm);
  return builder.finish();
}

WaveformData WaveformData::fromBytes(std::span<const uint8_t> bytes) {
  WaveformData data;
  if (bytes.size() < 4) return data;
  const auto rate = static_cast<int32_t>(
      static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
      (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24));
  data.peaksPerSecond = rate == 0 ? kPeaksPerSecond : rate;
  data.peaks.assign(bytes.begin() + 4, bytes.end());
  return data;
}

std::vector<uint8_t> WaveformData::toBytes() const {
  std::vector<uint8_t> bytes;
  bytes.reserve(4 + peaks.size());
  const auto rate = static_cast<uint32_t>(peaksPerSecond);
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(rate >> shift));
  bytes.insert(bytes.end(), peaks.begin(), peaks.end());
  return bytes;
}

double WaveformData::peakBetween(int64_t startMs, int64_t endMs) const {
  if (peaks.empty()) return 0;
  const auto n = static_cast<int64_t>(peaks.size());
  // Rounding outward counts peaks that are touched only in part: at 50 per second, 30..50 ms reads
  // peaks 1 and 2.
  const auto first = std::clamp<int64_t>(
      static_cast<int64_t>(std::floor(static_cast<double>(startMs) * peaksPerSecond / 1000.0)), 0,
      n);
  // With first as the lower bound, a reversed span comes out empty.
  const auto last = std::clamp<int64_t>(
      static_cast<int64_t>(std::ceil(static_cast<double>(endMs) * peaksPerSecond / 1000.0)), first,
      n);
  if (first == last) return 0;
  return *std::max_element(peaks.begin() + first, peaks.begin() + last) / 255.0;
}

}  // namespace tandrel
