/*
 * Gives the schedule's widget tests one shared world: a test database with a project, a container
 * whose clock, messenger and link opener are replaced, and a window to show widgets in. Tests add
 * reels and schedules first or later, show a widget, and read the results from the database, the
 * window or the recorded links. The container is built on first use and then shared by the test
 * and its widgets.
 */
#pragma once

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <optional>
#include <string>
#include <vector>

#include "account/schedule_providers.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/shared_dialog.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/db_test_support.h"
#include "core/method_channel.h"
#include "core/open_link_provider.h"
#include "core/schedule_repository.h"
#include "core/shell_providers.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "l10n/ui/texts_scope.h"
#include "support/scoped_time_zone.h"
#include "ui_harness.h"

namespace tandrel::testing {

inline DateTime utcInstant(const char* text) { return DateTime::parseIso8601(text); }

// The visible top-level window of type D, if any.
template <class D>
D* shownDialog() {
  for (auto* window : toplevelWindows()) {
    if (auto* dialog = dynamic_cast<D*>(window); dialog && dialog->get_visible()) return dialog;
  }
  return nullptr;
}

// The cast also accepts classes derived from D, so counting a base class covers its dialogs as
// well. Hidden windows do not count.
template <class D>
int shownDialogCount() {
  int count = 0;
  for (auto* window : toplevelWindows()) {
    if (auto* dialog = dynamic_cast<D*>(window); dialog && dialog->get_visible()) ++count;
  }
  return count;
}

// The posting schedule's screens over a database file, in Jakarta (UTC+7)
// at a fixed instant: 10:00 local on Sunday 10 January 2027.
class ScheduleUi : public ::testing::Test {
 protected:
  // The project has to be stored before addReel(), which puts each reel into "p1".
  ScheduleUi() {
    ensureThemedGtk();
    setCurrentTexts(AppLocalizations::forLocale("en"));
    db_.db->run([](DbSession& s) { s.insert(sampleProject("p1")); });
  }
  // Runs while the members still exist: dialogs left open are hidden, and pending work finishes
  // before the container and the database go.
  ~ScheduleUi() override {
    for (auto* window : toplevelWindows()) {
      if (window != &window_.window() && window->get_visible()) window->hide();
    }
    settle();
  }

  Container& container() {
    if (!container_) {
      std::vector<ProviderOverride> overrides{
          databaseProvider.overrideWithValue(db_.db),
          messengerProvider.overrideWithValue(&messenger_),
          scheduleClockProvider.overrideWithValue(ScheduleClock([this] { return now_; })),
          openLinkProvider.overrideWithValue(OpenLink([this](const std::string& url) {
            // Records the link instead of opening it, and reports success to the caller.
            links_.push_back(url);
            return true;
          })),
      };
      container_.emplace(std::move(overrides));
    }
    return *container_;
  }
  ScheduleRepository& schedules() { return *container().read(scheduleRepositoryProvider); }

  ReelRow addReel(const std::string& id, const std::string& title,
                  std::optional<std::string> renderPath = std::nullopt) {
    auto reel = sampleReel(id, "p1");
    reel.title = title;
    reel.lastRenderPath = std::move(renderPath);
    // Tests the reel's own field, because renderPath has been moved from by now.
    if (reel.lastRenderPath) reel.status = "rendered";
    db_.db->run([&](DbSession& s) { s.insert(reel); });
    return reel;
  }
  ScheduleRow schedule(const std::string& reelId, DateTime at,
                       const std::string& platform = "tiktok",
                       const std::string& status = "scheduled") {
    auto row = schedules().create(reelId, at, platform).get();
    // create() starts a row as "scheduled", so another status takes a second write. The returned
    // copy has just its status adjusted; use stored() for the rest.
    if (status != "scheduled") {
      schedules().setStatus(row.id, status).get();
      row.status = status;
    }
    return row;
  }
  // The schedule must exist, since the result is dereferenced directly.
  ScheduleRow stored(const std::string& id) { return schedules().findWithReel(id).get()->schedule; }

  // Shows the widget in a window whose message bar the test can read.
  void show(Gtk::Widget& widget) {
    // Each call makes a new host, and message() reads the latest one. Call this or context()
    // before message().
    host_ = Gtk::make_managed<MessageBarHost>();
    host_->add(widget);
    setScopeTexts(window_.window(), texts_);
    window_.show(*host_);
  }
  // A plain widget in the window to open dialogs from.
  Gtk::Widget& context() {
    if (!context_) {
      context_ = Gtk::make_managed<Gtk::Box>();
      show(*context_);
    }
    return *context_;
  }
  std::optional<std::string> message() const {
    const auto& shown = host_->shownMessage();
    return shown ? std::optional(shown->text) : std::nullopt;
  }

  // The order matters: members are built from here down and destroyed in reverse. GTK is ready
  // before the window is made, and the window with its widgets goes before the container, which in
  // turn goes before the database and messenger it uses.
  GtkReady ready_;
  ScopedTimeZone zone_{"Asia/Jakarta"};
  DateTime now_ = utcInstant("2027-01-10T03:00:00Z");
  TestDatabase db_;
  Messenger messenger_;
  std::vector<std::string> links_;
  std::optional<Container> container_;
  AppLocalizations texts_ = AppLocalizations::forLocale("en");
  TestWindow window_{1100, 760};
  MessageBarHost* host_ = nullptr;
  Gtk::Box* context_ = nullptr;
};

}  // namespace tandrel::testing
