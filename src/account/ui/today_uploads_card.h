#pragma once

#include <gtkmm/frame.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "account/schedule_calendar.h"
#include "core/main_loop.h"
#include "core/schedule_repository.h"
#include "core/subscription.h"

namespace Gtk {
class Button;
class Label;
}  // namespace Gtk

namespace tandrel {

class ColorDot;
class Container;

// The posting schedule on the project list: up to four of today's uploads
// (each opens its Upload Kit), a way to the calendar, and this week's,
// uploaded and missed counts. Takes no space while there is no schedule.
// Updates its rows and figures in place.
class TodayUploadsCard : public Gtk::Frame {
 public:
  explicit TodayUploadsCard(tandrel::Container& container);

  const TodayUploadsSummary& summary() const { return summary_; }
  Gtk::Button& calendarButton() { return *calendar_; }
  // The rows shown now, in order.
  std::vector<Gtk::Button*> shownRows() const;
  const Gtk::Label& thisWeekFigure() const { return *figures_[0]; }
  const Gtk::Label& uploadedFigure() const { return *figures_[1]; }
  const Gtk::Label& missedFigure() const { return *figures_[2]; }
  const Gtk::Label& nothingToday() const { return *nothing_; }

 private:
  struct Row {
    Gtk::Button* button = nullptr;
    ColorDot* dot = nullptr;
    Gtk::Label* title = nullptr;
    Gtk::Label* time = nullptr;
    std::string scheduleId;
  };
  void entriesArrived(const std::vector<ScheduleEntry>& entries);

  tandrel::Container& container_;
  TodayUploadsSummary summary_;
  Gtk::Button* calendar_;
  std::array<Row, 4> rows_;
  std::array<Gtk::Label*, 3> figures_{};
  Gtk::Label* nothing_;
  Subscription subscription_;
};

}  // namespace tandrel
