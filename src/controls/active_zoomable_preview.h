#pragma once

#include <functional>
#include <memory>

namespace tandrel {

// What the keyboard dispatch needs of a zoomable preview viewer.
struct ZoomablePreviewHook {
  // Scale 1 and no offset.
  std::function<bool()> isIdentity;
  // In the Space-held pan mode.
  std::function<bool()> isPanning;
  // Keeps the action to run when Space is released without a drag.
  std::function<void(std::function<void()>)> setDeferredSpaceAction;
};

// The zoomable preview under the pointer: at most one, none until a viewer
// registers. Main thread only.
class ActiveZoomablePreview {
 public:
  void set(std::shared_ptr<const ZoomablePreviewHook> hook) { hook_ = std::move(hook); }
  // Clears the reference only when it is this hook, so a viewer leaving
  // cannot clear the one that was entered since.
  void clear(const ZoomablePreviewHook* hook) {
    if (hook_.get() == hook) hook_.reset();
  }
  const ZoomablePreviewHook* get() const { return hook_.get(); }

 private:
  std::shared_ptr<const ZoomablePreviewHook> hook_;
};

// The one reference of the run.
ActiveZoomablePreview& activeZoomablePreviewProvider();

}  // namespace tandrel
