#pragma once

#include <string>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

namespace segment {

// The network's input size for a frame: each side rounded to the nearest
// multiple of 32, at least 32.
cv::Size networkInputSize(cv::Size frame);

// An ONNX matting network: RGB scaled to [-1, 1] in (1x3xHxW, sides
// multiples of 32), alpha in 0..1 out (1x1xHxW). One thread at a time.
class MatteModel {
 public:
  // Throws std::runtime_error when the file is no network OpenCV can read.
  explicit MatteModel(const std::string& path);

  // The 8-bit alpha of an RGB frame, at the frame's size.
  void alpha(const cv::Mat& rgb, cv::Mat& out);

 private:
  cv::dnn::Net net_;
  cv::Mat blob_;
  cv::Mat result_;
};

}  // namespace segment
