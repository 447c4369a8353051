/*
 * Computes a frame's alpha matte with an ONNX network run by OpenCV on the CPU. Each frame is
 * resized and normalised into a blob, passed through the network, and the resulting plane is
 * brought back to the frame's size as bytes. OpenCV errors from loading and from the forward pass
 * are rethrown as std::runtime_error.
 */
#include "matte_model.h"

#include <algorithm>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

namespace segment {

namespace {

// Integer division drops the remainder after adding half a step: 270 gives 286 / 32 = 8, so 256,
// while 272 gives 9, so 288. A side of 10 would give 0, hence the minimum.
int nearestMultipleOf32(int side) { return std::max(32, (side + 16) / 32 * 32); }

}  // namespace

cv::Size networkInputSize(cv::Size frame) {
  return {nearestMultipleOf32(frame.width), nearestMultipleOf32(frame.height)};
}

MatteModel::MatteModel(const std::string& path) {
  try {
    net_ = cv::dnn::readNetFromONNX(path);
  } catch (const cv::Exception& error) {
    // err holds the bare message, while what() adds the source location around it.
    throw std::runtime_error(error.err.empty() ? error.what() : error.err);
  }
  if (net_.empty()) throw std::runtime_error("no network in " + path);
  net_.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
  net_.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
}

void MatteModel::alpha(const cv::Mat& rgb, cv::Mat& out) {
  const cv::Size size = networkInputSize(rgb.size());
  // (pixel - 127.5) / 127.5: [-1, 1], channels kept in RGB order.
  cv::dnn::blobFromImage(rgb, blob_, 1.0 / 127.5, size, cv::Scalar::all(127.5), false, false);
  net_.setInput(blob_);
  try {
    result_ = net_.forward();
  } catch (const cv::Exception& error) {
    throw std::runtime_error(error.err.empty() ? error.what() : error.err);
  }
  // The number of dimensions is tested first, because the sizes read after it, here and below,
  // exist only in a four-dimensional result.
  if (result_.dims != 4 || result_.size[0] != 1 || result_.size[1] != 1) {
    throw std::runtime_error("the model's output is not one alpha plane");
  }
  // A view into result_, not a copy; the conversion at the end gives the caller bytes of its own.
  const cv::Mat plane(result_.size[2], result_.size[3], CV_32F, result_.ptr<float>());
  cv::Mat scaled;
  if (plane.size() == rgb.size()) {
    scaled = plane;
  } else {
    cv::resize(plane, scaled, rgb.size(), 0, 0, cv::INTER_LINEAR);
  }
  // Saturating: values outside 0..1 become 0 or 255.
  scaled.convertTo(out, CV_8U, 255.0);
}

}  // namespace segment
