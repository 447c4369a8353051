#pragma once

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "editor/ui/inspector/multicam_panel.h"
#include "timeline/selected_item.h"

namespace tandrel {

class CaptionsPanel;
class ClipInspector;
class Container;
class ImageOverlayInspector;
class ReelInspectorPanel;
class TextOverlayInspector;
class TimelineController;

// What the inspector panel shows for the primary selection: the reel
// inspector for none, else the inspector of the selection's kind, or
// nothing (a box of no size) for an overlay item that the composition no
// longer holds.
enum class InspectorChoice { reel, segment, captions, text, image, audio, video, effect, none };
InspectorChoice inspectorChoiceFor(const TimelineController& controller);

// The editor's property pane: a vertical scroll, inset by 12 px, holding
// the one inspector that fits the primary selection. The shown inspector
// stays while the selection's kind and id stay and is refreshed in place
// on every change of the controller and by setPlayhead(); another segment
// moves the clip inspector's rows to it, another text or image those of our
// own text or image inspector; another kind replaces the
// inspector (the old one goes on the next idle, since the controller may
// still be telling its listeners). The clip and reel inspectors, the
// dearest to build and the most often shown, and its own text inspector are
// kept as hidden pages of the panel's stack instead: they stay realized and
// styled, so showing one again only maps it. The clip inspector is built
// ahead: after the panel's first frame, a few sections per idle turn, apart
// from the window; the first segment selected only adds and shows it.
// Main thread only.
class InspectorPanel : public Gtk::ScrolledWindow {
 public:
  InspectorPanel(tandrel::Container& container, TimelineController& controller, int64_t playheadMs,
                 std::function<void(int64_t)> seekPreview,
                 std::function<void(const std::string&)> editSegmentCrop,
                 std::optional<MulticamSound> sound = std::nullopt);
  ~InspectorPanel() override;

  void setPlayhead(int64_t playheadMs);

  InspectorChoice shownChoice() const { return choice_; }
  // The inspector shown now (null for none).
  Gtk::Widget* shownInspector() const { return inspector_; }
  ClipInspector* clipInspector() const { return clip_; }
  ReelInspectorPanel* reelInspector() const { return reel_; }
  // The clip inspector kept as a page, or built ahead for it, if any.
  ClipInspector* keptClipInspector() const;

 protected:
  void on_map() override;

 private:
  // One idle turn's steps of the clip inspector built ahead; false when done.
  bool prepareStep();
  // The clip inspector built ahead, finished now: null when none is.
  ClipInspector* takePreparedClip();
  void update();
  Gtk::Widget* build(InspectorChoice choice, const std::string& id);
  // Makes the page the one shown and lets the old inspector go unless the
  // stack keeps it.
  void showPage(Gtk::Widget& page);
  // Another editor panel's text inspector is plugged in instead of the panel's own.
  bool hostsTextOverlay() const;

  tandrel::Container& container_;
  TimelineController& controller_;
  int64_t playheadMs_;
  std::function<void(int64_t)> seek_;
  std::function<void(const std::string&)> editCrop_;
  std::optional<MulticamSound> sound_;
  std::uint64_t listener_ = 0;
  Gtk::Box column_;
  // One page per inspector; only the shown one is mapped.
  Gtk::Stack stack_;
  // Built once each, then hidden while another kind shows.
  ClipInspector* keptClip_ = nullptr;
  ReelInspectorPanel* keptReel_ = nullptr;
  TextOverlayInspector* keptText_ = nullptr;
  // The clip inspector being built ahead, a few steps per idle turn, apart
  // from the window until a segment shows it.
  std::unique_ptr<ClipInspector> preparing_;
  bool prepareQueued_ = false;
  sigc::connection prepare_;
  InspectorChoice choice_ = InspectorChoice::none;
  std::optional<std::string> shownId_;
  bool built_ = false;
  Gtk::Widget* inspector_ = nullptr;
  ClipInspector* clip_ = nullptr;
  ReelInspectorPanel* reel_ = nullptr;
  CaptionsPanel* captions_ = nullptr;
  TextOverlayInspector* text_ = nullptr;
  ImageOverlayInspector* image_ = nullptr;
};

}  // namespace tandrel
