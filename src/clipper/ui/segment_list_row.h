#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubutton.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "l10n/app_localizations.h"
#include "timeline/reel_check.h"
#include "timeline/reel_segment.h"

namespace tandrel {

class TimecodeField;

// What one row shows.
struct SegmentRowProps {
  // The place in the main-sequence order.
  std::size_t index = 0;
  ReelSegment segment;
  // A clip's number among the clips; none for a hook.
  std::optional<int> clipNumber;
  // With more than one analysed source.
  std::optional<std::string> sourceLabel;
  bool selected = false;
  std::vector<ReelIssue> issues;
  bool operator==(const SegmentRowProps&) const = default;
};

// What the rows do, shared by every row of a list.
struct SegmentRowActions {
  std::function<void(const std::string& segmentId)> onTap;
  std::function<void(const ReelSegment&)> replace;
  std::function<void(const std::string& segmentId)> onPlay;
  std::function<void(const std::string& segmentId)> onSetStart;
  std::function<void(const std::string& segmentId)> onSetEnd;
  std::function<void(const std::string& segmentId)> onDuplicate;
  std::function<void(const std::string& segmentId)> onDelete;
  // Alt+Up and Alt+Down on a focused row: move it one place (the keyboard
  // form of the handle's drag).
  std::function<void(std::size_t from, std::size_t to)> move;
};

// One segment of the reel's list: handle, type button, summary, play and
// menu on the first line; start and end fields with their playhead buttons
// on the second; the segment's findings below. Updated in place by
// update(); the fields keep what the user is typing.
class SegmentListRow : public Gtk::EventBox {
 public:
  SegmentListRow(const AppLocalizations& texts, SegmentRowProps props,
                 std::shared_ptr<const SegmentRowActions> actions);
  ~SegmentListRow() override;

  void update(const SegmentRowProps& props);
  const SegmentRowProps& props() const { return props_; }

  Gtk::EventBox& handle() { return handle_; }
  Gtk::Button& typeButton() { return typeButton_; }
  Gtk::Button& playButton() { return playButton_; }
  Gtk::MenuButton& menuButton() { return menuButton_; }
  Gtk::Menu& menu() { return menu_; }
  TimecodeField& startField() { return *startField_; }
  TimecodeField& endField() { return *endField_; }
  Gtk::Button& setStartButton() { return setStart_; }
  Gtk::Button& setEndButton() { return setEnd_; }
  const Gtk::Label& summary() const { return summary_; }
  std::vector<std::string> issueTexts() const;

 protected:
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_key_press_event(GdkEventKey* event) override;

 private:
  void showType();
  void showSummary();
  void showIssues();
  void showSelected();

  AppLocalizations texts_;
  SegmentRowProps props_;
  std::shared_ptr<const SegmentRowActions> actions_;
  Gtk::Box frame_{Gtk::ORIENTATION_VERTICAL, 6};
  Gtk::Box firstLine_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Box secondLine_{Gtk::ORIENTATION_HORIZONTAL, 4};
  Gtk::Box issues_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::EventBox handle_;
  Gtk::Button typeButton_;
  Gtk::Label typeLabel_;
  Gtk::Label summary_;
  Gtk::Button playButton_;
  Gtk::MenuButton menuButton_;
  Gtk::Menu menu_;
  TimecodeField* startField_;
  TimecodeField* endField_;
  Gtk::Button setStart_;
  Gtk::Button setEnd_;
};

}  // namespace tandrel
