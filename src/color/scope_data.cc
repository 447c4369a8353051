/*
 * Counts a graded frame's pixels into a histogram, waveform, parade and vectorscope. analyze
 * splits a large frame into bands, has countPixels fill separate grids on several threads and then
 * adds them up; a small frame goes straight into the result. As the counts are integers, the split
 * does not change the totals. The two request functions differ only in the transform they pass.
 */
#include "color/scope_data.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <thread>

#include "color/color_math.h"
#include "color/graded_frame.h"

namespace tandrel {
namespace {

// Pixels per band of a frame counted on several threads (a band costs a
// thread start and its own grids to add up); smaller frames are counted on
// the calling thread.
constexpr std::size_t kBandPixels = 12000;
// Bounds the memory too, since each band after the first has a full set of grids.
constexpr unsigned kMaxBands = 8;

// clamp(round(v × top), 0, top), halves away from zero; NaN counts as 0.
int cellOf(double v, int top) {
  // Written as a negated test so that NaN is caught as well; converting NaN to int is undefined.
  if (!(v > 0)) return 0;
  const double r = std::round(v * top);
  // Compared before the cast, so a very large or infinite value never reaches the int conversion.
  // With top 99, 0.5 becomes 49.5 and rounds to 50.
  return r >= top ? top : static_cast<int>(r);
}

// Counts pixels from..to - 1 into `out`, adding to what is there. The indices are those of the
// whole frame, so that i % width gives the true column in every band; out.width must be at least
// 1.
void countPixels(std::span<const uint8_t> bytes, std::size_t from, std::size_t to,
                 const ColorTransform& transform, ScopeData& out) {
  const auto width = static_cast<std::size_t>(out.width);
  const std::size_t rowTop = ScopeData::kRows - 1;
  const int vectorTop = ScopeData::kVectorCells - 1;
  for (std::size_t i = from; i < to; ++i) {
    const uint8_t* p = bytes.data() + 3 * i;
    const Rgb c = transform({p[0] / 255.0, p[1] / 255.0, p[2] / 255.0});
    const std::size_t column = i % width;
    const double channels[3] = {c.r, c.g, c.b};
    for (int k = 0; k < 3; ++k) {
      ++out.histograms[k][cellOf(channels[k], ScopeData::kHistogramBins - 1)];
      ++out.parade[k][width * cellOf(channels[k], rowTop) + column];
    }
    const double y = luma(c);
    ++out.waveform[width * cellOf(y, rowTop) + column];
    // The divisors bring the colour differences of channels in 0..1 to -0.5..0.5. Pure blue has
    // luma 0.0722, so 0.9278 / 1.8556 + 0.5 = 1 and it lands in the last column, 95. Red is
    // subtracted because row 0 is the top.
    const int x = cellOf((c.b - y) / 1.8556 + 0.5, vectorTop);
    const int v = cellOf(0.5 - (c.r - y) / 1.5748, vectorTop);
    ++out.vectorscope[v * ScopeData::kVectorCells + x];
  }
}

void addCounts(std::vector<int32_t>& to, const std::vector<int32_t>& from) {
  for (std::size_t i = 0; i < to.size(); ++i) to[i] += from[i];
}

}  // namespace

// A negative width gives empty grids. The parade takes its size from the waveform, which is
// already built when the body runs.
ScopeData::ScopeData(int width)
    : waveform(static_cast<std::size_t>(std::max(width, 0)) * kRows),
      width(width),
      vectorscope(static_cast<std::size_t>(kVectorCells) * kVectorCells) {
  for (auto& h : histograms) h.assign(kHistogramBins, 0);
  for (auto& p : parade) p.assign(waveform.size(), 0);
}

ScopeData ScopeData::analyze(std::span<const uint8_t> bytes, int width,
                             const ColorTransform& transform) {
  if (width < 1) throw std::invalid_argument("scope width below 1");
  ScopeData data(width);
  const std::size_t pixels = bytes.size() / 3;
  // hardware_concurrency may return 0, hence the lower bound of 1. A frame of 25000 pixels asks
  // for 25000 / 12000 + 1 = 3 bands, if the machine has that many threads.
  const unsigned bands = std::min<std::size_t>(
      {std::max(1U, std::thread::hardware_concurrency()), kMaxBands, pixels / kBandPixels + 1});
  if (bands <= 1) {
    countPixels(bytes, 0, pixels, transform, data);
    return data;
  }
  // Bands of whole rows where the frame has them; each counts into its own
  // grids, added in band order.
  std::vector<ScopeData> parts(bands - 1, ScopeData(width));
  // Rounded up so that an incomplete last row counts; bandStart then caps the end at the pixel
  // count. 25000 pixels of width 100 are 250 rows, and three bands start at rows 0, 83 and 166.
  const std::size_t rows = (pixels + width - 1) / width;
  const auto bandStart = [&](std::size_t b) {
    return std::min(pixels, rows * b / bands * static_cast<std::size_t>(width));
  };
  {
    // Leaving this block joins the threads, so the grids are complete before they are added below.
    std::vector<std::jthread> threads;
    threads.reserve(bands - 1);
    for (unsigned b = 1; b < bands; ++b) {
      // b is captured by value because the loop goes on changing it. The transform is called from
      // several threads at once and must allow that.
      threads.emplace_back(
          [&, b] { countPixels(bytes, bandStart(b), bandStart(b + 1), transform, parts[b - 1]); });
    }
    countPixels(bytes, 0, bandStart(1), transform, data);
  }
  for (const auto& part : parts) {
    for (int k = 0; k < 3; ++k) {
      addCounts(data.histograms[k], part.histograms[k]);
      addCounts(data.parade[k], part.parade[k]);
    }
    addCounts(data.waveform, part.waveform);
    addCounts(data.vectorscope, part.vectorscope);
  }
  return data;
}

ScopeData analyzeGradedFrame(const GraphAnalysisRequest& request) {
  return ScopeData::analyze(request.pixels, request.width, gradedFrameTransform(request));
}

ScopeData analyzeLegacyGradedFrame(const LegacyAnalysisRequest& request) {
  return ScopeData::analyze(request.pixels, request.width, legacyGradedFrameTransform(request));
}

}  // namespace tandrel
