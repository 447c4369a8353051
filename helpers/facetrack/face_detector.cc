#include "face_detector.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

namespace facetrack {

namespace {

constexpr int kInputSize = 256;
constexpr double kMergeIou = 0.3;

// Brow-to-mouth to hairline-to-chin, measured against hand-drawn boxes.
constexpr double kWidthScale = 1.05;
constexpr double kHeightScale = 1.22;
constexpr double kCentreRise = 0.085;  // of the detector's box height

// The anchors of the two feature maps, in order: 16 x 16 cells with 2
// anchors each, then 8 x 8 cells with 6; each at its cell's centre.
const std::vector<std::array<float, 2>>& anchors() {
  static const auto table = [] {
    std::vector<std::array<float, 2>> list;
    for (const auto& [cells, perCell] : {std::pair{16, 2}, std::pair{8, 6}}) {
      for (int y = 0; y < cells; ++y) {
        for (int x = 0; x < cells; ++x) {
          for (int k = 0; k < perCell; ++k) {
            list.push_back({(float(x) + 0.5f) / float(cells), (float(y) + 0.5f) / float(cells)});
          }
        }
      }
    }
    return list;
  }();
  return table;
}

double sigmoid(double raw) { return 1.0 / (1.0 + std::exp(-std::clamp(raw, -80.0, 80.0))); }

}  // namespace

std::string installedModelPath() {
  std::string exe(PATH_MAX, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size());
  if (n <= 0) return {};
  exe.resize(size_t(n));
  const std::string folder = exe.substr(0, exe.rfind('/'));
  return folder + "/../data/assets/facetrack/" + kModelFileName;
}

double intersectionOverUnion(const PixelBox& a, const PixelBox& b) {
  const double w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
  const double h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
  if (w <= 0 || h <= 0) return 0;
  const double overlap = w * h;
  return overlap / (a.w * a.h + b.w * b.h - overlap);
}

std::vector<PixelBox> mergeOverlapping(std::vector<PixelBox> boxes, double iou) {
  std::sort(boxes.begin(), boxes.end(),
            [](const PixelBox& a, const PixelBox& b) { return a.score > b.score; });
  std::vector<PixelBox> merged;
  std::vector<bool> used(boxes.size(), false);
  for (size_t i = 0; i < boxes.size(); ++i) {
    if (used[i]) continue;
    PixelBox sum{};
    double weight = 0;
    for (size_t j = i; j < boxes.size(); ++j) {
      if (used[j] || (j != i && intersectionOverUnion(boxes[i], boxes[j]) <= iou)) continue;
      used[j] = true;
      const PixelBox& b = boxes[j];
      sum.x += b.x * b.score;
      sum.y += b.y * b.score;
      sum.w += b.w * b.score;
      sum.h += b.h * b.score;
      weight += b.score;
    }
    merged.push_back(
        {sum.x / weight, sum.y / weight, sum.w / weight, sum.h / weight, boxes[i].score});
  }
  return merged;
}

FaceBox calibratedFaceBox(const PixelBox& box, int width, int height) {
  const double w = box.w * kWidthScale;
  const double h = box.h * kHeightScale;
  const double cx = box.x + box.w / 2;
  const double cy = box.y + box.h / 2 - kCentreRise * box.h;
  const double left = std::clamp(cx - w / 2, 0.0, double(width));
  const double right = std::clamp(cx + w / 2, 0.0, double(width));
  const double top = std::clamp(cy - h / 2, 0.0, double(height));
  const double bottom = std::clamp(cy + h / 2, 0.0, double(height));
  return {left / width, top / height, (right - left) / width, (bottom - top) / height, box.score};
}

std::vector<int> tileOffsets(int longSide, int shortSide) {
  if (shortSide <= 0 || longSide <= shortSide) return {0};
  const int tiles = longSide / shortSide + 1;
  std::vector<int> offsets;
  for (int i = 0; i < tiles; ++i) {
    offsets.push_back(int(std::lround(double(longSide - shortSide) * i / (tiles - 1))));
  }
  return offsets;
}

// One network with its buffers for each tile: the tiles of a frame run at
// once, each on a worker of OpenCV's pool (a network's own layers then run
// serially, which for a 256 x 256 input wastes little).
struct TileNet {
  cv::dnn::Net net;
  std::vector<cv::String> outputNames;
  cv::Mat resized;
  cv::Mat input;
  std::vector<cv::Mat> outputs;
  std::vector<PixelBox> found;

  explicit TileNet(const std::string& modelPath) : net(cv::dnn::readNetFromONNX(modelPath)) {
    net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    outputNames = net.getUnconnectedOutLayersNames();
  }

  // The boxes of one square tile at `offset` along the frame's long side.
  void detect(const cv::Mat& rgb, int offset, int side, int longSide, bool wide) {
    found.clear();
    const cv::Rect tile = wide ? cv::Rect(offset, 0, side, side) : cv::Rect(0, offset, side, side);
    cv::resize(rgb(tile), resized, cv::Size(kInputSize, kInputSize), 0, 0, cv::INTER_AREA);
    resized.convertTo(input, CV_32F, 1.0 / 255.0);
    const int shape[] = {1, kInputSize, kInputSize, 3};
    net.setInput(cv::Mat(4, shape, CV_32F, input.ptr<float>()));
    net.forward(outputs, outputNames);

    // Scores [1, n, 1] and boxes [1, n, 16] of each feature map, in anchor
    // order: first the 512 of the fine map, then the 384 of the coarse one.
    const cv::Mat* scores[2] = {nullptr, nullptr};
    const cv::Mat* boxes[2] = {nullptr, nullptr};
    for (const cv::Mat& out : outputs) {
      if (out.dims != 3) continue;
      const int map = out.size[1] == 512 ? 0 : 1;
      (out.size[2] == 1 ? scores : boxes)[map] = &out;
    }
    if (!scores[0] || !scores[1] || !boxes[0] || !boxes[1]) return;

    // Edges of the tile inside the frame: a face they cut is whole in the
    // neighbouring tile.
    const bool innerStart = offset > 0;
    const bool innerEnd = offset + side < longSide;
    size_t anchor = 0;
    for (int map = 0; map < 2; ++map) {
      const int count = scores[map]->size[1];
      const float* score = scores[map]->ptr<float>();
      const float* box = boxes[map]->ptr<float>();
      for (int i = 0; i < count; ++i, ++anchor) {
        const double probability = sigmoid(score[i]);
        if (probability < kMinScore) continue;
        const float* b = box + size_t(i) * 16;
        const auto& a = anchors()[anchor];
        const double cx = a[0] + b[0] / kInputSize;
        const double cy = a[1] + b[1] / kInputSize;
        const double w = b[2] / kInputSize;
        const double h = b[3] / kInputSize;
        if (w <= 0 || h <= 0) continue;
        const double along0 = (wide ? cx - w / 2 : cy - h / 2);
        const double along1 = (wide ? cx + w / 2 : cy + h / 2);
        if ((innerStart && along0 < 0) || (innerEnd && along1 > 1)) continue;
        const double x = (cx - w / 2) * side + (wide ? offset : 0);
        const double y = (cy - h / 2) * side + (wide ? 0 : offset);
        found.push_back({x, y, w * side, h * side, probability});
      }
    }
  }
};

struct FaceDetector::State {
  std::string modelPath;
  std::vector<std::unique_ptr<TileNet>> tiles;
};

FaceDetector::FaceDetector(const std::string& modelPath) : state_(std::make_unique<State>()) {
  state_->modelPath = modelPath;
  state_->tiles.push_back(std::make_unique<TileNet>(modelPath));
  cv::setNumThreads(2);
}

FaceDetector::~FaceDetector() = default;

std::vector<PixelBox> FaceDetector::detectPixels(const cv::Mat& rgb) {
  State& s = *state_;
  const bool wide = rgb.cols >= rgb.rows;
  const int side = std::min(rgb.cols, rgb.rows);
  const int longSide = std::max(rgb.cols, rgb.rows);
  const std::vector<int> offsets = tileOffsets(longSide, side);
  if (s.tiles.size() < offsets.size()) {
    while (s.tiles.size() < offsets.size()) {
      s.tiles.push_back(std::make_unique<TileNet>(s.modelPath));
    }
    // A worker per tile, and no more: idle workers of OpenCV's pool wait
    // actively for a while, taking the cores FFmpeg decodes on.
    cv::setNumThreads(std::max(2, int(offsets.size())));
  }
  cv::parallel_for_(cv::Range(0, int(offsets.size())), [&](const cv::Range& range) {
    for (int i = range.start; i < range.end; ++i) {
      s.tiles[size_t(i)]->detect(rgb, offsets[size_t(i)], side, longSide, wide);
    }
  });
  std::vector<PixelBox> found;
  for (size_t i = 0; i < offsets.size(); ++i) {
    found.insert(found.end(), s.tiles[i]->found.begin(), s.tiles[i]->found.end());
  }
  return mergeOverlapping(std::move(found), kMergeIou);
}

std::vector<FaceBox> FaceDetector::detect(const cv::Mat& rgb) {
  std::vector<FaceBox> faces;
  for (const PixelBox& box : detectPixels(rgb)) {
    faces.push_back(calibratedFaceBox(box, rgb.cols, rgb.rows));
  }
  return faces;
}

}  // namespace facetrack
