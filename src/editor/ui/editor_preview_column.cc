/*
 * Builds the editor's middle column once, in the constructor, and from then on only updates it in
 * place. Signals from EditorScreenState run the small show methods, each of which reads the state
 * afresh and writes it to its widgets, while the buttons write back to the state and not to the
 * widgets they affect. showCompositor gathers controller, media, captions and colour into one
 * PreviewCompositor for the view. It first lets the two watch methods look up reframe plans and
 * face ellipses, which arrive asynchronously from the container and trigger another showCompositor
 * when they change.
 */
#include "editor/ui/editor_preview_column.h"

#include <gtkmm/overlay.h>
#include <gtkmm/stack.h>
#include <gtkmm/togglebutton.h>

#include <cstdlib>
#include <string>

#include "controls/ui/file_drop_target.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/transport_bar.h"
#include "controls/ui/zoomable_preview.h"
#include "core/container.h"
#include "core/dropped_paths.h"
#include "core/formatting.h"
#include "core/reel_summary.h"
#include "editor/editor_screen_state.h"
#include "editor/ui/editor_panes.h"
#include "fx/face_analysis_providers.h"
#include "fx/face_reframe_providers.h"
#include "fx/face_reframe_service.h"
#include "fx/face_track_request.h"
#include "l10n/current_texts.h"
#include "preview/preview_compositor.h"
#include "preview/preview_player.h"
#include "preview/ui/preview_badge.h"
#include "preview/ui/preview_canvas_area.h"
#include "preview/ui/preview_compositor_view.h"
#include "timeline/reel_composition.h"
#include "timeline/reel_reframe_request.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"
#include "timeline/track.h"

namespace tandrel {

namespace {

constexpr int kFrameMargin = 12;
constexpr int kBadgeMargin = 8;
constexpr int kMixerStripWidth = 46;

// The sign picks the arrows and the number is shown without it: -2 gives "◀◀ 2×" and 4 gives "▶▶
// 4×". Zero would read as forward, so showTransport hides the badge instead of asking for a text.
std::string shuttleText(int rate) {
  return std::string(rate < 0 ? "◀◀" : "▶▶") + " " + std::to_string(std::abs(rate)) + "×";
}

}  // namespace

EditorPreviewColumn::EditorPreviewColumn(EditorScreenState& state, Gtk::Widget* renderJobs)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      state_(state),
      view_(std::make_unique<PreviewCompositorView>()) {
  set_name("editor-preview-column");
  // The preview reads left to right in every language.
  set_direction(Gtk::TEXT_DIR_LTR);
  const auto& texts = currentTexts();

  // 1. The preview frame and the mixer strip.
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  row->set_direction(Gtk::TEXT_DIR_LTR);
  frame_ = Gtk::make_managed<Gtk::Stack>();
  frame_->set_margin_start(kFrameMargin);
  frame_->set_margin_end(kFrameMargin);
  frame_->set_margin_top(kFrameMargin);
  frame_->set_margin_bottom(kFrameMargin);
  frame_->set_hexpand(true);
  frame_->set_vexpand(true);
  // The controller is used here without a null check, so it has to exist when the column is built.
  // The show methods below do allow for it being null later.
  const Reel& reel = state_.controller()->reel();
  zoomable_ =
      Gtk::make_managed<ZoomablePreview>(&view_->overlay(),
                                         ZoomSize{double(reelAspectWidth(reel.aspectRatio)),
                                                  double(reelAspectHeight(reel.aspectRatio))},
                                         &view_->canvasArea());
  zoomable_->signalTransformChanged().connect([this] { view_->setZoom(zoomable_->transform()); });
  auto* stack = Gtk::make_managed<Gtk::Overlay>();
  stack->set_name("editor-preview-stack");
  stack->add(*zoomable_);
  shuttleBadge_ = Gtk::make_managed<PreviewBadge>();
  shuttleBadge_->set_name("shuttle-rate");
  shuttleBadge_->set_halign(Gtk::ALIGN_END);
  shuttleBadge_->set_valign(Gtk::ALIGN_START);
  shuttleBadge_->set_margin_top(kBadgeMargin);
  shuttleBadge_->set_margin_end(kBadgeMargin);
  stack->add_overlay(*shuttleBadge_);
  // Pointer events go through the badge to the preview under it; without this the corner it covers
  // would not react to clicks or drags.
  stack->set_overlay_pass_through(*shuttleBadge_, true);
  rangeBadge_ = Gtk::make_managed<PreviewBadge>(texts.previewingRange());
  rangeBadge_->set_name("range-preview");
  rangeBadge_->set_halign(Gtk::ALIGN_CENTER);
  rangeBadge_->set_valign(Gtk::ALIGN_START);
  rangeBadge_->set_margin_top(kBadgeMargin);
  stack->add_overlay(*rangeBadge_);
  stack->set_overlay_pass_through(*rangeBadge_, true);
  frame_->add(*stack, "preview");
  dropCard_ = buildEmptyReelDropCard(state_);
  frame_->add(*dropCard_, "drop-card");
  // Files from the desktop: at the playhead, or at the start of the main
  // track while the reel is empty.
  enableFileDrop(*frame_, {{}, [this](const std::vector<std::string>& uris) {
                             const auto paths = droppedPaths(uris).paths;
                             // A drop may hold no usable path, and may also arrive after the
                             // screen has closed; both are ignored.
                             if (paths.empty() || state_.closed()) return;
                             if (state_.timelineLength() <= 0) {
                               state_.insertDroppedFiles(paths, 0, std::string(kMainTrackId));
                             } else {
                               state_.insertDroppedFiles(paths, state_.insertionTimeMs(),
                                                         std::nullopt);
                             }
                           }});
  row->pack_start(*frame_, Gtk::PACK_EXPAND_WIDGET);

  auto* strip = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  strip->set_name("editor-mixer-strip");
  strip->set_size_request(kMixerStripWidth, -1);
  strip->set_margin_top(kFrameMargin);
  strip->set_margin_bottom(kFrameMargin);
  mixerToggle_ = Gtk::make_managed<Gtk::ToggleButton>();
  mixerToggle_->set_name("mixer-toggle");
  mixerToggle_->get_style_context()->add_class("flat");
  mixerToggle_->add(*Gtk::make_managed<MaterialIcon>("tune", 18));
  mixerToggle_->set_tooltip_text(texts.mixerButtonTooltip());
  mixerToggle_->set_halign(Gtk::ALIGN_CENTER);
  mixerToggle_->signal_toggled().connect([this] {
    // showModes also sets this button, which emits the same signal. Comparing with the state first
    // ends that round trip and leaves only real clicks to change the mixer.
    if (mixerToggle_->get_active() != state_.mixerVisible()) {
      state_.setMixerVisible(mixerToggle_->get_active());
    }
  });
  strip->pack_start(*mixerToggle_, Gtk::PACK_SHRINK);
  if (auto* meter = buildLevelMeter(state_)) strip->pack_start(*meter, Gtk::PACK_EXPAND_WIDGET);
  mixerStrip_ = strip;
  row->pack_start(*strip, Gtk::PACK_SHRINK);
  pack_start(*row, Gtk::PACK_EXPAND_WIDGET);

  // 2. The mixer panel.
  mixerPanel_ = buildMixerPanel(state_);
  if (mixerPanel_) pack_start(*mixerPanel_, Gtk::PACK_SHRINK);

  // 3. The transport bar.
  TransportBarFields fields;
  fields.onSkipToStart = [this] { state_.seekPreview(0); };
  fields.onPlayPause = [this] { state_.togglePlay(); };
  fields.onFullScreen = [this] { state_.setFullPreview(!state_.fullPreview()); };
  fields.middleContent = [this](bool compact) { return buildReframePanel(state_, compact); };
  transport_ = Gtk::make_managed<TransportBar>(std::move(fields));
  pack_start(*transport_, Gtk::PACK_SHRINK);

  // 4. The reel's render jobs.
  if (renderJobs) pack_start(*renderJobs, Gtk::PACK_SHRINK);

  // Has to come before the no-show-all flags below: it makes the children inside the badges, strip
  // and panel visible, and once flagged those parts are skipped by show_all.
  show_all();
  // Shown by the state alone, whatever shows the page.
  for (Gtk::Widget* part : {static_cast<Gtk::Widget*>(shuttleBadge_),
                            static_cast<Gtk::Widget*>(rangeBadge_), mixerStrip_, mixerPanel_}) {
    // The mixer panel may be null, as its builder can return nothing.
    if (part) part->set_no_show_all(true);
  }
  // Connected after all widgets exist, because the callbacks use them without checks.
  subscriptions_.push_back(state_.onPlayhead([this] {
    showTimes();
    showCompositor();
  }));
  // The transport needs no call of its own here, since showEmptiness ends by refreshing it.
  subscriptions_.push_back(state_.onController([this] {
    showEmptiness();
    showTimes();
    showCompositor();
  }));
  subscriptions_.push_back(state_.onTransport([this] { showTransport(); }));
  subscriptions_.push_back(state_.onMode([this] {
    showModes();
    showCompositor();
  }));
  subscriptions_.push_back(state_.onAssets([this] { showCompositor(); }));
  subscriptions_.push_back(state_.onTranscripts([this] { showCompositor(); }));
  // The first fill, so that the column is right before any signal comes. It also sets the
  // visibility of the parts that show_all no longer controls.
  showEmptiness();
  showModes();
  showTransport();
  showTimes();
  showCompositor();
}

// The callbacks capture this, so their subscriptions are dropped before the members they use are
// torn down.
EditorPreviewColumn::~EditorPreviewColumn() { subscriptions_.clear(); }

// Builds a new PreviewCompositor on each call and moves it into the view. Several fields are
// pointers into this object or the state, so the plan and face members are refilled in place and
// keep their addresses. Does nothing without a controller or once the screen is closed.
void EditorPreviewColumn::showCompositor() {
  TimelineController* controller = state_.controller();
  if (!controller || state_.closed()) return;
  const auto layout = controller->effectiveLayoutShared();
  // Compares the pointers, not the contents: the same layout object means there is nothing new to
  // watch. The watches run before the compositor is filled, so it already shows the plans and
  // ellipses that belong to this layout.
  if (layout != watchedLayout_) {
    watchReframePlans();
    watchFaceTracks();
    watchedLayout_ = layout;
  }
  PreviewCompositor compositor;
  compositor.controller = controller;
  compositor.autoReframeKeys = &autoReframeKeys_;
  compositor.splitLayouts = &splitLayouts_;
  compositor.faceTracks = &faceTracks_;
  compositor.mainVideoOutput = &state_.previewPlayer().currentVideoOutput();
  compositor.assets = &state_.assetsById();
  compositor.timeMs = state_.shownTimeMs();
  const auto& cues = state_.captionCuesFor(layout);
  compositor.captionCues = &cues.first;
  compositor.secondaryCaptionCues = &cues.second;
  compositor.layerPlayers = layerOutputsOf(state_.videoLayerPlayers());
  // Outside Colour mode the compositor gets no studio, even if the state has one.
  compositor.colorStudio = state_.colorMode() ? state_.colorStudioOf() : nullptr;
  compositor.onPickColor = state_.ui().pickColorFromPreview;
  // The edit layer has selected what lies under the pointer (through the
  // zoom) before it asks for the menu.
  if (state_.ui().showSelectionContextMenu) {
    // The handler is copied into the closure, so the closure does not depend on the state's copy.
    // Without a handler onCanvasMenu stays unset.
    compositor.onCanvasMenu = [menu = state_.ui().showSelectionContextMenu](CanvasPoint global) {
      menu(global.x, global.y);
    };
  }
  view_->setCompositor(std::move(compositor));
}

// Looks up the plans in steps of rising cost: unchanged fields return at once, a reel that follows
// no faces clears everything, and an unchanged request identity keeps the present subscriptions.
// Only a new identity leads to new providers.
void EditorPreviewColumn::watchReframePlans() {
  const Reel& reel = state_.controller()->reel();
  // The identity reads the segments and these fields alone: while they are
  // the same, so is the identity (a commit of overlays, captions or
  // settings builds none).
  const auto sameFields = [&reel](const Reel& seen) {
    return reel.segments.sharesWith(seen.segments) && reel.id == seen.id &&
           reel.projectId == seen.projectId && reel.reframe == seen.reframe &&
           reel.facePan == seen.facePan && reel.aspectRatio == seen.aspectRatio;
  };
  if (planReel_ && sameFields(*planReel_)) return;
  // Stored before the identity is compared, so that a reel with changed fields but the same
  // identity is caught by the cheap test next time.
  planReel_ = reel;
  // A reel that does not follow faces has no plans, whatever its segments.
  if (!isAutoFaceReframe(reel.reframe)) {
    // The plans were already cleared for an earlier reel of this kind.
    if (planIdentity_ == kNoPlanIdentity) return;
    planIdentity_ = kNoPlanIdentity;
    planSubscriptions_.clear();
    autoReframeKeys_ = {};
    splitLayouts_ = {};
    return;
  }
  ReelReframeRequest request(reel);
  if (request.identity == planIdentity_) return;
  planIdentity_ = request.identity;
  // Dropped before the new lookup, so that a late result for the old identity cannot bring its
  // plans back.
  planSubscriptions_.clear();
  tandrel::Container& container = state_.container();
  const auto& keys = autoReframePlanProvider(request);
  const auto& splits = splitScreenLayoutsProvider(request);
  // The captured names are references, so the closures refer to the container and provider objects
  // themselves and not to this function's locals. Those objects must therefore live as long as the
  // subscriptions that keep the closures.
  const auto readPlans = [this, &container, &keys, &splits] {
    const AsyncValue<AutoReframeKeys> k = container.read(keys);
    const AsyncValue<SplitLayouts> l = container.read(splits);
    // No value yet gives empty plans, which replaces those of the previous identity instead of
    // leaving them on screen.
    autoReframeKeys_ = k.valueOrNull() ? *k.valueOrNull() : AutoReframeKeys{};
    splitLayouts_ = l.valueOrNull() ? *l.valueOrNull() : SplitLayouts{};
  };
  const auto update = [this, readPlans] {
    readPlans();
    showCompositor();
  };
  planSubscriptions_.push_back(container.listen(keys, update));
  planSubscriptions_.push_back(container.listen(splits, update));
  // Reads what is there now without calling showCompositor, because the caller is showCompositor
  // and builds its compositor right after this.
  readPlans();
}

// Works like watchReframePlans with two gates: the reel id with its shared segments and settings,
// then the request key. A change that leaves the key the same keeps the ellipses and the
// subscription.
void EditorPreviewColumn::watchFaceTracks() {
  const TimelineController& controller = *state_.controller();
  const Reel& reel = controller.reel();
  const ReelComposition& composition = controller.effectiveComposition();
  // The key reads the segments and their settings alone.
  if (faceReelId_ == reel.id && faceSegments_ && reel.segments.sharesWith(*faceSegments_) &&
      faceSettings_ && composition.settingsBySegment.sharesWith(*faceSettings_)) {
    return;
  }
  faceReelId_ = reel.id;
  faceSegments_ = reel.segments;
  faceSettings_ = composition.settingsBySegment;
  FaceTrackRequest request(reel, composition);
  if (request.key == faceKey_) return;
  faceKey_ = request.key;
  tandrel::Container& container = state_.container();
  const auto& provider = reelFaceTracksProvider(request);
  const auto readTracks = [this, &container, &provider] {
    const AsyncValue<FaceTracks> value = container.read(provider);
    faceTracks_ = value.valueOrNull() ? *value.valueOrNull() : FaceTracks{};
  };
  // The assignment replaces the subscription to the previous key, so one provider at most is
  // followed.
  faceSubscription_ = container.listen(provider, [this, readTracks] {
    readTracks();
    showCompositor();
  });
  readTracks();
}

void EditorPreviewColumn::showTimes() {
  const int64_t length = state_.timelineLength();
  // The playhead moves far more often than the length changes, so the length text is kept. The
  // start value of -1 matches no real length, so even an empty reel gets its text on the first
  // call.
  if (length != shownLengthMs_) {
    shownLengthMs_ = length;
    lengthText_ = formatFrameTimecode(length);
  }
  transport_->setTimes(formatFrameTimecode(state_.playheadMs()), lengthText_);
}

// Sets play state, shuttle badge and range badge together. The shuttle text is written only for a
// rate other than 0, and the range badge needs a controller with a preview override.
void EditorPreviewColumn::showTransport() {
  transport_->setPlayState(state_.previewPlayer().isPlaying().state(), state_.fullPreview());
  const int rate = state_.shuttleRate();
  shuttleBadge_->set_visible(rate != 0);
  if (rate != 0) shuttleBadge_->setText(shuttleText(rate));
  const auto* controller = state_.controller();
  rangeBadge_->set_visible(controller && controller->previewOverride() != nullptr);
}

void EditorPreviewColumn::showModes() {
  // Repeated from showTransport because the transport bar also takes the full preview flag, which
  // can change with the mode alone.
  transport_->setPlayState(state_.previewPlayer().isPlaying().state(), state_.fullPreview());
  if (mixerToggle_->get_active() != state_.mixerVisible()) {
    mixerToggle_->set_active(state_.mixerVisible());
  }
  // Full preview hides the panel but leaves mixerVisible as it is, so the panel returns when full
  // preview ends.
  if (mixerPanel_) mixerPanel_->set_visible(state_.mixerVisible() && !state_.fullPreview());
}

// A missing controller counts as empty and shows the drop card. The mixer strip follows another
// test, the placements in the layout, and not the length.
void EditorPreviewColumn::showEmptiness() {
  const auto* controller = state_.controller();
  const bool empty = !controller || state_.timelineLength() <= 0;
  frame_->set_visible_child(empty ? "drop-card" : "preview");
  mixerStrip_->set_visible(controller && !controller->layout().placements.empty());
  showTransport();
}

}  // namespace tandrel
