#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/db/row_records.h"
#include "preview/canvas_edit_target.h"
#include "preview/canvas_geometry.h"

namespace tandrel {

class TimelineController;

// What the handles painter shows for one build of the editing layer.
struct CanvasOverlayView {
  CanvasRect canvasRect;  // in layer coordinates; the rest in canvas pixels
  std::optional<CanvasItemFrame> frame;
  std::optional<CanvasPoint> rotationHandle;
  std::vector<double> verticalGuides;
  std::vector<double> horizontalGuides;
  std::optional<CanvasRect> safeZone;
  std::optional<std::string> readout;

  bool operator==(const CanvasOverlayView&) const = default;
};

// The gestures of the canvas editing layer turned into edits of the open
// reel; the widget (ui/) feeds it pointer positions in layer coordinates and
// the held modifier keys. Every drag is one undo step: its commits carry one
// key that the controller holds as its gesture key while the drag lasts.
// UI thread only.
class CanvasEditing {
 public:
  struct Inputs {
    TimelineController* controller = nullptr;
    int64_t timeMs = 0;
    CanvasRect canvasRect;  // the reel canvas inside the layer
    // Not owned: the compositor's, which outlives the inputs' use; none
    // reads as no assets.
    const MediaAssetMap* assets = nullptr;
    // Opens the selection's context menu at a global pointer position.
    std::function<void(CanvasPoint global)> onCanvasMenu;
  };

  explicit CanvasEditing(Inputs inputs);
  // A drag in progress leaves no gesture key behind.
  ~CanvasEditing();
  CanvasEditing(const CanvasEditing&) = delete;
  CanvasEditing& operator=(const CanvasEditing&) = delete;

  // New inputs from the compositor's rebuild.
  void setInputs(Inputs inputs);
  const Inputs& inputs() const { return inputs_; }
  void setLayerSize(CanvasSize size) { layerSize_ = size; }

  // The gestures; points are in layer coordinates.
  void selectAt(CanvasPoint point);
  void openContextMenuAt(CanvasPoint point, CanvasPoint globalPoint);
  // True when a drag began (false: the press only selected or hit nothing).
  bool beginDrag(CanvasPoint point, bool shiftHeld, bool altHeld);
  void updateDrag(CanvasPoint point);
  void endDrag();

  std::optional<CanvasEditTarget> editTargetFor(const std::optional<SelectedItem>& selection,
                                                bool shiftHeld) const;
  // What to paint now, from the current selection and composition.
  CanvasOverlayView overlayView() const;

  // State, for the painter and for tests.
  std::optional<CanvasDragMode> dragMode() const { return dragMode_; }
  const std::string& dragKey() const { return dragKey_; }
  const std::optional<std::string>& readout() const { return readout_; }
  const std::vector<double>& verticalGuides() const { return verticalGuides_; }
  const std::vector<double>& horizontalGuides() const { return horizontalGuides_; }
  // Drags started in this process.
  static int64_t dragCount();

 private:
  CanvasGeometry geometry() const;
  const MediaAssetMap& assets() const;
  CanvasPoint toCanvas(CanvasPoint layerPoint) const;
  bool beginCrop(CanvasPoint p);
  void updateCrop(CanvasPoint p);

  Inputs inputs_;
  // In this order, as the layer's state is described.
  std::optional<CanvasDragMode> dragMode_;
  std::optional<CanvasEditTarget> dragTarget_;
  CanvasPoint dragStart_;
  std::string dragKey_;
  std::optional<std::string> cropItemId_;
  bool cropIsOverlayVideo_ = false;
  int64_t cropSourceTime_ = 0;
  double cropStartCentre_ = 0.5;
  double cropFactor_ = 0;
  std::vector<double> verticalGuides_;
  std::vector<double> horizontalGuides_;
  std::optional<std::string> readout_;
  CanvasSize layerSize_;
};

}  // namespace tandrel
