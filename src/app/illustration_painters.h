#pragma once

#include <optional>

#include "app/illustration_geometry.h"

// The inputs of the illustrations' painters. Each holds only what it draws
// from; shouldRepaint compares only the inputs that move, so an unchanged
// painter costs no repaint.
namespace tandrel {

struct BackdropPainter {
  double value = 0;
  static bool shouldRepaint(const BackdropPainter& previous, const BackdropPainter& next) {
    return previous.value != next.value;
  }
};

// The orbit ellipse and the beam from the travelling dot to the centre.
struct OrbitBeamPainter {
  illustration::StagePoint center{illustration::kCenterX, illustration::kCenterY};
  std::optional<illustration::StagePoint> dot;
  double slotProgress = 0;
  Rgba chipColor;
  static bool shouldRepaint(const OrbitBeamPainter& previous, const OrbitBeamPainter& next) {
    return previous.slotProgress != next.slotProgress || previous.dot != next.dot;
  }
};

struct FaceCropPainter {
  illustration::ClipRect frame{illustration::kFrameLeft, illustration::kFrameTop,
                               illustration::kFrameRight, illustration::kFrameBottom};
  double faceX = 0;
  double cropLeft = 0;
  double cropWidth = illustration::kCropWidth;
  double value = 0;
  static bool shouldRepaint(const FaceCropPainter& previous, const FaceCropPainter& next) {
    return previous.value != next.value;
  }
};

struct EditorMockPainter {
  double value = 0;
  static bool shouldRepaint(const EditorMockPainter& previous, const EditorMockPainter& next) {
    return previous.value != next.value;
  }
};

struct ExportRingPainter {
  double progress = 0;
  static bool shouldRepaint(const ExportRingPainter& previous, const ExportRingPainter& next) {
    return previous.progress != next.progress;
  }
};

struct WaveformBarsPainter {
  double value = 0;
  static bool shouldRepaint(const WaveformBarsPainter& previous, const WaveformBarsPainter& next) {
    return previous.value != next.value;
  }
};

struct LaptopPainter {
  double value = 0;
  static bool shouldRepaint(const LaptopPainter& previous, const LaptopPainter& next) {
    return previous.value != next.value;
  }
};

}  // namespace tandrel
