/*
 * Creates the editor's panes and connects them to the screen's state. Some builders only construct
 * a widget, while the colour and mixer panes return a host at once and fill it when the reel's
 * data is available. ColorPaneHost retries on page changes until a studio exists and then forwards
 * the playhead; MixerLevelsHost passes the current levels to a callback whenever something
 * relevant changes while it is mapped. The hosts keep a reference to the state, which therefore
 * has to outlive them.
 */
#include "editor/ui/editor_panes.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "audio/ui/level_meter.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/row_records.h"
#include "core/project_repository.h"
#include "core/reel_summary.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "editor/editor_screen_state.h"
#include "editor/ui/audio/mixer_panel.h"
#include "editor/ui/color/color_node_panel.h"
#include "editor/ui/color/color_studio_panel.h"
#include "editor/ui/color/editor_color_services.h"
#include "editor/ui/inspector/inspector_pane.h"
#include "editor/ui/library/empty_sequence_drop_card.h"
#include "editor/ui/library/library_pane.h"
#include "editor/ui/timeline/timeline_pane.h"
#include "fx/face_reframe_providers.h"
#include "l10n/current_texts.h"
#include "timeline/timeline_controller.h"

namespace tandrel {

Gtk::Widget* buildLibraryPane(EditorScreenState& state) {
  return Gtk::make_managed<LibraryPane>(state);
}

Gtk::Widget* buildInspectorPane(EditorScreenState& state) {
  return Gtk::make_managed<InspectorPane>(state);
}

Gtk::Widget* buildTimelinePane(EditorScreenState& state) {
  // Construction leaves the configuring to a separate configureTimelinePane() call with the
  // returned widget.
  return Gtk::make_managed<TimelinePane>(state, TimelinePane::Configure::later);
}

// The cast is unchecked, so pane must be the widget that buildTimelinePane() returned.
void configureTimelinePane(Gtk::Widget& pane) { static_cast<TimelinePane&>(pane).configure(); }

namespace {

// Holds a colour panel over the reel's colour studio, made once the reel is
// loaded, and hands it the playhead.
template <class Panel>
class ColorPaneHost : public Gtk::Box {
 public:
  using Make = std::function<Panel*(ColorStudioController&)>;

  // The page subscription covers a reel that loads later, the direct build() at the end one that
  // is already loaded. Playhead changes before the panel exists can be ignored, since the make
  // functions pass the current playhead to the constructor.
  ColorPaneHost(EditorScreenState& state, std::string name, Make make)
      : Gtk::Box(Gtk::ORIENTATION_VERTICAL), state_(state), make_(std::move(make)) {
    set_name(std::move(name));
    subscriptions_.push_back(state_.onPage([this] { build(); }));
    subscriptions_.push_back(state_.onPlayhead([this] {
      if (panel_) panel_->setPlayhead(state_.playheadMs());
    }));
    build();
  }

  Panel* panel() const { return panel_; }

 private:
  void build() {
    // Page notifications may come repeatedly; the panel is made once and kept from then on.
    if (panel_) return;
    ColorStudioController* studio = state_.colorStudioOf();
    // No studio yet: the host stays empty and the next page notification tries again.
    if (!studio) return;
    panel_ = make_(*studio);
    panel_->set_vexpand(true);
    pack_start(*panel_, Gtk::PACK_EXPAND_WIDGET);
    // The host may already be on screen by now, and a child added later stays hidden until it is
    // shown itself.
    panel_->show_all();
  }

  EditorScreenState& state_;
  Make make_;
  Panel* panel_ = nullptr;
  // Declared last and so destroyed first, before the members that the callbacks use.
  std::vector<Subscription> subscriptions_;
};

GradeNodeInspectorServices colorInspectorServices(EditorScreenState& state) {
  Container& container = state.container();
  GradeNodeInspectorServices services;
  services.photoMatch = editorPhotoMatchServices(state);
  const auto projects = container.read(projectRepositoryProvider);
  services.projects = projects;
  services.faces = container.read(faceReframeServiceProvider);
  return services;
}

}  // namespace

Gtk::Widget* buildColorNodesPane(EditorScreenState& state) {
  return Gtk::make_managed<ColorPaneHost<ColorNodePanel>>(
      state, "editor-color-nodes-pane", [&state](ColorStudioController& studio) {
        return Gtk::make_managed<ColorNodePanel>(state.container(), studio, state.playheadMs(),
                                                 colorInspectorServices(state));
      });
}

Gtk::Widget* buildColorSidePane(EditorScreenState& state) {
  return Gtk::make_managed<ColorPaneHost<ColorStudioPanel>>(
      state, "editor-color-side-pane", [&state](ColorStudioController& studio) {
        return Gtk::make_managed<ColorStudioPanel>(state.container(), studio, state.playheadMs(),
                                                   editorColorFrameServices(state));
      });
}

namespace {

// Keeps a view of the levels at the shown time current: on every playhead,
// controller and asset change, while it is shown.
class MixerLevelsHost : public Gtk::Box {
 public:
  using Show = std::function<void(const MixerLevels&)>;

  MixerLevelsHost(EditorScreenState& state, std::string name)
      : Gtk::Box(Gtk::ORIENTATION_VERTICAL), state_(state) {
    set_name(std::move(name));
    // One callback serves all five sources. It carries no data: showLevels() asks the state for
    // the levels afresh each time.
    const auto update = [this] { showLevels(); };
    subscriptions_.push_back(state_.onPlayhead(update));
    subscriptions_.push_back(state_.onController(update));
    subscriptions_.push_back(state_.onAssets(update));
    subscriptions_.push_back(state_.onMode(update));
    subscriptions_.push_back(state_.onPage(update));
  }
  // Shows the levels at once if the host is already mapped; otherwise on_map() does so later.
  void setShow(Show show) {
    show_ = std::move(show);
    showLevels();
  }

 protected:
  void on_map() override {
    // The base call comes first because it marks the widget as mapped, which showLevels() tests.
    Gtk::Box::on_map();
    showLevels();
  }

 private:
  void showLevels() {
    // Skips computing levels nobody sees. Changes missed while unmapped need no queue, because
    // on_map() reads the current levels.
    if (!show_ || !get_mapped() || state_.closed()) return;
    show_(state_.mixerLevelsNow());
  }

  EditorScreenState& state_;
  Show show_;
  std::vector<Subscription> subscriptions_;
};

}  // namespace

Gtk::Widget* buildMixerPanel(EditorScreenState& state) {
  auto* host = Gtk::make_managed<MixerLevelsHost>(state, "editor-mixer-panel");
  host->set_size_request(-1, 220);
  // The panel is made once the reel is loaded and the mixer first shows; it
  // lives with the screen.
  MixerPanel* panel = nullptr;
  // panel is captured by value and the lambda is mutable, so the pointer is kept in the stored
  // callback between calls; the local variable above stays null.
  host->setShow([host, panel, &state](const MixerLevels& levels) mutable {
    if (!panel) {
      // Without a controller nothing is built, and panel stays null so that the next update tries
      // again.
      if (!state.controller()) return;
      panel = Gtk::make_managed<MixerPanel>(*state.controller(), levels);
      host->pack_start(*panel, Gtk::PACK_EXPAND_WIDGET);
      panel->show_all();
    }
    panel->setLevels(levels);
  });
  return host;
}

Gtk::Widget* buildReframePanel(EditorScreenState&, bool) { return nullptr; }

Gtk::Widget* buildLevelMeter(EditorScreenState& state) {
  auto* host = Gtk::make_managed<MixerLevelsHost>(state, "editor-level-meter");
  host->set_vexpand(true);
  auto* meter = Gtk::make_managed<LevelMeter>(StereoLevel::silent, /*showScale=*/true);
  host->pack_start(*meter, Gtk::PACK_EXPAND_WIDGET);
  // Only the master level is used here; the meter exists from the start, as it needs no
  // controller.
  host->setShow([meter](const MixerLevels& levels) { meter->setLevel(levels.master); });
  return host;
}

Gtk::Widget* buildEmptyReelDropCard(EditorScreenState& state) {
  // Aspect and kind are read once, when the card is built. Without a controller the card is
  // portrait 9:16 and not marked as video.
  const auto* controller = state.controller();
  const ReelAspect aspect = controller ? controller->reel().aspectRatio : ReelAspect::portrait9x16;
  const bool video = controller && controller->reel().kind == ReelKind::video;
  return Gtk::make_managed<EmptySequenceDropCard>(
      double(reelAspectWidth(aspect)) / reelAspectHeight(aspect), video,
      [&state](const AssetDropItem& item) { state.dropOnEmptyReel(item); });
}

}  // namespace tandrel
