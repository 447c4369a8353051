#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/provider.h"

namespace Gtk {
class Widget;
}

namespace tandrel {

class Container;
class TimelineController;

// What the inspector panel gives an inspector of one selected item.
struct InspectorTarget {
  Container& container;
  TimelineController& controller;
  std::string id;
  int64_t playheadMs = 0;
  std::function<void(int64_t)> seekPreview;
  std::function<void(const std::string& id)> editSegmentCrop;
};

// A hosted view that shows the playhead: the inspector panel hands it every
// new playhead time. Views that do not derive from it are built again only
// when the selection changes.
class PlayheadFollower {
 public:
  virtual ~PlayheadFollower() = default;
  virtual void setPlayhead(int64_t playheadMs) = 0;
};

// The inspectors and sections that other editor panels build,
// plugged into the inspector panel, the clip inspector and the reel
// inspector. Each answers a managed widget that follows the controller by
// itself. A factory that is empty shows the "not available yet" hint in its
// place.
struct InspectorHosts {
  using ItemInspector = std::function<Gtk::Widget*(const InspectorTarget&)>;
  // The inspectors of the selection kinds: captions (the selected id),
  // text and image overlays, audio clips and overlay videos.
  ItemInspector captions;
  ItemInspector textOverlay;
  ItemInspector imageOverlay;
  ItemInspector audioClip;
  ItemInspector videoClip;

  using SegmentSection =
      std::function<Gtk::Widget*(Container&, TimelineController&, const std::string& segmentId)>;
  // The clip inspector's beauty levels and reverse control of a segment.
  SegmentSection beautySection;
  SegmentSection reverseClipControl;

  // The reel inspector's scene-cut section, and the auto-zoom action it
  // starts with the view as context.
  std::function<Gtk::Widget*(Container&, TimelineController&)> sceneCutSection;
  std::function<void(Gtk::Widget& context, Container&, TimelineController&)> runAutoZoom;
};

// Empty by default; the panels that make these widgets fill it in.
extern const Provider<InspectorHosts> inspectorHostsProvider;

}  // namespace tandrel
