#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>

#include <optional>
#include <string>
#include <string_view>

#include "controls/ui/material_icon.h"
#include "timeline/track.h"

namespace tandrel {

class TextInputDialog;
class TimelineController;
struct TimelineLane;

// The header of one lane in the column beside the lanes: the lane's icon
// and label and, on track lanes, the track's switches (hide, mute, solo,
// lock) and its menu. Which controls a row has follows the lane's kind and
// is fixed for the row's life; icons, tooltips and the label are updated in
// place while the lane keeps its place and height. Every change is its own
// undo step through the controller.
class TrackHeader : public Gtk::EventBox {
 public:
  static constexpr int kWidth = 170;

  TrackHeader(const TimelineLane& lane, TimelineController* controller);
  void update(const TimelineLane& lane, TimelineController* controller);

  // "up", "down", "delete" or "rename" on the row's track.
  // Answers the rename dialog when one opened.
  TextInputDialog* menuAction(std::string_view value);
  // The right-click menu at the event's position (none: at the row, as from
  // the keyboard). False when the row has no menu.
  bool contextMenu(const GdkEvent* event);

  const Gtk::Label& label() const { return label_; }
  // The switches the row has (none where its lane has no such switch).
  Gtk::Button* hideButton() { return hide_; }
  Gtk::Button* muteButton() { return mute_; }
  Gtk::Button* soloButton() { return solo_; }
  Gtk::Button* lockButton() { return lock_; }
  Gtk::Button* optionsButton() { return options_; }
  // The last menu opened (tests).
  Gtk::Menu* openMenu() { return menu_; }

 protected:
  // Always the column's width: a long label is cut, never widening it.
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;

 private:
  enum class Flag { hidden, muted, solo, locked };

  Gtk::Button* addSwitch(Flag flag);
  void toggle(Flag flag);
  void updateSwitches();
  bool drawSolo(const Cairo::RefPtr<Cairo::Context>& cr);
  void openMenu(bool full, const GdkEvent* event);
  void choose(const std::string& value);
  bool canMenu() const { return !isMain_ && track_.has_value(); }

  TimelineController* controller_ = nullptr;
  std::optional<Track> track_;  // none on caption lanes
  // What update() last showed, beside track_; the label's text as bytes
  // (a label's text compares by collation).
  bool shown_ = false;
  bool shownLocked_ = false;
  std::string shownLabel_;
  bool isMain_ = false;
  Gtk::Box row_;
  MaterialIcon icon_;
  Gtk::Label label_;
  Gtk::Button* hide_ = nullptr;
  MaterialIcon* hideIcon_ = nullptr;
  Gtk::Button* mute_ = nullptr;
  MaterialIcon* muteIcon_ = nullptr;
  Gtk::Button* solo_ = nullptr;
  Gtk::DrawingArea* soloBox_ = nullptr;
  Gtk::Button* lock_ = nullptr;
  MaterialIcon* lockIcon_ = nullptr;
  Gtk::Button* options_ = nullptr;
  Gtk::Menu* menu_ = nullptr;
};

}  // namespace tandrel
