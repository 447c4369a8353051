/*
 * Builds the strip of buttons above the lanes and keeps its looks in step with the TimelineView it
 * refers to. Clicks go out through the functions or the controller in the view's configuration,
 * read at the moment of the click, and the toolbar does not flip its own switches: the change
 * comes back when the view calls update() after taking a new configuration. Zoom runs both ways
 * between slider and view, with updating_ marking the slider writes that come from the view. The
 * constructor makes the buttons that update() later dereferences.
 */
#include "editor/ui/timeline/timeline_toolbar.h"

#include <atkmm/object.h>
#include <gtkmm/label.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/separator.h>

#include <algorithm>
#include <utility>

#include "controls/ui/text_style.h"
#include "core/json_read.h"
#include "core/main_loop.h"
#include "core/text_case.h"
#include "editor/timeline/timeline_lanes.h"
#include "editor/timeline/timeline_moves.h"
#include "editor/ui/timeline/timeline_view.h"
#include "l10n/current_texts.h"
#include "timeline/ops/deletion.h"
#include "timeline/ops/tracks.h"
#include "timeline/timeline_controller.h"
#include "timeline/track_helpers.h"

namespace tandrel {

namespace {

constexpr int kIconSize = 20;
constexpr int kMagnifierSize = 16;
constexpr int kSliderWidth = 140;
// Pixels per second, the unit the slider hands to setPixelsPerSecond(). The same two bounds set
// the slider's range and the clamp in showZoom(), so they have to change together.
constexpr double kMinZoom = 2;
constexpr double kMaxZoom = 300;
// The modifier the tooltips name: never the other platform's key here.
constexpr const char* kModifier = "Ctrl";

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a tool is added. The empty name after it answers a value outside the enumerators.
const char* toolIcon(TrimTool tool) {
  switch (tool) {
    case TrimTool::select:
      return "near_me";
    case TrimTool::blade:
      return "carpenter";
    case TrimTool::ripple:
      return "keyboard_tab";
    case TrimTool::roll:
      return "compare_arrows";
    case TrimTool::slip:
      return "swap_horiz";
    case TrimTool::slide:
      return "multiple_stop";
  }
  return "";
}

// Runs a configuration function when it is set.
template <class Fn, class... Args>
void call(const Fn& fn, Args&&... args) {
  // An empty function makes the click do nothing. The arguments are captured by reference, which
  // holds because the guarded call runs before this function returns.
  if (fn) runGuarded([&] { fn(std::forward<Args>(args)...); });
}

}  // namespace

// Runs while the view itself is still being constructed, so it keeps the reference and reads the
// configuration nowhere but inside the click handlers. Enabled states and switch tooltips wait for
// the first update().
TimelineToolbar::TimelineToolbar(TimelineView& view)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0),
      view_(view),
      row_(Gtk::ORIENTATION_HORIZONTAL, 0),
      zoomRow_(Gtk::ORIENTATION_HORIZONTAL, 4),
      zoom_(Gtk::ORIENTATION_HORIZONTAL) {
  set_name("timeline-toolbar");
  set_direction(Gtk::TEXT_DIR_LTR);
  set_size_request(-1, kHeight);
  row_.set_direction(Gtk::TEXT_DIR_LTR);
  zoomRow_.set_direction(Gtk::TEXT_DIR_LTR);
  scroller_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  scroller_.set_overlay_scrolling(true);
  scroller_.add(row_);
  pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
  pack_end(zoomRow_, Gtk::PACK_SHRINK);

  const auto& texts = currentTexts();
  undo_ = button("undo", texts.undoTooltip(kModifier));
  undo_->signal_clicked().connect([this] {
    // The condition is tested again at the click, since the button's enabled state is as old as
    // the last update(). The same holds for redo and delete.
    if (auto* c = view_.config().controller; c && c->canUndo()) runGuarded([c] { c->undo(); });
  });
  redo_ = button("redo", texts.redoTooltip(kModifier));
  redo_->signal_clicked().connect([this] {
    if (auto* c = view_.config().controller; c && c->canRedo()) runGuarded([c] { c->redo(); });
  });
  divider();
  split_ = button("content_cut", texts.splitAtPlayheadTooltip(kModifier));
  // One function serves three buttons through its optional argument: empty cuts at the playhead,
  // false also deletes what lies to the left, true what lies to the right.
  split_->signal_clicked().connect(
      [this] { call(view_.config().splitAtPlayhead, std::optional<bool>()); });
  deleteLeft_ = button("first_page", texts.deleteLeftOfPlayhead());
  deleteLeft_->signal_clicked().connect(
      [this] { call(view_.config().splitAtPlayhead, std::optional<bool>(false)); });
  deleteRight_ = button("last_page", texts.deleteRightOfPlayhead());
  deleteRight_->signal_clicked().connect(
      [this] { call(view_.config().splitAtPlayhead, std::optional<bool>(true)); });
  delete_ = button("delete", texts.deleteWithKey());
  delete_->signal_clicked().connect([this] {
    if (auto* c = view_.config().controller; c && c->primarySelection()) {
      runGuarded([c] { deleteSelected(*c); });
    }
  });
  divider();
  // The enumerator's value is the index into tools_, which has six places. A seventh tool needs a
  // larger array as well as an icon in toolIcon().
  for (TrimTool tool : kTrimTools) {
    const std::string label = trimToolLabel(tool) + " (" + shortcutText(tool) + ")";
    Gtk::Button* b = button(toolIcon(tool), label);
    b->set_name(std::string("tl-tool-") + std::string(nameOf(tool)));
    b->signal_clicked().connect([this, tool] { call(view_.config().setTool, tool); });
    tools_[std::size_t(tool)] = b;
  }
  divider();
  record_ = button("mic", texts.recordVoiceOverHint());
  record_->signal_clicked().connect([this] { call(view_.config().recordVoiceOver); });
  divider();
  // The empty tooltip leaves the button without a name for now: its text depends on whether the
  // switch is on, and update() supplies it on its first run.
  magnet_ = button("view_agenda", "");
  magnet_->set_name("tl-magnet");
  // Asks for the opposite of the value in the configuration at the moment of the click. The
  // button's checked look changes once a configuration with the new value arrives.
  magnet_->signal_clicked().connect(
      [this] { call(view_.config().setMainMagnet, !view_.config().mainMagnet); });
  snap_ = button("format_align_left", "");
  snap_->set_name("tl-snap");
  snap_->signal_clicked().connect(
      [this] { call(view_.config().setSnapping, !view_.config().snapping); });
  link_ = button("link", "");
  link_->set_name("tl-link");
  // The child is the MaterialIcon that button() added. It is kept so that update() can swap the
  // picture between the linked and the unlinked icon without rebuilding the button.
  linkIcon_ = dynamic_cast<MaterialIcon*>(link_->get_child());
  link_->signal_clicked().connect(
      [this] { call(view_.config().setLinkage, !view_.config().linkage); });
  skim_ = button("preview", "");
  skim_->set_name("tl-skim");
  skim_->signal_clicked().connect(
      [this] { call(view_.config().setSkimming, !view_.config().skimming); });
  loop_ = button("repeat", "");
  loop_->set_name("tl-loop");
  loop_->signal_clicked().connect([this] { call(view_.config().setLoop, !view_.config().loopOn); });
  addTrack_ = button("playlist_add", texts.addTrack());
  addTrack_->signal_clicked().connect([this] {
    Gtk::Menu& menu = openAddTrackMenu();
    menu.popup_at_widget(addTrack_, Gdk::GRAVITY_SOUTH_WEST, Gdk::GRAVITY_NORTH_WEST, nullptr);
  });

  // The zoom controls, never scrolled away.
  fit_ = Gtk::make_managed<Gtk::Button>();
  // Made by hand with the same style as button() gives, because button() packs into row_, which
  // scrolls, while this one belongs in zoomRow_.
  fit_->set_name("tl-fit");
  fit_->set_relief(Gtk::RELIEF_NONE);
  fit_->get_style_context()->add_class("timeline-toolbar-button");
  fit_->set_valign(Gtk::ALIGN_CENTER);
  fit_->add(*Gtk::make_managed<MaterialIcon>("fit_screen", kIconSize));
  nameIconButton(*fit_, texts.zoomToFit());
  fit_->signal_clicked().connect([this] { runGuarded([this] { view_.zoomToFit(); }); });
  zoomRow_.pack_start(*fit_, Gtk::PACK_SHRINK);
  zoomRow_.pack_start(*Gtk::make_managed<MaterialIcon>("zoom_out", kMagnifierSize),
                      Gtk::PACK_SHRINK);
  // The range is set before the value handler is connected: GTK moves the slider's initial 0 up to
  // the minimum of 2 here, and with the handler in place that would reach the view as a zoom.
  zoom_.set_range(kMinZoom, kMaxZoom);
  zoom_.set_increments(1, 10);
  zoom_.set_draw_value(false);
  zoom_.set_size_request(kSliderWidth, -1);
  zoom_.set_valign(Gtk::ALIGN_CENTER);
  zoom_.set_name("tl-zoom");
  zoom_.get_accessible()->set_name(texts.zoomToFit());
  zoom_.signal_value_changed().connect([this] {
    // A change made by showZoom() is the view's own zoom coming back. Passing it on would replace
    // a zoom outside the slider's range with the clamped one.
    if (updating_) return;
    const double z = zoom_.get_value();
    runGuarded([this, z] { view_.setPixelsPerSecond(z); });
  });
  zoomRow_.pack_start(zoom_, Gtk::PACK_SHRINK);
  auto* zoomIn = Gtk::make_managed<MaterialIcon>("zoom_in", kMagnifierSize);
  zoomIn->set_margin_end(8);
  zoomRow_.pack_start(*zoomIn, Gtk::PACK_SHRINK);
  show_all();
}

// The button is managed and packed into row_ in the order of the calls, so the row owns it and the
// returned pointer is good for as long as the button stays there.
Gtk::Button* TimelineToolbar::button(const char* icon, const std::string& tooltip) {
  auto* b = Gtk::make_managed<Gtk::Button>();
  b->set_relief(Gtk::RELIEF_NONE);
  b->get_style_context()->add_class("timeline-toolbar-button");
  b->set_valign(Gtk::ALIGN_CENTER);
  b->add(*Gtk::make_managed<MaterialIcon>(icon, kIconSize));
  if (!tooltip.empty()) nameIconButton(*b, tooltip);
  row_.pack_start(*b, Gtk::PACK_SHRINK);
  return b;
}

void TimelineToolbar::divider() {
  auto* line = Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_VERTICAL);
  // 12 px wide with 8 px clear above and below.
  line->set_margin_start(6);
  line->set_margin_end(5);
  line->set_margin_top(8);
  line->set_margin_bottom(8);
  row_.pack_start(*line, Gtk::PACK_SHRINK);
}

// These are plain buttons without an on state of their own, so the checked flag is set by hand for
// the style sheet to match. Passing false keeps the other flags, such as hover, and the early
// return spares a restyle when nothing changes.
void TimelineToolbar::setSelected(Gtk::Button& button, bool selected) {
  const bool shown = (button.get_state_flags() & Gtk::STATE_FLAG_CHECKED) != 0;
  if (shown == selected) return;
  if (selected) {
    button.set_state_flags(Gtk::STATE_FLAG_CHECKED, false);
  } else {
    button.unset_state_flags(Gtk::STATE_FLAG_CHECKED);
  }
}

void TimelineToolbar::setAvailable(Gtk::Button& button, bool available,
                                   const std::string& tooltip) {
  if (button.get_sensitive() != available) button.set_sensitive(available);
  // Done even when the enabled state stays as it was, since a switch's tooltip also changes
  // between its on and off texts.
  nameIconButton(button, available ? tooltip : currentTexts().featureNotAvailableYet());
}

// Works in two parts: the controller's buttons and the slider are checked on each call, the
// remaining buttons only when something in Shown differs from the last time. It tolerates a null
// controller, which disables undo, redo, delete and add-track.
void TimelineToolbar::update() {
  const auto& config = view_.config();
  const auto& texts = currentTexts();
  const TimelineController* controller = config.controller;
  const auto sensitive = [](Gtk::Button& b, bool on) {
    if (b.get_sensitive() != on) b.set_sensitive(on);
  };
  sensitive(*undo_, controller && controller->canUndo());
  sensitive(*redo_, controller && controller->canRedo());
  sensitive(*delete_, controller && controller->primarySelection().has_value());
  sensitive(*addTrack_, controller != nullptr);
  showZoom();
  // The rest follows the screen's switches and functions, which most
  // commits leave as they were.
  const Shown shown{bool(config.splitAtPlayhead),
                    bool(config.setTool),
                    bool(config.recordVoiceOver),
                    bool(config.setMainMagnet),
                    bool(config.setSnapping),
                    bool(config.setLinkage),
                    bool(config.setSkimming),
                    bool(config.setLoop),
                    config.tool,
                    config.mainMagnet,
                    config.snapping,
                    config.linkage,
                    config.skimming,
                    config.loopOn};
  // shown_ starts empty and so differs from any value, which makes the first call fill in
  // everything. A configuration value newly shown below this line needs a field in Shown, or a
  // change of it alone would stop here.
  if (shown_ == shown) return;
  shown_ = shown;
  const bool canSplit = bool(config.splitAtPlayhead);
  setAvailable(*split_, canSplit, texts.splitAtPlayheadTooltip(kModifier));
  setAvailable(*deleteLeft_, canSplit, texts.deleteLeftOfPlayhead());
  setAvailable(*deleteRight_, canSplit, texts.deleteRightOfPlayhead());
  for (TrimTool tool : kTrimTools) {
    Gtk::Button& b = *tools_[std::size_t(tool)];
    setAvailable(b, bool(config.setTool), trimToolLabel(tool) + " (" + shortcutText(tool) + ")");
    setSelected(b, config.tool == tool);
  }
  setAvailable(*record_, bool(config.recordVoiceOver), texts.recordVoiceOverHint());
  setAvailable(*magnet_, bool(config.setMainMagnet),
               (config.mainMagnet ? texts.mainMagnetOn() : texts.mainMagnetOff()) + "\n" +
                   texts.mainMagnetRippleHint());
  setSelected(*magnet_, config.mainMagnet);
  setAvailable(*snap_, bool(config.setSnapping),
               (config.snapping ? texts.snapStatusOn() : texts.snapStatusOff()) + "\n" +
                   texts.holdKeyToInvert(kModifier));
  setSelected(*snap_, config.snapping);
  setAvailable(*link_, bool(config.setLinkage),
               config.linkage ? texts.linkageOn() : texts.linkageOff());
  setSelected(*link_, config.linkage);
  // The icon carries the state besides the checked look, so it has to follow the same value as
  // setSelected() above.
  if (linkIcon_) linkIcon_->setName(config.linkage ? "link" : "link_off");
  setAvailable(*skim_, bool(config.setSkimming),
               config.skimming ? texts.skimmingOn() : texts.skimmingOff());
  setSelected(*skim_, config.skimming);
  setAvailable(*loop_, bool(config.setLoop),
               texts.loopInOutRangeWithShortcut(std::string(kModifier) + "+L"));
  setSelected(*loop_, config.loopOn);
}

void TimelineToolbar::showZoom() {
  // The slider shows the zoom clamped into its range; setting it here is
  // no user's move.
  const double z = std::clamp(view_.pixelsPerSecond(), kMinZoom, kMaxZoom);
  if (zoom_.get_value() != z) {
    // GTK emits the value signal inside set_value(), so the flag has to be up around exactly this
    // call. Were the view at 400, the slider would go to 300 and the view would keep its 400.
    updating_ = true;
    zoom_.set_value(z);
    updating_ = false;
  }
}

// Builds the menu on the first call and returns that same menu afterwards, with the texts current
// when it was built. Putting it on the screen is left to the caller, as the button's click handler
// does.
Gtk::Menu& TimelineToolbar::openAddTrackMenu() {
  if (!addTrackMenu_) {
    addTrackMenu_ = Gtk::make_managed<Gtk::Menu>();
    addTrackMenu_->attach_to_widget(*addTrack_);
    const auto& texts = currentTexts();
    for (TrackKind kind : {TrackKind::video, TrackKind::sticker, TrackKind::text, TrackKind::audio,
                           TrackKind::effect}) {
      auto* item = Gtk::make_managed<Gtk::MenuItem>();
      auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
      box->pack_start(*Gtk::make_managed<MaterialIcon>(std::string(trackKindIcon(kind)), 18),
                      Gtk::PACK_SHRINK);
      auto* label =
          Gtk::make_managed<Gtk::Label>(texts.trackOfKind(lowerCaseText(trackKindLabel(kind))));
      label->set_xalign(0);
      box->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
      item->add(*box);
      item->set_name(std::string(enumName(enumNames(kind), kind)));
      item->signal_activate().connect([this, kind] {
        // The controller is looked up when an entry is chosen: the menu is kept across
        // configurations, so a pointer stored while building it could belong to an earlier reel.
        TimelineController* c = view_.config().controller;
        if (!c) return;
        runGuarded([c, kind] { addTrack(*c, kind, newTrackId(c->composition(), epochMicrosNow)); });
      });
      addTrackMenu_->append(*item);
    }
    addTrackMenu_->show_all();
  }
  return *addTrackMenu_;
}

}  // namespace tandrel
