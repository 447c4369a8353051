/*
 * Drives the two scheduling dialogs through their own controls and reads back what reached the
 * database. The fixture supplies the window, the container, a Jakarta time zone and a present day
 * of 10 January 2027, on which the proposed dates and allowed ranges rest. Each dialog reports its
 * result through a callback after the write, so a test waits for that value before it reads the
 * rows.
 */
#include "account/ui/schedule_pickers.h"
#include "account/ui/schedule_post_dialog.h"
#include "controls/ui/labeled_dropdown.h"
#include "l10n/date_format.h"
#include "schedule_ui_fixture.h"

namespace tandrel {
namespace {

using namespace std::chrono;
using testing::utcInstant;

class ScheduleDialogsTest : public testing::ScheduleUi {
 protected:
  // Listens just long enough to take the first list the stream gives. If none arrives the
  // expectation fails and an empty list is returned, so callers check the size before they index.
  std::vector<ScheduleEntry> entries() {
    std::vector<ScheduleEntry> out;
    auto stream = schedules().watchAllWithReels();
    std::optional<std::vector<ScheduleEntry>> got;
    auto sub =
        stream->listen([&](const Result<std::vector<ScheduleEntry>>& r) { got = r.value(); });
    EXPECT_TRUE(testing::waitUntil([&] { return got.has_value(); }));
    return got.value_or(out);
  }
};

TEST_F(ScheduleDialogsTest, PostDialogProposesTomorrowAt19AndStoresWhatWasChosen) {
  const auto reel = addReel("r1", "Launch");
  std::optional<bool> written;
  auto* dialog = showSchedulePostDialog(context(), container(), reel, std::nullopt,
                                        [&](bool ok) { written = ok; });
  // 10 January: the 11th at 19:00, TikTok, 15 minutes before.
  EXPECT_EQ(dialog->day(), 2027y / January / 11d);
  EXPECT_EQ(dialog->time(), (TimeOfDay{19, 0}));
  EXPECT_EQ(dialog->platform(), SchedulePlatform::tiktok);
  EXPECT_EQ(dialog->remindBeforeMinutes(), 15);
  EXPECT_EQ(dialog->dayButton().get_label(), "1/11/2027");
  EXPECT_EQ(dialog->zoneLabel().get_text(), "Asia/Jakarta");
  window_.screenshot("schedule_post_dialog");

  // The calendar allows yesterday up to 730 days ahead.
  EXPECT_FALSE(dialog->dayButton().pick(2027y / January / 8d));
  EXPECT_FALSE(dialog->dayButton().pick(2029y / January / 10d));
  EXPECT_EQ(dialog->day(), 2027y / January / 11d);
  // Goes through the calendar itself, as a click would. The limits must hold on this path too, and
  // a refused day leaves the chosen one in place.
  dialog->dayButton().calendar().select_day(5);  // 5 January: out of range
  EXPECT_EQ(dialog->day(), 2027y / January / 11d);
  dialog->dayButton().calendar().select_day(9);
  EXPECT_EQ(dialog->day(), 2027y / January / 9d);
  EXPECT_TRUE(dialog->dayButton().pick(2027y / January / 20d));

  dialog->timeButton().hourField().set_value(7);
  dialog->timeButton().minuteField().set_value(45);
  EXPECT_EQ(dialog->time(), (TimeOfDay{7, 45}));
  dialog->platformField().combo().set_active(2);
  dialog->remindField().combo().set_active(0);  // "Only on time"
  EXPECT_EQ(dialog->remindBeforeMinutes(), 0);
  // A note of spaces only is stored as an empty one, as checked below.
  dialog->noteField().set_text("   ");
  dialog->accept();
  ASSERT_TRUE(testing::waitUntil([&] { return written.has_value(); }));
  EXPECT_TRUE(*written);
  const auto all = entries();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].schedule.reelId, "r1");
  EXPECT_EQ(all[0].schedule.platform, "youtube");
  // 07:45 in Jakarta is 00:45 UTC on the same day.
  EXPECT_EQ(all[0].schedule.scheduledAt.seconds(), utcInstant("2027-01-20T00:45:00Z").seconds());
  EXPECT_EQ(all[0].schedule.remindBeforeMinutes, 0);
  EXPECT_EQ(all[0].schedule.note, "");

  // Given a day (a reel dropped on the 14th): that day at 19:00; cancel
  // writes nothing.
  written.reset();
  dialog = showSchedulePostDialog(context(), container(), reel, 2027y / January / 14d,
                                  [&](bool ok) { written = ok; });
  EXPECT_EQ(dialog->day(), 2027y / January / 14d);
  EXPECT_EQ(dialog->time(), (TimeOfDay{19, 0}));
  dialog->noteField().set_text("  first post  ");
  // Dismissing still calls back, with false, so the caller learns that the dialog is over. The
  // typed note is dropped and the row count stays at one.
  dialog->dismiss();
  ASSERT_TRUE(testing::waitUntil([&] { return written.has_value(); }));
  EXPECT_FALSE(*written);
  EXPECT_EQ(entries().size(), 1u);
}

TEST_F(ScheduleDialogsTest, DailySchedulingFollowsTheListOrderFromTheStartDay) {
  const std::vector<ReelRow> reels{addReel("a", "A"), addReel("b", "B"), addReel("c", "C")};
  std::optional<int> written;
  auto* dialog =
      showDailyScheduleDialog(context(), container(), reels, [&](int count) { written = count; });
  // With nothing ticked there is nothing to write, so the button is disabled.
  EXPECT_EQ(dialog->confirmButton().get_label(), "Schedule 0");
  EXPECT_FALSE(dialog->confirmButton().get_sensitive());
  // Ticked out of order on purpose: the days must follow the list, giving a, b, c and not c, a, b.
  for (std::size_t i : {2u, 0u, 1u}) dialog->tick(i).set_active(true);
  EXPECT_EQ(dialog->confirmButton().get_label(), "Schedule 3");
  EXPECT_TRUE(dialog->confirmButton().get_sensitive());
  EXPECT_EQ(dialog->startButton().get_label(), "Start 1/11/2027");
  // Built with the same helpers as the dialog, so the check holds whichever clock the locale
  // prefers.
  EXPECT_EQ(dialog->timeButton().get_label(),
            "At " + formatTimeOfDay({19, 0}, use24HourClock("en_US"), "en_US"));
  // A year ahead at most.
  EXPECT_FALSE(dialog->startButton().pick(2028y / January / 11d));
  EXPECT_TRUE(dialog->startButton().pick(2027y / January / 30d));
  window_.screenshot("daily_schedule_dialog");
  dialog->confirmButton().clicked();
  ASSERT_TRUE(testing::waitUntil([&] { return written.has_value(); }));
  EXPECT_EQ(*written, 3);
  std::vector<std::pair<std::string, int64_t>> rows;
  for (const auto& entry : entries()) {
    rows.emplace_back(entry.schedule.reelId, entry.schedule.scheduledAt.seconds());
  }
  // One reel a day at 19:00 local, which is 12:00 UTC, running over the end of January.
  EXPECT_EQ(rows, (std::vector<std::pair<std::string, int64_t>>{
                      {"a", utcInstant("2027-01-30T12:00:00Z").seconds()},
                      {"b", utcInstant("2027-01-31T12:00:00Z").seconds()},
                      {"c", utcInstant("2027-02-01T12:00:00Z").seconds()},
                  }));
  EXPECT_TRUE(testing::waitUntil([&] { return message() == "3 reels scheduled daily"; }));
}

}  // namespace
}  // namespace tandrel
