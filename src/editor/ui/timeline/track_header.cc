/*
 * Builds one row of the column beside the timeline lanes and turns its clicks and menu choices
 * into track edits. The constructor packs the controls that suit the lane, then calls update(),
 * which copies the lane's track into track_ and refreshes icons and texts from it. Buttons and
 * menu entries end in toggle() or menuAction(), which hand the change to the track operations and
 * leave track_ alone. The row shows the new state once update() is called with the changed lane.
 */
#include "editor/ui/timeline/track_header.h"

#include <atkmm/object.h>
#include <glibmm/main.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/separatormenuitem.h>

#include <string>
#include <utility>
#include <vector>

#include "controls/brand_colors.h"
#include "controls/ui/text_input_dialog.h"
#include "controls/ui/text_style.h"
#include "core/main_loop.h"
#include "editor/timeline/timeline_lanes.h"
#include "l10n/current_texts.h"
#include "timeline/ops/tracks.h"
#include "timeline/timeline_controller.h"

namespace tandrel {

namespace {

constexpr int kIconSize = 14;
constexpr int kSwitchIconSize = 15;
constexpr int kSwitchSize = 22;
// Used both for the area's requested size and for the square drawSolo() fills, so the two stay
// equal.
constexpr int kSoloSize = 18;
constexpr Rgba kSoloAmber = rgbHex(0xFFB300);

// The track's place in the composition's list, or none.
std::optional<int> trackIndex(const TimelineController& controller, const std::string& id) {
  const auto& tracks = controller.composition().tracks.items();
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    if (tracks[i].id == id) return int(i);
  }
  return std::nullopt;
}

}  // namespace

// track_ is set before the body runs because addSwitch() and canMenu() read it while the row is
// being built. shown_ is still false at the end, so the closing update() does its full work
// although track and icon already match.
TrackHeader::TrackHeader(const TimelineLane& lane, TimelineController* controller)
    : controller_(controller),
      track_(lane.isMain ? lane.mainTrack : lane.track),
      isMain_(lane.isMain),
      row_(Gtk::ORIENTATION_HORIZONTAL, 0),
      icon_(std::string(lane.icon), kIconSize, kSecondaryColor) {
  get_style_context()->add_class("timeline-lane-header");
  // GTK mirrors a horizontal box in right-to-left locales. The fixed direction keeps the icon at
  // the left and the buttons at the right.
  set_direction(Gtk::TEXT_DIR_LTR);
  // The event box still receives button presses this way but paints no background of its own.
  set_visible_window(false);
  row_.set_direction(Gtk::TEXT_DIR_LTR);
  icon_.set_direction(Gtk::TEXT_DIR_LTR);
  icon_.set_margin_start(6);
  icon_.set_margin_end(4);
  label_.set_xalign(0);
  // The two-line limit works only on a label that also wraps and ellipsizes, so these calls belong
  // together.
  label_.set_lines(2);
  label_.set_line_wrap(true);
  label_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label_.set_ellipsize(Pango::ELLIPSIZE_END);
  // A long name is cut, never widening the column.
  label_.set_max_width_chars(8);
  // On an ellipsized label this sets the minimum width, so the text gives way before the buttons
  // do.
  label_.set_width_chars(1);
  // The label reads in its own direction inside a left-to-right row.
  label_.set_direction(Gtk::TEXT_DIR_LTR);
  styleLabel(label_, {.size = 11});
  row_.pack_start(icon_, Gtk::PACK_SHRINK);
  row_.pack_start(label_, Gtk::PACK_EXPAND_WIDGET);
  if (track_ && !lane.isCaption()) {
    // The main lane and video tracks get all four switches, an audio track gets mute, solo and
    // lock, and any other kind gets hide and lock.
    const TrackKind kind = track_->kind;
    const bool main = lane.isMain;
    const bool picture = main || kind != TrackKind::audio;
    const bool sound = main || kind == TrackKind::video || kind == TrackKind::audio;
    if (picture) hide_ = addSwitch(Flag::hidden);
    if (sound) mute_ = addSwitch(Flag::muted);
    if (sound) solo_ = addSwitch(Flag::solo);
    lock_ = addSwitch(Flag::locked);
    if (main) {
      lock_->set_margin_end(4);
    } else {
      options_ = Gtk::make_managed<Gtk::Button>();
      options_->set_name("track-options");
      options_->set_relief(Gtk::RELIEF_NONE);
      options_->get_style_context()->add_class("track-header-button");
      options_->set_valign(Gtk::ALIGN_CENTER);
      options_->set_size_request(kSwitchSize, kSwitchSize);
      options_->add(*Gtk::make_managed<MaterialIcon>("more_vert", kSwitchIconSize));
      nameIconButton(*options_, currentTexts().trackOptions());
      // The short menu leaves out hide, mute and lock, which have buttons on the row.
      options_->signal_clicked().connect([this] { openMenu(false, nullptr); });
      row_.pack_start(*options_, Gtk::PACK_SHRINK);
    }
  }
  add(row_);
  // The row's own line along its bottom.
  row_.signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>& cr) {
        const int w = row_.get_allocated_width();
        const int h = row_.get_allocated_height();
        cr->set_source_rgba(kSecondaryColor.r, kSecondaryColor.g, kSecondaryColor.b, 0.4);
        cr->rectangle(0, h - 1, w, 1);
        cr->fill();
        // This handler runs ahead of the box's own drawing. Returning true would stop there and
        // leave the icon, label and buttons undrawn.
        return false;
      },
      false);
  if (canMenu()) {
    // An event box takes no focus by default, and the menu key only reaches a row that can hold
    // it.
    set_can_focus(true);
    signal_button_press_event().connect([this](GdkEventButton* event) {
      // A double click also sends a GDK_2BUTTON_PRESS event after its plain presses; letting that
      // one pass keeps it from opening the menu once more.
      if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_SECONDARY) return false;
      return contextMenu(reinterpret_cast<const GdkEvent*>(event));
    });
    // The menu key on the row or one of its buttons.
    auto fromKeyboard = [this] { return contextMenu(nullptr); };
    signal_popup_menu().connect(fromKeyboard);
    // Switches this row does not have are still null here.
    for (Gtk::Button* button : {hide_, mute_, solo_, lock_, options_}) {
      if (button) button->signal_popup_menu().connect(fromKeyboard);
    }
  }
  update(lane, controller);
}

void TrackHeader::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = kWidth;
  natural = kWidth;
}

// GTK may ask for the width by either route, so this must answer the same as the plain request.
void TrackHeader::get_preferred_width_for_height_vfunc(int /*height*/, int& minimum,
                                                       int& natural) const {
  minimum = kWidth;
  natural = kWidth;
}

// Appends to row_, so the order of the constructor's calls is the order on screen. track_ must
// hold a value, as the solo button's name is made from its id.
Gtk::Button* TrackHeader::addSwitch(Flag flag) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->set_relief(Gtk::RELIEF_NONE);
  button->get_style_context()->add_class("track-header-button");
  button->set_valign(Gtk::ALIGN_CENTER);
  button->set_size_request(kSwitchSize, kSwitchSize);
  // A click leaves the keyboard focus where it was.
  button->set_focus_on_click(false);
  if (flag == Flag::solo) {
    soloBox_ = Gtk::make_managed<Gtk::DrawingArea>();
    soloBox_->set_size_request(kSoloSize, kSoloSize);
    soloBox_->set_halign(Gtk::ALIGN_CENTER);
    soloBox_->set_valign(Gtk::ALIGN_CENTER);
    soloBox_->signal_draw().connect(sigc::mem_fun(*this, &TrackHeader::drawSolo));
    button->add(*soloBox_);
    button->set_name("solo-" + track_->id);
  } else {
    // The icon starts without a name; the pointer kept below lets updateSwitches() set it. Solo
    // took the other branch, so what is neither hidden nor muted here is locked.
    auto* icon = Gtk::make_managed<MaterialIcon>("", kSwitchIconSize);
    button->add(*icon);
    (flag == Flag::hidden ? hideIcon_ : flag == Flag::muted ? muteIcon_ : lockIcon_) = icon;
  }
  button->signal_clicked().connect([this, flag] { toggle(flag); });
  row_.pack_start(*button, Gtk::PACK_SHRINK);
  return button;
}

// The check for an unchanged row does not look at the height, so it counts on the lane keeping its
// height for as long as the row is reused.
void TrackHeader::update(const TimelineLane& lane, TimelineController* controller) {
  const std::optional<Track>& track = lane.isMain ? lane.mainTrack : lane.track;
  // Most commits leave a lane's row as it was: nothing to set or redraw.
  if (shown_ && controller == controller_ && track == track_ && lane.locked == shownLocked_ &&
      lane.label == shownLabel_ && lane.icon == icon_.name()) {
    return;
  }
  shown_ = true;
  shownLocked_ = lane.locked;
  controller_ = controller;
  track_ = track;
  set_size_request(kWidth, int(lane.height));
  if (icon_.name() != lane.icon) icon_.setName(std::string(lane.icon));
  // shownLabel_ starts empty, as label_ does, so the first call sets the text unless the lane's
  // label is empty too.
  if (shownLabel_ != lane.label) {
    shownLabel_ = lane.label;
    label_.set_text(lane.label);
    get_accessible()->set_name(lane.label);
  }
  label_.set_opacity(lane.locked ? 0.6 : 1);
  updateSwitches();
}

// Icons show the present state while the texts name what a click would do: a muted track gets
// "volume_off" with the unmute text.
void TrackHeader::updateSwitches() {
  if (!track_) return;
  const auto& texts = currentTexts();
  const Track& t = *track_;
  if (hide_) {
    hideIcon_->setName(t.hidden ? "visibility_off" : "visibility");
    nameIconButton(*hide_, t.hidden ? texts.showTrack() : texts.hideTrack());
  }
  if (mute_) {
    muteIcon_->setName(t.muted ? "volume_off" : "volume_up");
    nameIconButton(*mute_, t.muted ? texts.unmuteTrack() : texts.muteTrack());
  }
  if (lock_) {
    lockIcon_->setName(t.locked ? "lock" : "lock_open");
    nameIconButton(*lock_, t.locked ? texts.unlockTrack() : texts.lockTrack());
  }
  if (solo_) {
    nameIconButton(*solo_, t.solo ? texts.unsoloTrack() : texts.soloTrackHint());
    // drawSolo() reads the state from track_ as it paints, so a redraw is all the box needs.
    soloBox_->queue_draw();
  }
}

bool TrackHeader::drawSolo(const Cairo::RefPtr<Cairo::Context>& cr) {
  const bool on = track_ && track_->solo;
  const Rgba box = on ? kSoloAmber : kTileBase.withOpacity(0.6);
  const Rgba letter = on ? rgbHex(0x000000) : kWhite;
  cr->set_source_rgba(box.r, box.g, box.b, box.a);
  cr->rectangle(0, 0, kSoloSize, kSoloSize);
  cr->fill();
  auto layout = styledLayout(*soloBox_, "S", 10, 700);
  int w = 0;
  int h = 0;
  layout->get_pixel_size(w, h);
  cr->set_source_rgba(letter.r, letter.g, letter.b, letter.a);
  // Dividing by 2.0 keeps half pixels: a letter 7 pixels wide in the 18 pixel box starts at 5.5.
  cr->move_to((kSoloSize - w) / 2.0, (kSoloSize - h) / 2.0);
  layout->show_in_cairo_context(cr);
  return true;
}

void TrackHeader::toggle(Flag flag) {
  if (!controller_ || !track_) return;
  // The change goes into a copy. Were track_ itself flipped, the next update() would find it equal
  // to the lane's track and return before refreshing the icon.
  Track t = *track_;
  switch (flag) {
    case Flag::hidden:
      t.hidden = !t.hidden;
      break;
    case Flag::muted:
      t.muted = !t.muted;
      break;
    case Flag::solo:
      t.solo = !t.solo;
      break;
    case Flag::locked:
      t.locked = !t.locked;
      break;
  }
  // The guarded call uses only locals, so it reads nothing from the row while the edit is running.
  TimelineController* controller = controller_;
  runGuarded([&] { updateTrack(*controller, t); });
}

// Does nothing on the main lane, on a row without a track or for an unknown value. The answer is
// null for everything but "rename".
TextInputDialog* TrackHeader::menuAction(std::string_view value) {
  if (!controller_ || !canMenu()) return nullptr;
  TimelineController& controller = *controller_;
  const std::string id = track_->id;
  if (value == "up" || value == "down") {
    const auto index = trackIndex(controller, id);
    if (!index) return nullptr;
    // Up means a higher index in the list: from 2, "up" asks for 3 and "down" for 1.
    moveTrack(controller, id, *index + (value == "up" ? 1 : -1));
  } else if (value == "delete") {
    deleteTrack(controller, id);
  } else if (value == "rename") {
    TextInputOptions options;
    options.initialText = track_->name;
    // The answer finds the track again by id: the row may be gone by then,
    // and the track's other fields may have changed meanwhile.
    return showTextInputDialog(
        *this, currentTexts().trackName(),
        [&controller, id](std::optional<std::string> name) {
          if (!name) return;
          for (const Track& t : controller.composition().tracks) {
            if (t.id != id) continue;
            Track renamed = t;
            renamed.name = *name;
            updateTrack(controller, renamed);
            // Leaves the loop at once, since the edit may have changed the list being walked.
            return;
          }
        },
        options);
  }
  return nullptr;
}

bool TrackHeader::contextMenu(const GdkEvent* event) {
  if (!canMenu() || !controller_) return false;
  openMenu(true, event);
  // True tells GTK the event is handled; the false above lets it travel on to the parent widgets.
  return true;
}

void TrackHeader::openMenu(bool full, const GdkEvent* event) {
  if (!track_) return;
  const auto& texts = currentTexts();
  const Track& t = *track_;
  // Each pair holds the value later passed to choose() and the text shown. An empty value stands
  // for a separator.
  std::vector<std::pair<std::string, std::string>> items = {
      {"rename", texts.rename()}, {"up", texts.moveTrackUp()}, {"down", texts.moveTrackDown()}};
  if (full) {
    items.emplace_back("", "");
    // The same kinds as for the switches in the constructor. The main lane has no menu, so the
    // kind alone decides here.
    if (t.kind != TrackKind::audio) {
      items.emplace_back("hide", t.hidden ? texts.showTrack() : texts.hideTrack());
    }
    if (t.kind == TrackKind::audio || t.kind == TrackKind::video) {
      items.emplace_back("mute", t.muted ? texts.unmuteTrack() : texts.muteTrack());
    }
    items.emplace_back("lock", t.locked ? texts.unlockTrack() : texts.lockTrack());
    items.emplace_back("", "");
  }
  items.emplace_back("delete", texts.deleteTrack());
  // One menu per row, filled again on each opening: its texts follow the
  // track's state.
  if (!menu_) {
    menu_ = Gtk::make_managed<Gtk::Menu>();
    menu_->attach_to_widget(*this);
  }
  // get_children() returns a list of its own, so removing items inside the loop does not disturb
  // it.
  for (Gtk::Widget* child : menu_->get_children()) menu_->remove(*child);  // managed: destroyed
  for (const auto& entry : items) {
    const std::string& value = entry.first;
    const std::string& text = entry.second;
    if (value.empty()) {
      menu_->append(*Gtk::make_managed<Gtk::SeparatorMenuItem>());
      continue;
    }
    auto* item = Gtk::make_managed<Gtk::MenuItem>(text);
    item->set_name(value);
    // The choice runs once the menu has closed: deleting the track rebuilds
    // the column, this row and its menu with it. The idle call goes with
    // the row.
    item->signal_activate().connect([this, value = value] {
      Glib::signal_idle().connect_once(
          sigc::bind(sigc::mem_fun(*this, &TrackHeader::choose), value));
    });
    menu_->append(*item);
  }
  menu_->show_all();
  // A click opens the menu at the pointer. The options button gets it below, right edges aligned,
  // and the keyboard gets it below the row's left edge.
  if (event) {
    menu_->popup_at_pointer(event);
  } else if (!full && options_) {
    menu_->popup_at_widget(options_, Gdk::GRAVITY_SOUTH_EAST, Gdk::GRAVITY_NORTH_EAST, nullptr);
  } else {
    menu_->popup_at_widget(this, Gdk::GRAVITY_SOUTH_WEST, Gdk::GRAVITY_NORTH_WEST, nullptr);
  }
}

// toggle() guards its own edit but menuAction() does not, so the whole choice runs inside
// runGuarded().
void TrackHeader::choose(const std::string& value) {
  runGuarded([&] {
    if (value == "hide") {
      toggle(Flag::hidden);
    } else if (value == "mute") {
      toggle(Flag::muted);
    } else if (value == "lock") {
      toggle(Flag::locked);
    } else {
      (void)menuAction(value);
    }
  });
}

}  // namespace tandrel
