/*
 * Drives the posting schedule's screen and the card of today's uploads as a user would, by drops,
 * keys and clicks, over a real database. Tests write schedules through the fixture and then wait
 * for the widgets to follow, since data reaches them asynchronously. Results are read back both
 * from the widgets and from the stored rows. Expected days and times are local ones, seven hours
 * ahead of the UTC instants that the tests store.
 */
#include "account/ui/schedule_screen.h"

#include <gdk/gdkkeysyms.h>

#include "account/ui/schedule_calendar_views.h"
#include "account/ui/schedule_post_dialog.h"
#include "account/ui/today_uploads_card.h"
#include "account/ui/upload_kit_dialog.h"
#include "controls/ui/async_value_view.h"
#include "schedule_ui_fixture.h"

namespace tandrel {
namespace {

using namespace std::chrono;
using testing::shownDialog;
using testing::shownDialogCount;
using testing::utcInstant;

class ScheduleScreenTest : public testing::ScheduleUi {
 protected:
  // The screen has no view until its first data arrives, so this returns only once there is one or
  // the wait has failed. The window owns the widget; screen_ merely points to it.
  ScheduleScreen& showScreen() {
    screen_ = Gtk::make_managed<ScheduleScreen>(container());
    show(*screen_);
    EXPECT_TRUE(testing::waitUntil([&] { return screen_->shownView() != nullptr; }));
    return *screen_;
  }
  // Valid only while the month view is shown. The grid is looked up on each call, so no pointer
  // outlives a change of view.
  MonthGrid& month() {
    auto* grid = dynamic_cast<MonthGrid*>(screen_->shownView());
    EXPECT_NE(grid, nullptr);
    return *grid;
  }
  // Waits until the month grid shows the schedule on that day: its chip
  // list and the chip's index.
  std::pair<ScheduleChipList*, std::size_t> chipOn(CalendarDate day,
                                                   const std::string& scheduleId) {
    // Each round looks up the grid, the cell and its chips anew, because an emission may rebuild a
    // cell. On a timeout the list stays null, which callers test before they use the index.
    std::pair<ScheduleChipList*, std::size_t> found{nullptr, 0};
    testing::waitUntil([&] {
      auto* grid = dynamic_cast<MonthGrid*>(screen_->shownView());
      auto* cell = grid ? grid->cellOf(day) : nullptr;
      auto* chips = cell ? cell->chips() : nullptr;
      if (!chips) return false;
      for (std::size_t i = 0; i < chips->size(); ++i) {
        if (chips->entry(i).schedule.id == scheduleId) found = {chips, i};
      }
      return found.first != nullptr;
    });
    return found;
  }
  ScheduleScreen* screen_ = nullptr;
};

TEST_F(ScheduleScreenTest, MonthGridPlacesChipsOnLocalDaysAndMovesByMonths) {
  addReel("r1", "Launch");
  // 01:00 local on the 6th is still the 5th in UTC.
  const auto late = schedule("r1", utcInstant("2027-01-05T16:30:00Z"), "tiktok", "done");
  const auto early = schedule("r1", utcInstant("2027-01-05T18:00:00Z"), "youtube");
  auto& screen = showScreen();
  EXPECT_EQ(screen.periodTitle().get_text(), "January 2027");
  const auto [lateChips, lateIndex] = chipOn(2027y / January / 5d, late.id);
  ASSERT_NE(lateChips, nullptr);
  EXPECT_EQ(lateChips->text(lateIndex), "23:30 Launch");
  EXPECT_TRUE(lateChips->struckThrough(lateIndex));
  EXPECT_FALSE(lateChips->active(lateIndex));
  ASSERT_NE(chipOn(2027y / January / 6d, early.id).first, nullptr);
  // Six weeks of seven days, so the January page runs on into February, whose days are muted.
  EXPECT_EQ(month().cells().size(), 42u);
  EXPECT_EQ(month().cellOf(2027y / January / 10d)->numberStyle(), DayNumberStyle::kToday);
  EXPECT_EQ(month().cellOf(2027y / February / 1d)->numberStyle(), DayNumberStyle::kMuted);
  window_.screenshot("schedule_screen_month");

  // Another emission rebuilds only the cells whose entries changed.
  const int built = month().cellsBuilt();
  schedules().setStatus(early.id, "due").get();
  ASSERT_TRUE(testing::waitUntil([&] {
    const auto [chips, index] = chipOn(2027y / January / 6d, early.id);
    return chips && chips->entry(index).schedule.status == "due";
  }));
  EXPECT_EQ(month().cellsBuilt(), built + 1);

  // Starts from 10 January; one month on is the first of February, not the 10th. The week view
  // then keeps that anchor and shows the week containing it.
  screen.goToToday();
  screen.movePeriod(1);
  EXPECT_EQ(screen.anchor(), 2027y / February / 1d);
  EXPECT_EQ(screen.periodTitle().get_text(), "February 2027");
  EXPECT_TRUE(screen.periodControls().get_visible());
  screen.setView(ScheduleView::week);
  EXPECT_TRUE(dynamic_cast<WeekColumns*>(screen.shownView()));
  EXPECT_EQ(screen.periodTitle().get_text(), "Feb 1 – Feb 7, 2027");
  screen.setView(ScheduleView::list);
  EXPECT_FALSE(screen.periodControls().get_visible());
  auto* list = dynamic_cast<ScheduleListView*>(screen.shownView());
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(list->empty());
  // With each platform switched off no schedule passes the filter. The view is fetched again
  // afterwards, as the earlier pointer need not survive the change.
  for (auto platform : schedulePlatforms()) screen.platformChip(platform).set_active(false);
  list = dynamic_cast<ScheduleListView*>(screen.shownView());
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->empty());
}

TEST_F(ScheduleScreenTest, DroppingAChipMovesItAndDroppingAReelOpensTheDialogOnThatDay) {
  addReel("r1", "Launch");
  // 19:15 local on the 5th. The drop should change the day and keep the time of day, so 12:15 UTC
  // is expected again on the 14th.
  const auto done = schedule("r1", utcInstant("2027-01-05T12:15:00Z"), "tiktok", "done");
  auto& screen = showScreen();
  ASSERT_NE(chipOn(2027y / January / 5d, done.id).first, nullptr);
  month()
      .cellOf(2027y / January / 14d)
      ->drop(calendarDragData({CalendarDragItem::Kind::schedule, done.id}));
  // A move also plans the upload anew: the done schedule returns to "scheduled".
  ASSERT_TRUE(testing::waitUntil([&] { return stored(done.id).status == "scheduled"; }));
  EXPECT_EQ(stored(done.id).scheduledAt.seconds(), utcInstant("2027-01-14T12:15:00Z").seconds());
  EXPECT_NE(chipOn(2027y / January / 14d, done.id).first, nullptr);

  // The reel panel fills separately from the calendar, so its row is awaited before the reel is
  // dropped.
  ASSERT_TRUE(testing::waitUntil([&] { return screen.reelPanel().rows().size() == 1u; }));
  month()
      .cellOf(2027y / January / 14d)
      ->drop(calendarDragData({CalendarDragItem::Kind::reel, "r1"}));
  auto* dialog = shownDialog<ScheduleReelDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->day(), 2027y / January / 14d);
  // The day comes from the cell, but a drop on a month cell carries no time, so the dialog starts
  // at 19:00.
  EXPECT_EQ(dialog->time(), (TimeOfDay{19, 0}));
  dialog->dismiss();
}

TEST_F(ScheduleScreenTest, ChipsOpenFromTheKeyboardAndScrollWhenTheDayIsFull) {
  addReel("r1", "Launch");
  std::vector<ScheduleRow> rows;
  // 01:00 to 06:00 UTC is 08:00 to 13:00 local, so all six fall on the 12th.
  for (int hour = 1; hour <= 6; ++hour) {
    rows.push_back(schedule(
        "r1", DateTime{utcInstant("2027-01-12T00:00:00Z").sinceEpoch + hours(hour), true}));
  }
  showScreen();
  const auto [chips, first] = chipOn(2027y / January / 12d, rows[0].id);
  ASSERT_NE(chips, nullptr);
  ASSERT_EQ(chips->size(), 6u);
  // Heights mean nothing until GTK has laid the list out.
  ASSERT_TRUE(testing::waitUntilPlaced(*chips));
  // Six chips do not fit a day of a 760 px window: the list scrolls itself.
  EXPECT_LT(chips->get_allocated_height(), 6 * ScheduleChipList::kChipHeight);
  // Far beyond the end on purpose: the scroll must stop where the last chip, index 5, meets the
  // bottom edge.
  chips->scrollTo(1000);
  EXPECT_GT(chips->scrollOffset(), 0);
  EXPECT_EQ(chips->chipAt(chips->get_allocated_height() - 1), 5u);

  // Focus entering the list lands on the first chip, and the list must scroll back to show it.
  ASSERT_TRUE(chips->child_focus(Gtk::DIR_TAB_FORWARD));
  EXPECT_EQ(chips->focusedChip(), 0u);
  EXPECT_EQ(chips->scrollOffset(), 0);
  testing::tapKey(window_.window(), GDK_KEY_Down);
  EXPECT_EQ(chips->focusedChip(), 1u);
  testing::tapKey(window_.window(), GDK_KEY_Return);
  ASSERT_TRUE(testing::waitUntil([] { return shownDialog<UploadKitDialog>() != nullptr; }));
  EXPECT_EQ(shownDialog<UploadKitDialog>()->data().entry.schedule.id, rows[1].id);
}

TEST_F(ScheduleScreenTest, MissedSchedulesAreListedOnceAndMarkedDue) {
  addReel("r1", "One");
  addReel("r2", "Two");
  // At the fixed 03:00 UTC these two are 60 and 40 minutes late, both beyond the limit of 30, and
  // both statuses count.
  const auto a = schedule("r1", utcInstant("2027-01-10T02:00:00Z"));
  const auto b = schedule("r2", utcInstant("2027-01-10T02:20:00Z"), "instagram", "reminded");
  schedule("r2", utcInstant("2027-01-10T02:31:00Z"));  // 29 minutes late: not missed
  showScreen();
  ASSERT_TRUE(testing::waitUntil([&] { return screen_->missedDialog() != nullptr; }));
  auto* dialog = screen_->missedDialog();
  int rows = 0;
  // The dialog has other buttons too, so its rows are told apart by widget name.
  for (auto* button : testing::findWidgets<Gtk::Button>(*dialog)) {
    if (button->get_name() == "missed-row") ++rows;
  }
  EXPECT_EQ(rows, 2);
  window_.screenshot("missed_schedules");
  dialog->accept();
  ASSERT_TRUE(testing::waitUntil(
      [&] { return stored(a.id).status == "due" && stored(b.id).status == "due"; }));
  // Marking rows due changes the data the screen watches. This lets those emissions arrive, to
  // show that they open no second dialog.
  testing::settle();
  EXPECT_EQ(screen_->missedDialog(), nullptr);
  EXPECT_EQ(shownDialogCount<SharedDialog>(), 0);
  EXPECT_TRUE(screen_->missedChecked());
}

TEST_F(ScheduleScreenTest, APendingRequestOpensItsUploadKitOnce) {
  addReel("r1", "Launch");
  const auto row = schedule("r1", utcInstant("2027-01-12T12:00:00Z"));
  auto requests = container().read(pendingRouteProvider);
  // Set before the screen exists, so no listener hears the change: the screen must look for a
  // waiting request when it starts.
  requests->set(row.id);
  showScreen();
  ASSERT_TRUE(testing::waitUntil([] { return shownDialog<UploadKitDialog>() != nullptr; }));
  EXPECT_EQ(shownDialog<UploadKitDialog>()->data().entry.schedule.id, row.id);
  // Taking a request clears it; otherwise a later screen would open the same kit again.
  EXPECT_EQ(requests->state(), std::nullopt);
  testing::settle();
  EXPECT_EQ(shownDialogCount<UploadKitDialog>(), 1);
  shownDialog<UploadKitDialog>()->hide();

  // While the screen is shown: the listener takes it. The tray's empty
  // request opens nothing.
  requests->set(std::string());
  // Checked without waiting, since the listener has already run when set() returns.
  EXPECT_EQ(requests->state(), std::nullopt);
  requests->set(row.id);
  ASSERT_TRUE(testing::waitUntil([] { return shownDialog<UploadKitDialog>() != nullptr; }));
  shownDialog<UploadKitDialog>()->hide();
  testing::settle();

  // Leaving and coming back opens none.
  Gtk::Widget* old = window_.window().get_child();
  window_.window().remove();
  // remove() only detaches the old host with the screen inside it. Deleting it leaves the new
  // screen as the only one that could react.
  delete old;
  showScreen();
  testing::settle();
  // An absence cannot be awaited, so a dialog that comes late gets some more time to appear.
  testing::pumpFor(100);
  EXPECT_EQ(shownDialogCount<UploadKitDialog>(), 0);
}

TEST_F(ScheduleScreenTest, WithoutReelsDailySchedulingIsOff) {
  auto& screen = showScreen();
  testing::settle();
  EXPECT_FALSE(screen.dailyScheduleButton().get_sensitive());
  EXPECT_TRUE(screen.reelPanel().rows().empty());
  addReel("r1", "Launch");
  // The button follows the stored reels: adding one enables it without a new screen.
  ASSERT_TRUE(testing::waitUntil([&] { return screen.dailyScheduleButton().get_sensitive(); }));
  screen.dailyScheduleButton().clicked();
  auto* daily = shownDialog<DailyScheduleDialog>();
  ASSERT_NE(daily, nullptr);
  daily->dismiss();
  testing::settle();

  // Without a drag: Enter on the reel's row opens the schedule dialog.
  ASSERT_EQ(screen.reelPanel().rows().size(), 1u);
  auto* row = screen.reelPanel().rows()[0];
  ASSERT_TRUE(testing::waitUntilPlaced(*row));
  row->grab_focus();
  testing::tapKey(window_.window(), GDK_KEY_Return);
  auto* dialog = shownDialog<ScheduleReelDialog>();
  ASSERT_NE(dialog, nullptr);
  // No cell gives a day here, so the dialog proposes tomorrow, the day after the fixed 10 January.
  EXPECT_EQ(dialog->day(), 2027y / January / 11d);
  dialog->dismiss();
}

TEST_F(ScheduleScreenTest, TodaysUploadsCardListsFourAndCountsAll) {
  auto* card = Gtk::make_managed<TodayUploadsCard>(container());
  show(*card);
  testing::settle();
  EXPECT_FALSE(card->get_visible());

  addReel("r1", "Launch");
  schedule("r1", utcInstant("2027-01-09T12:00:00Z"), "tiktok", "due");  // yesterday
  // 11:00 to 15:00 local, all later than the fixed 10:00, so none of today's five is late.
  for (int hour : {4, 5, 6, 7, 8}) {
    schedule("r1", DateTime{utcInstant("2027-01-10T00:00:00Z").sinceEpoch + hours(hour), true});
  }
  schedule("r1", utcInstant("2027-01-08T12:00:00Z"), "youtube", "done");
  ASSERT_TRUE(testing::waitUntil([&] { return card->get_visible(); }));
  // The card is visible from its first schedule on, so the test waits for the full figure before
  // it checks the rest. The figures overlap: 6, 1 and 1 add up to 8, but only seven schedules
  // exist.
  ASSERT_TRUE(testing::waitUntil([&] { return card->thisWeekFigure().get_text() == "6"; }));
  EXPECT_EQ(card->shownRows().size(), 4u);
  EXPECT_EQ(card->uploadedFigure().get_text(), "1");
  EXPECT_EQ(card->missedFigure().get_text(), "1");
  window_.screenshot("today_uploads_card");
  card->shownRows()[0]->clicked();
  ASSERT_TRUE(testing::waitUntil([] { return shownDialog<UploadKitDialog>() != nullptr; }));
  // Only yesterday's schedule is due, so the first row shows that the oldest open one leads the
  // list.
  EXPECT_EQ(shownDialog<UploadKitDialog>()->data().entry.schedule.status, "due");
  shownDialog<UploadKitDialog>()->hide();

  card->calendarButton().clicked();
  // The button posts an empty request, which asks for the calendar without a kit. No screen is
  // shown here to take it, so it is still there to read.
  EXPECT_EQ(container().read(pendingRouteProvider)->state(), std::string());
}

}  // namespace
}  // namespace tandrel
