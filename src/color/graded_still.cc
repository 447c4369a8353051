/*
 * Crops a grabbed RGB frame and grades it into an opaque RGBA image. The frame height is derived
 * from the pixel count, the crop is fixed in whole pixels, and rows are then graded in bands. The
 * bands share the source and the transform for reading and write separate rows of the output, so
 * they need no lock.
 */
#include "color/graded_still.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tandrel {

namespace {

// Pixels per band graded on a thread of its own; smaller stills are graded
// on the calling thread.
constexpr std::size_t kBandPixels = std::size_t{64} * 1024;
constexpr unsigned kMaxBands = 8;

int roundedEdge(double fraction, int size) {
  return static_cast<int>(std::lround(fraction * size));  // half away from zero
}

uint8_t toByte(double v) {
  return static_cast<uint8_t>(std::clamp(std::lround(v * 255), 0L, 255L));
}

}  // namespace

RgbaImage renderGradedStill(const GradedStillJob& job) {
  const auto& request = job.grade;
  const int frameWidth = request.width;
  if (frameWidth < 1) throw std::invalid_argument("still width below 1");
  // The integer division drops an incomplete last row.
  const int frameHeight = static_cast<int>(request.pixels.size() / (3 * std::size_t(frameWidth)));
  if (frameHeight < 1) throw std::invalid_argument("still without a whole row");
  const StillCrop crop = job.crop.value_or(StillCrop{});
  // The origin is clamped first because the size limits depend on it. In a frame 100 wide, left
  // 1.0 and width 0.5 round to 100 and 50, then become x0 = 99 and w = 1.
  const int x0 = std::clamp(roundedEdge(crop.left, frameWidth), 0, frameWidth - 1);
  const int y0 = std::clamp(roundedEdge(crop.top, frameHeight), 0, frameHeight - 1);
  const int w = std::clamp(roundedEdge(crop.width, frameWidth), 1, frameWidth - x0);
  const int h = std::clamp(roundedEdge(crop.height, frameHeight), 1, frameHeight - y0);

  RgbaImage image;
  image.width = w;
  image.height = h;
  image.rgba.resize(std::size_t(w) * h * 4);
  const ColorTransform transform = gradedFrameTransform(request);
  const auto gradeRows = [&](int from, int to) {
    for (int j = from; j < to; ++j) {
      const uint8_t* in = request.pixels.data() + 3 * ((std::size_t(y0) + j) * frameWidth + x0);
      uint8_t* out = image.rgba.data() + 4 * std::size_t(j) * w;
      for (int i = 0; i < w; ++i, in += 3, out += 4) {
        const Rgb c = transform({in[0] / 255.0, in[1] / 255.0, in[2] / 255.0});
        out[0] = toByte(c.r);
        out[1] = toByte(c.g);
        out[2] = toByte(c.b);
        out[3] = 255;
      }
    }
  };
  const std::size_t pixels = std::size_t(w) * h;
  // hardware_concurrency may return 0, hence the max. 1920 × 1080 pixels ask for 31 + 1 bands and
  // get at most 8; 320 × 180 pixels get one. The limit of h leaves each band at least one row.
  const unsigned bands =
      std::min<std::size_t>({std::max(1U, std::thread::hardware_concurrency()), kMaxBands,
                             pixels / kBandPixels + 1, std::size_t(h)});
  if (bands <= 1) {
    gradeRows(0, h);
    return image;
  }
  // Neighbouring bands share a boundary, so no row is missed or graded twice: 10 rows in 4 bands
  // start at 0, 2, 5 and 7, and the last ends at 10.
  const auto bandStart = [&](unsigned b) { return static_cast<int>(std::size_t(h) * b / bands); };
  {
    // The jthreads join when this block ends, so all rows are written before the image is
    // returned.
    std::vector<std::jthread> threads;
    threads.reserve(bands - 1);
    for (unsigned b = 1; b < bands; ++b) {
      threads.emplace_back([&, b] { gradeRows(bandStart(b), bandStart(b + 1)); });
    }
    gradeRows(0, bandStart(1));
  }
  return image;
}

}  // namespace tandrel
