#pragma once

#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/shared_list.h"
#include "core/shared_map.h"
#include "core/subscription.h"
#include "fx/face_track.h"
#include "fx/reframe_plan_maps.h"
#include "timeline/reel.h"
#include "timeline/segment_settings.h"

namespace Gtk {
class Stack;
class ToggleButton;
}  // namespace Gtk

namespace tandrel {

class EditorScreenState;
struct TimelineLayout;
class PreviewBadge;
class PreviewCompositorView;
class TransportBar;
class ZoomablePreview;

// The middle column of the editor: the reel's preview (the drop card while
// the reel is empty) with its badges and the mixer strip, the mixer panel,
// the transport bar and the reel's render jobs. Each part updates in place
// on the state's signal that concerns it. Main thread only.
class EditorPreviewColumn : public Gtk::Box {
 public:
  // renderJobs: the compact list of the reel's render jobs (managed), or
  // none.
  EditorPreviewColumn(EditorScreenState& state, Gtk::Widget* renderJobs);
  ~EditorPreviewColumn() override;

  PreviewCompositorView& compositorView() { return *view_; }
  ZoomablePreview& zoomablePreview() { return *zoomable_; }
  TransportBar& transportBar() { return *transport_; }
  PreviewBadge& shuttleBadge() { return *shuttleBadge_; }
  PreviewBadge& rangeBadge() { return *rangeBadge_; }
  Gtk::Widget& mixerStrip() { return *mixerStrip_; }
  Gtk::ToggleButton& mixerToggle() { return *mixerToggle_; }
  // The drop card while the reel is empty, else the preview.
  Gtk::Stack& frame() { return *frame_; }
  // The reel's face-following plans the preview shows (empty while loading).
  const AutoReframeKeys& autoReframeKeys() const { return autoReframeKeys_; }
  const SplitLayouts& splitLayouts() const { return splitLayouts_; }
  // The face ellipses of the reel's beautified segments (empty while
  // loading).
  const FaceTracks& faceTracks() const { return faceTracks_; }

 private:
  void showCompositor();
  // Follows the face-following plans of the reel as it is now.
  void watchReframePlans();
  // Follows the face ellipses of the reel's beautified segments.
  void watchFaceTracks();
  void showTimes();
  void showTransport();
  void showModes();
  void showEmptiness();

  EditorScreenState& state_;
  std::unique_ptr<PreviewCompositorView> view_;
  ZoomablePreview* zoomable_ = nullptr;
  Gtk::Stack* frame_ = nullptr;
  Gtk::Widget* dropCard_ = nullptr;
  PreviewBadge* shuttleBadge_ = nullptr;
  PreviewBadge* rangeBadge_ = nullptr;
  Gtk::Widget* mixerStrip_ = nullptr;
  Gtk::ToggleButton* mixerToggle_ = nullptr;
  Gtk::Widget* mixerPanel_ = nullptr;
  TransportBar* transport_ = nullptr;
  std::vector<Subscription> subscriptions_;
  // The plans of the reel's identity in planIdentity_ (kNoPlanIdentity for
  // a reel that follows no faces); empty while loading.
  static constexpr const char* kNoPlanIdentity = "none";
  std::string planIdentity_;
  // The reel the plans were last looked up for.
  std::optional<Reel> planReel_;
  AutoReframeKeys autoReframeKeys_;
  SplitLayouts splitLayouts_;
  std::vector<Subscription> planSubscriptions_;
  // The ellipses of the key in faceKey_; empty while loading.
  std::string faceKey_;
  // What the key was last made from.
  std::string faceReelId_;
  std::optional<SharedList<ReelSegment>> faceSegments_;
  std::optional<SharedMap<std::string, SegmentSettings>> faceSettings_;
  FaceTracks faceTracks_;
  Subscription faceSubscription_;
  // The layout the two watches above last looked at: a new reel or
  // composition comes with a new layout, so a playhead step reads neither.
  std::shared_ptr<const TimelineLayout> watchedLayout_;
  // The reel's length as last shown, and its text.
  int64_t shownLengthMs_ = -1;
  std::string lengthText_;
};

}  // namespace tandrel
