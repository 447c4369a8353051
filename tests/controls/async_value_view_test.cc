/*
 * Takes AsyncValueView through its loading, error and data displays in a GTK window and checks the
 * widgets found below it. One test binds the view to a provider whose loader is held back until
 * the test releases it, so the change arrives through the main loop. The other hands values to
 * setValue directly and sees the result at once.
 */
#include "controls/ui/async_value_view.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <atomic>
#include <string>
#include <thread>

#include "controls/ui/empty_state_view.h"
#include "core/app_failure.h"
#include "l10n/app_localizations.h"
#include "l10n/ui/texts_scope.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

using Display = AsyncValueFrame::Display;

std::vector<std::string> labelTexts(Gtk::Widget& root) {
  std::vector<std::string> texts;
  for (auto* label : testing::findWidgets<Gtk::Label>(root)) texts.push_back(label->get_text());
  return texts;
}

Gtk::Widget* labelFor(const std::string& text) { return Gtk::manage(new Gtk::Label(text)); }

TEST(AsyncValueViewTest, FollowsTheProviderFromLoadingToItsError) {
  testing::ensureThemedGtk();
  // Atomic because the loader spins on it while the main thread sets it. Being static, it needs no
  // capture and outlives the test body, as the static provider does.
  static std::atomic<bool> release{false};
  static const FutureProvider<std::string> failing("failing", [](ProviderRef&) {
    return std::function<std::string()>([]() -> std::string {
      while (!release) std::this_thread::yield();
      // This message has to come back as the second label of the error display.
      throw NetworkFailure("No internet connection");
    });
  });
  Container container;
  testing::TestWindow window;
  // The error title is compared in English, so the locale is fixed before the view is built.
  setScopeTexts(window.window(), AppLocalizations::forLocale("en"));
  auto* view = Gtk::manage(new AsyncValueView<std::string>(container, failing, labelFor));
  window.show(*view);
  // This cannot race with the loader, which is unable to finish before release is set.
  EXPECT_EQ(view->display(), Display::kLoading);
  EXPECT_EQ(testing::findWidgets<Gtk::Spinner>(*view).size(), 1u);

  release = true;
  // The result only reaches the view while the main loop runs. The test stops here if the view
  // never leaves loading, as the checks below would mean nothing.
  ASSERT_TRUE(runMainLoopUntil([&] { return view->display() != Display::kLoading; }, 5000));
  EXPECT_EQ(view->display(), Display::kError);
  EXPECT_TRUE(testing::findWidgets<Gtk::Spinner>(*view).empty());
  ASSERT_EQ(testing::findWidgets<EmptyStateView>(*view).size(), 1u);
  EXPECT_EQ(labelTexts(*view),
            (std::vector<std::string>{"Something went wrong", "No internet connection"}));
  window.screenshot("async_value_error");
}

TEST(AsyncValueViewTest, ShowsWhatTheBuilderMakesOfTheValue) {
  testing::ensureThemedGtk();
  testing::TestWindow window;
  auto* view = Gtk::manage(
      new AsyncValueView<int>([](const int& n) { return labelFor(std::to_string(n) + " reels"); }));
  window.show(*view);
  view->setValue(AsyncValue<int>::loading());
  EXPECT_EQ(view->display(), Display::kLoading);
  view->setValue(AsyncValue<int>::data(3));
  EXPECT_EQ(view->display(), Display::kData);
  EXPECT_EQ(labelTexts(*view), std::vector<std::string>{"3 reels"});
  view->setValue(AsyncValue<int>::data(4));
  EXPECT_EQ(labelTexts(*view), std::vector<std::string>{"4 reels"});
  // A refresh keeps the value on screen, marked.
  view->setValue(AsyncValue<int>::data(4).refreshing());
  EXPECT_EQ(view->display(), Display::kData);
  EXPECT_EQ(labelTexts(*view), std::vector<std::string>{"4 reels"});
  EXPECT_TRUE(view->refreshing());
  view->setValue(AsyncValue<int>::data(5));
  // Fresh data replaces the label and also clears the refresh mark.
  EXPECT_EQ(labelTexts(*view), std::vector<std::string>{"5 reels"});
  EXPECT_FALSE(view->refreshing());
}

}  // namespace
}  // namespace tandrel
