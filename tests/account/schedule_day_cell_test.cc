/*
 * Tests one day of the calendar grid: how its number is styled, and how a drop is handed to a
 * callback with the day it landed on. The style rule is a plain function checked on its own; the
 * widget is then shown in a real window.
 */
#include "account/ui/schedule_day_cell.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "ui_harness.h"

namespace tandrel {
namespace {

using namespace std::chrono;

TEST(ScheduleDayCellTest, NumberStyleMarksTodayEvenOutsideTheMonth) {
  const year_month_day today{2026y, December, 16d};
  struct Case {
    year_month_day day;
    bool outsideMonth;
    DayNumberStyle expected;
  };
  // Today wins over being outside the month. The last case has today's day and month but another
  // year, so the whole date must be compared.
  const std::vector<Case> cases{
      {today, false, DayNumberStyle::kToday},
      {today, true, DayNumberStyle::kToday},
      {{2026y, December, 15d}, false, DayNumberStyle::kNormal},
      {{2026y, November, 30d}, true, DayNumberStyle::kMuted},
      {{2025y, December, 16d}, false, DayNumberStyle::kNormal},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dayNumberStyle(c.day, today, c.outsideMonth), c.expected)
        << int(c.day.year()) << "-" << unsigned(c.day.month()) << "-" << unsigned(c.day.day());
  }
}

TEST(ScheduleDayCellTest, ShowsItsEntriesAndHandsDropsOverWithItsDay) {
  // Needed before any widget is created.
  testing::ensureThemedGtk();
  const year_month_day day{2026y, January, 2d};
  std::vector<std::pair<std::string, year_month_day>> drops;
  // Managed, so the container it is placed in deletes it. The cell's own day is also passed last
  // as today's date, hence kToday below.
  auto* cell = Gtk::manage(new ScheduleDayCell(
      day, {Gtk::manage(new Gtk::Label("Reel 1")), Gtk::manage(new Gtk::Label("Reel 2"))},
      [&](const std::string& data, year_month_day at) { drops.emplace_back(data, at); }, true,
      day));
  testing::TestWindow window(160, 140);
  window.show(*cell);
  EXPECT_EQ(cell->numberLabel().get_text(), "2");
  EXPECT_EQ(cell->numberStyle(), DayNumberStyle::kToday);
  std::vector<std::string> texts;
  for (auto* label : testing::findWidgets<Gtk::Label>(*cell)) texts.push_back(label->get_text());
  EXPECT_EQ(texts, (std::vector<std::string>{"2", "Reel 1", "Reel 2"}));
  window.screenshot("schedule_day_cell_today");

  // Called directly, without a pointer drag. The text is passed on unparsed.
  cell->drop("reel:42");
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0].first, "reel:42");
  EXPECT_EQ(drops[0].second, day);
}

}  // namespace
}  // namespace tandrel
