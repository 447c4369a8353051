/*
 * Drives the app's root widget in a test window and checks how navigation, messages, language, the
 * job queue, schedule requests and the offer to reopen a route act together. A test starts the
 * root with start() or startWith(), moves it through root.go(), a provider read from container_ or
 * a click, and then looks up widgets by name. Recorded moves are read from written_. Effects that
 * arrive through the main loop are polled with waitUntil, while those due as soon as the call
 * returns are compared directly.
 */
#include "app/ui/app_root.h"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>

#include <atomic>
#include <thread>

#include "account/ui/upload_kit_dialog.h"
#include "app_root_fixture.h"
#include "core/db/db_session.h"
#include "core/schedule_repository.h"

#include "../core/db_test_support.h"
#include "clipper/ui/clipper_screen.h"
#include "core/db/db_session.h"
#include "core/reel_repository.h"

#include "controls/ui/material_icon.h"
#include "controls/ui/message_bar.h"
#include "core/job_progress.h"
#include "l10n/current_texts.h"
#include "support/ui/pointer_events.h"

namespace tandrel {
namespace {

using testing::AppRootTest;
using testing::findWidgetByName;
using testing::findWidgets;
using testing::hasLabel;
using testing::openConfirmDialogs;
using testing::sampleAsset;
using testing::sampleProject;
using testing::sampleReel;
using testing::selectedRailItems;
using testing::waitForStartup;
using testing::waitUntil;

// Project p1 with the analysed sources a1 and a2 and the empty reel r1.
std::filesystem::path seededDatabase(const std::filesystem::path& folder) {
  // The path is returned rather than the open database, because startWith takes its database as a
  // path.
  const auto path = folder / "test.sqlite";
  auto db = AppDatabase::open(path);
  db->run([](DbSession& s) {
    // The project goes in first, since the sources and the reel below carry its id.
    s.insert(sampleProject("p1"));
    // For "a1" this gives the path /m/a1.mp4 and a length of ten seconds, with no proxy set.
    for (const char* id : {"a1", "a2"}) {
      MediaAsset asset = sampleAsset(id, "p1");
      asset.localPath = std::string("/m/") + id + ".mp4";
      asset.durationMs = 10'000;
      asset.proxyPath.reset();
      s.insert(asset);
    }
    ReelRow reel = sampleReel("r1", "p1");
    reel.title = "Reel r1";
    s.insert(reel);
  });
  return path;
}

// Gives the first clipping screen under root, or null while there is none, so it can be called
// inside a poll. Moving to another route can replace the screen, so callers fetch the pointer
// again after each move instead of keeping the old one.
ClipperScreen* clipperScreenIn(Gtk::Widget& root) {
  auto screens = findWidgets<ClipperScreen>(root);
  return screens.empty() ? nullptr : screens.front();
}

TEST_F(AppRootTest, StartsOnProjectsAndShowsEveryLocationInsideTheShell) {
  // The first case below needs the seeded reel r1 and source a1. Reel r9 is not seeded, which is
  // what brings up the "Reel not found" page.
  auto& root = startWith({.database = seededDatabase(dir_.path())});
  // The shell's widgets are looked up only after the startup gate has reached the app stage.
  waitForStartup([&] { return root.gate().stage() == StartupStage::app; }, "the app stage");
  EXPECT_EQ(root.location(), "/projects");
  EXPECT_NE(findWidgetByName(root, "home-shell"), nullptr);
  EXPECT_EQ(selectedRailItems(root), std::vector<std::string>{"rail/projects"});
  window_.screenshot("home_shell_en");

  // An empty `shows` skips the text check. An empty `selected` is still compared and means that no
  // rail entry is highlighted.
  struct Case {
    std::string location;
    std::string pageName;
    std::string shows;
    std::vector<std::string> selected;
  };
  // The order matters for the record checked at the end: the first case must be the first entry
  // written, and the unmatched location stands last so that /account is the last one written.
  const Case cases[] = {
      // The clipping screen on source a1: its source dropdown is named so.
      {"/projects/p1/reels/r1?asset=a1", "source-a1", "", {"rail/projects"}},
      {"/projects/p1/reels/r9/edit", "editor-not-found", "Reel not found", {"rail/projects"}},
      {"/news/42", "announcement-not-found", "Announcement not found", {"rail/news"}},
      {"/jobs", "jobs-screen", "The queue is empty", {"rail/jobs"}},
      {"/exports", "exports-screen", "Exports", {"rail/exports"}},
      {"/about", "about-page", "About Quorvel", {"rail/about"}},
      {"/account", "account-page", "You're not signed in", {"rail/account"}},
      {"/nowhere?x=1", "route-error-page", "/nowhere?x=1", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    root.go(c.location);
    // The editor's page shows once the reel was looked up.
    Gtk::Widget* page = nullptr;
    // The lambda stores what it finds in `page`, so the checks below use the widget that ended the
    // wait.
    waitUntil([&] { return (page = findWidgetByName(root, c.pageName)) != nullptr; });
    ASSERT_NE(page, nullptr);
    if (!c.shows.empty()) EXPECT_TRUE(hasLabel(*page, c.shows));
    EXPECT_EQ(selectedRailItems(root), c.selected);
  }
  // Every move to a route but a repeat is recorded; the first location and
  // a location no route matches are not.
  root.go("/nowhere?x=1");
  // Eight cases less the unmatched /nowhere?x=1 leave seven entries. Going to that location a
  // second time adds none, and neither does /projects, where the root started.
  EXPECT_EQ(written_.size(), std::size(cases) - 1);
  EXPECT_EQ(written_.front(), "/projects/p1/reels/r1?asset=a1");
  EXPECT_EQ(written_.back(), "/account");
}

TEST_F(AppRootTest, MessagesShowInTheMessageBarOfTheRunningProgram) {
  auto& root = start();
  // One widget lies in the page and the other in the rail, so both parts of the shell must lead to
  // a message bar.
  for (const char* from : {"project-list-screen", "rail/jobs"}) {
    SCOPED_TRACE(from);
    auto* context = findWidgetByName(root, from);
    ASSERT_NE(context, nullptr);
    // The text names its origin, so the second round cannot pass on the message left by the first.
    showMessageSnackBar(*context, std::string("Shown from ") + from, true);
    auto* host = MessageBarHost::nearest(*context);
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(host->shownMessage());
    EXPECT_EQ(host->shownMessage()->text, std::string("Shown from ") + from);
    EXPECT_TRUE(host->bar().get_visible());
  }
  window_.screenshot("home_shell_message");
}

TEST_F(AppRootTest, RailIconsFollowTheSelectionAndFeedbackShowsItsPlaceholder) {
  auto& root = start();
  // Searches the tree again on each call, so the icon is the one in use after a move. The named
  // widget must exist and hold an icon, because neither the null pointer nor the empty list is
  // checked.
  auto iconOf = [&](const std::string& name) {
    return findWidgets<MaterialIcon>(*findWidgetByName(root, name)).front();
  };
  // The selected entry has the filled icon and an unselected one the outlined icon. The start is
  // on Projects, and going to /jobs swaps the two.
  EXPECT_FALSE(iconOf("rail/projects")->outlined());
  EXPECT_TRUE(iconOf("rail/jobs")->outlined());
  // Kept from before the move, so that the comparison after it shows whether the rail entry is
  // still the same widget.
  auto* projectsItem = findWidgetByName(root, "rail/projects");
  root.go("/jobs");
  EXPECT_EQ(findWidgetByName(root, "rail/projects"), projectsItem) << "updated in place";
  EXPECT_TRUE(iconOf("rail/projects")->outlined());
  EXPECT_FALSE(iconOf("rail/jobs")->outlined());

  static_cast<Gtk::Button*>(findWidgetByName(root, "rail/feedback"))->clicked();
  Gtk::Window* feedback = nullptr;
  // Feedback opens as a window of its own, outside the root's widget tree, so it is searched for
  // among the toplevel windows.
  ASSERT_TRUE(waitUntil([&] {
    for (auto* w : testing::toplevelWindows()) {
      if (w->get_name() == "feedback-dialog" && w->get_visible()) feedback = w;
    }
    return feedback != nullptr;
  }));
  EXPECT_FALSE(findWidgets<Gtk::CheckButton>(*feedback).front()->get_active());
  // The feedback entry opens a dialog and is no route, so the location stays where it was.
  EXPECT_EQ(root.location(), "/jobs");
  // Cancelling and then settling lets the dialog's answer be handled before the test ends.
  static_cast<Gtk::Dialog*>(feedback)->response(Gtk::RESPONSE_CANCEL);
  testing::settle();
}

TEST_F(AppRootTest, ArabicSwitchesTextsAndDirectionAndKeepsTheRoute) {
  auto& root = start();
  root.go("/jobs");
  // The language is changed through the stored setting, not on the widgets, so the test covers the
  // way from the setting to the texts. The new texts are waited for below.
  container_->notifier(settingsProvider)->settings().setValue("locale", "ar");
  const auto arabic = AppLocalizations::forLocale("ar");
  ASSERT_TRUE(waitUntil([&] { return hasLabel(root, arabic.queueEmpty()); }));
  EXPECT_EQ(root.location(), "/jobs");
  EXPECT_EQ(root.get_direction(), Gtk::TEXT_DIR_RTL);
  EXPECT_TRUE(hasLabel(*findWidgetByName(root, "rail/jobs"), arabic.queue()));
  // Code that asks for the current texts outside the widget tree must see the new language too.
  EXPECT_EQ(currentTexts().queue(), arabic.queue());
  testing::settle();
  window_.screenshot("home_shell_ar");
  // The selected label keeps one line: the entries below do not move.
  auto newsTop = [&] {
    testing::settle();
    return findWidgetByName(root, "rail/news")->get_allocation().get_y();
  };
  // Taken while the queue entry is selected and compared with the position once Projects is
  // selected. A selected label that wrapped to a second line would push the news entry down and
  // make the two differ.
  const int selectedQueueTop = newsTop();
  root.go("/projects");
  EXPECT_EQ(newsTop(), selectedQueueTop);
  // The wait for "The queue is empty" below needs the jobs page on screen again.
  root.go("/jobs");

  container_->notifier(settingsProvider)->settings().setValue("locale", "en");
  ASSERT_TRUE(waitUntil([&] { return hasLabel(root, "The queue is empty"); }));
  EXPECT_EQ(root.get_direction(), Gtk::TEXT_DIR_LTR);
  EXPECT_EQ(root.location(), "/jobs");
}

TEST_F(AppRootTest, QueueBadgeCountsActiveJobsAndJobsScreenFollowsTheQueue) {
  auto& root = start();
  root.go("/jobs");
  // Held through a shared pointer that the job body copies, so the flag outlives this test's scope
  // if a failed ASSERT returns while jobs still run. It is atomic because the jobs read it while
  // the test sets it.
  auto release = std::make_shared<std::atomic<bool>>(false);
  auto body = [release](JobProgress& progress) {
    // A job ends when it is released or cancelled and looks for either every 5 ms. Without the
    // cancel check, a job cancelled before the release would keep running.
    while (!*release && !progress.cancelToken().isCancelled()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  // None of the three can finish before the release, so the badge has to reach 3 and stay there
  // during the checks.
  for (int i = 0; i < 3; ++i)
    queue()->enqueue(body, "owner", JobKind::render, "Render " + std::to_string(i));
  // A missing badge and a badge without text both read as empty, so the wait after the release
  // accepts either.
  auto badgeText = [&]() -> std::string {
    auto* badge = findWidgetByName(root, "rail-badge");
    return badge ? std::string(static_cast<Gtk::Label*>(badge)->get_text()) : "";
  };
  ASSERT_TRUE(waitUntil([&] { return badgeText() == "3"; }));
  auto* screen = findWidgetByName(root, "jobs-screen");
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(hasLabel(*screen, "Render 2"));
  // Nothing has finished yet, so there is nothing to clear.
  EXPECT_FALSE(findWidgetByName(*screen, "clear-finished")->get_sensitive());
  window_.screenshot("jobs_screen_en");

  *release = true;
  ASSERT_TRUE(waitUntil([&] { return badgeText().empty(); }));
  // The screen and its button are looked up afresh on each poll instead of through the earlier
  // `screen` pointer, which a rebuilt page would leave dangling.
  ASSERT_TRUE(waitUntil([&] {
    auto* clear = findWidgetByName(*findWidgetByName(root, "jobs-screen"), "clear-finished");
    return clear && clear->get_sensitive();
  }));
  static_cast<Gtk::Button*>(
      findWidgetByName(*findWidgetByName(root, "jobs-screen"), "clear-finished"))
      ->clicked();
  // Views hear of queue changes on the next main-loop turn.
  EXPECT_TRUE(waitUntil(
      [&] { return hasLabel(*findWidgetByName(root, "jobs-screen"), "The queue is empty"); }));
}

TEST_F(AppRootTest, RouteRequestsOpenTheScheduleUnlessItIsShown) {
  auto& root = start();
  auto requests = container_->read(pendingRouteProvider);
  // An empty string is a request that names no scheduled entry, while nullopt is no request at
  // all. The first opens the schedule, here from the start page and below from /jobs.
  requests->set(std::string());
  EXPECT_EQ(root.location(), "/schedule");
  root.go("/jobs");
  requests->set(std::string());
  EXPECT_EQ(root.location(), "/schedule");
  // Empties the record, so that the check at the end sees just the two requests that follow.
  written_.clear();
  // With the schedule already shown, a request does not move the root: the location stays
  // /schedule without the query, and nothing is recorded.
  requests->set(std::string("/schedule?day=1"));
  requests->set(std::nullopt);
  EXPECT_EQ(root.location(), "/schedule");
  EXPECT_TRUE(written_.empty());
}

TEST_F(AppRootTest, AReminderRequestShowsTheScheduleWithItsUploadKitOnce) {
  auto& root = start();
  ASSERT_EQ(root.location(), "/projects");
  const auto db = container_->read(databaseProvider);
  db->run([](DbSession& s) {
    s.customStatement(
        "INSERT INTO projects (id, name, root_path, created_at, updated_at) "
        "VALUES ('p1', 'P', '/tmp/p1', 0, 0)");
    s.customStatement(
        "INSERT INTO reels (id, project_id, title, aspect_ratio, reframe, created_at, updated_at) "
        "VALUES ('r1', 'p1', 'Launch', 'portrait9x16', 'center', 0, 0)");
  });
  // Waits for the stored row, because the request below is made with the id it was given.
  const auto row =
      container_->read(scheduleRepositoryProvider)->create("r1", DateTime::now(), "tiktok").get();
  // Counts visible upload kits only, so a kit hidden later drops out of the count.
  const auto kits = [] {
    int count = 0;
    for (auto* window : testing::toplevelWindows()) {
      if (dynamic_cast<UploadKitDialog*>(window) && window->get_visible()) ++count;
    }
    return count;
  };
  // What a reminder's "Open Upload Kit" does.
  container_->read(pendingRouteProvider)->set(row.id);
  EXPECT_EQ(root.location(), "/schedule");
  ASSERT_TRUE(testing::waitUntil([&] { return kits() == 1; }));
  // The wait ends at the first kit. Settling and counting again would bring a second one to light.
  testing::settle();
  EXPECT_EQ(kits(), 1);
  // The request is cleared once served, and so coming back to the schedule later has nothing to
  // open.
  EXPECT_EQ(container_->read(pendingRouteProvider)->state(), std::nullopt);
  // Hides the first kit, so that any kit counted after the return to the schedule is a new one.
  for (auto* window : testing::toplevelWindows()) {
    if (dynamic_cast<UploadKitDialog*>(window)) window->hide();
  }
  root.go("/projects");
  root.go("/schedule");
  testing::settle();
  // That something does not happen cannot be polled for, so the loop runs for a fixed time before
  // the count.
  testing::pumpFor(100);
  EXPECT_EQ(kits(), 0);
}

TEST_F(AppRootTest, OffersToReopenTheLastRouteOnceAfterAnUncleanExit) {
  // The argument is the route left over from the earlier run. It is offered in a dialog and not
  // opened at once, so the root is still on /projects until the answer.
  auto& root = start("/exports");
  ASSERT_TRUE(waitUntil([] { return !openConfirmDialogs().empty(); }));
  auto dialogs = openConfirmDialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_TRUE(hasLabel(*dialogs[0], "Quorvel did not close normally"));
  EXPECT_EQ(root.location(), "/projects");
  // Accepting the dialog moves the root before the call returns, so the next line needs no wait.
  dialogs[0]->popWithTrue();
  EXPECT_EQ(root.location(), "/exports");
  // Neither a language change nor a hide and show asks again.
  container_->notifier(settingsProvider)->settings().setValue("locale", "fr");
  window_.window().hide();
  window_.window().show();
  testing::pumpFor(150);
  EXPECT_TRUE(openConfirmDialogs().empty());
}

TEST_F(AppRootTest, AsksNothingWithoutARestoredRoute) {
  start();
  testing::pumpFor(150);
  EXPECT_TRUE(openConfirmDialogs().empty());
}

TEST_F(AppRootTest, AsksNothingForARouteThatNoLongerExists) {
  // No route matches this location, so there is nothing to offer and the root asks no question.
  start("/gone/42");
  testing::pumpFor(150);
  EXPECT_TRUE(openConfirmDialogs().empty());
}

// The rail leads away from a page, such as the clipping screen, with a real
// click on its Projects entry.
TEST_F(AppRootTest, TheRailLeadsBackFromTheClippingScreen) {
  auto& root = start();
  // Nothing was seeded here, so reel r1 does not exist and the clipping route shows its not-found
  // page.
  root.go("/projects/p1/reels/r1");
  ASSERT_TRUE(waitUntil([&] { return findWidgetByName(root, "clipper-not-found") != nullptr; }));
  auto* projects = findWidgetByName(root, "rail/projects");
  ASSERT_NE(projects, nullptr);
  // The click goes to the middle of the entry, which is known only once it has been given its size
  // and place.
  ASSERT_TRUE(testing::waitUntilPlaced(*projects));
  testing::PointerEvents(*projects).click(projects->get_allocated_width() / 2.0,
                                          projects->get_allocated_height() / 2.0,
                                          testing::serverTime(*projects));
  EXPECT_TRUE(waitUntil([&] { return root.location() == "/projects"; }));
  EXPECT_TRUE(waitUntil([&] { return findWidgetByName(root, "clipper-not-found") == nullptr; }));
}

// A page that goes writes its pending change before the next page reads:
// the same reel opened again on another source already holds the edit, and
// so does the database once the rail led away.
TEST_F(AppRootTest, TheNextPageReadsWhatTheLeavingClippingScreenWrote) {
  auto& root = startWith({.database = seededDatabase(dir_.path())});
  waitForStartup([&] { return root.gate().stage() == StartupStage::app; }, "the app stage");
  root.go("/projects/p1/reels/r1?asset=a1");
  ClipperScreen* screen = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    screen = clipperScreenIn(root);
    // A screen may exist before its reel is loaded. Waiting for the working view makes sure there
    // is a reel to rename.
    return screen && screen->model().view() == ClipperView::working;
  }));
  screen->model().rename("Edited title");
  root.go("/projects/p1/reels/r1?asset=a2");
  ASSERT_TRUE(waitUntil([&] {
    screen = clipperScreenIn(root);
    return screen && screen->model().view() == ClipperView::working;
  }));
  EXPECT_EQ(screen->model().sourceAssetId(), "a2");
  // The seeded title was "Reel r1", so the new screen can only have the edit from what the old one
  // passed on. With no save pending on it, the edit is not a change of its own.
  EXPECT_EQ(screen->model().reel()->title, "Edited title");
  EXPECT_FALSE(screen->model().savePending());

  // The root leaves at once, without waiting for a save, so the page has to write the title as it
  // goes.
  screen->model().rename("Left through the rail");
  root.go("/projects");
  auto repository = container_->read(reelRepositoryProvider);
  // Reads the row again on each poll, since the write may reach the database after the move has
  // returned.
  EXPECT_TRUE(waitUntil(
      [&] { return repository->loadReelRow("r1").get()->title == "Left through the rail"; }));
}

}  // namespace
}  // namespace tandrel
