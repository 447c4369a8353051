#pragma once

#include <memory>
#include <string>
#include <vector>

namespace cv {
class Mat;
}

namespace facetrack {

// A face in fractions of the frame (origin top-left, y down) with the
// detector's probability.
struct FaceBox {
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
  double score = 0;
};

// The same record in pixels of the frame, for the detector's own boxes
// (brow to mouth) before calibration.
using PixelBox = FaceBox;

inline constexpr const char* kDetectorName = "blazeface-back-256";
inline constexpr double kMinScore = 0.75;

// The file name of the detector's model under data/assets/facetrack/.
inline constexpr const char* kModelFileName = "face_detection_back_256x256.onnx";

// The model beside the installed program: ../data/assets/facetrack/ from
// the folder of /proc/self/exe.
std::string installedModelPath();

// Intersection over union of two boxes.
double intersectionOverUnion(const PixelBox& a, const PixelBox& b);

// Merges boxes that overlap by more than `iou` into one, the score-weighted
// mean of the group around its best box, with the best score.
std::vector<PixelBox> mergeOverlapping(std::vector<PixelBox> boxes, double iou);

// From the detector's brow-to-mouth box to the hairline-to-chin box the
// planners expect, as fractions of a width x height frame, clipped to it.
FaceBox calibratedFaceBox(const PixelBox& box, int width, int height);

// Square tiles of the frame's short side along its long side: the offset of
// each along the long side. One tile for a square frame, two for 16:9.
std::vector<int> tileOffsets(int longSide, int shortSide);

// MediaPipe's full-range BlazeFace ("back", 256 x 256) through OpenCV DNN.
// Not thread-safe: one detector per thread.
class FaceDetector {
 public:
  // Throws when the model cannot be loaded.
  explicit FaceDetector(const std::string& modelPath);
  ~FaceDetector();
  FaceDetector(const FaceDetector&) = delete;
  FaceDetector& operator=(const FaceDetector&) = delete;

  // The faces of an RGB frame (8 bits a channel) with a score of at least
  // kMinScore, calibrated, best first.
  std::vector<FaceBox> detect(const cv::Mat& rgb);
  // The same frame's boxes before calibration, in pixels.
  std::vector<PixelBox> detectPixels(const cv::Mat& rgb);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace facetrack
