// The settings screen, on the current X display (make bench runs it under
// Xvfb), over a fresh database and data folder:
// - FirstFrame: from creating the screen to the end of its first drawn frame;
// - SectionSwitch/N: choosing section N to the end of the frame that shows
//   its cards.
#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ai/ai_providers.h"
#include "app/ui/settings_screen.h"
#include "controls/ui/message_bar.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/method_channel.h"
#include "core/open_link_provider.h"
#include "core/secret_store.h"
#include "core/shell_providers.h"
#include "gtk_bench_main.h"
#include "l10n/app_localizations.h"
#include "l10n/ui/texts_scope.h"
#include "media/download_providers.h"

namespace {

using namespace tandrel;
using Clock = std::chrono::steady_clock;

// Drives the real settings screen in a window and times it by a flag: the window's draw handler
// sets drawn, and waitForFrame runs the main loop until it is set. Whoever times something must
// first let older events drain with settleScreen, then clear the flag, then act; otherwise a frame
// left from before would end the wait early. Both benchmarks report their own clock readings as
// manual time.
void settleScreen() {
  while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

struct SettingsFixture {
  SettingsFixture() {
    char pattern[] = "/tmp/bench-settings-XXXXXX";
    dir = mkdtemp(pattern);
    // The container gets the address of messenger, which therefore has to outlive it. The
    // overrides also fix the language to English and replace link opening with a stub that just
    // reports success.
    container = std::make_unique<Container>(std::vector<ProviderOverride>{
        appPathsProvider.overrideWithValue(AppPaths(dir, dir / "work")),
        databaseProvider.overrideWithValue(AppDatabase::open(dir / "t.sqlite")),
        messengerProvider.overrideWithValue(&messenger),
        initialSettingsProvider.overrideWithValue(
            std::map<std::string, std::string>{{"locale", "en"}}),
        secretStoreProvider.overrideWithValue(std::make_shared<SecretStore>(messenger)),
        openLinkProvider.overrideWithValue([](const std::string&) { return true; }),
        latestYtDlpTagProvider.overrideWithValue(std::nullopt),
    });
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(1360, 860);
    setScopeTexts(*window, AppLocalizations::forLocale("en"));
    // Connected to run before the window's own drawing, and returning false lets that drawing go
    // on. The children are painted in the same main-loop turn, so waitForFrame sees the flag only
    // after the frame is complete.
    window->signal_draw().connect(
        [this](const Cairo::RefPtr<Cairo::Context>&) {
          drawn = true;
          return false;
        },
        false);
  }
  ~SettingsFixture() {
    // The order matters: the screen inside the window uses the container, and the container holds
    // the database in the folder. Each goes before what it depends on.
    window.reset();
    settleScreen();
    container.reset();
    std::filesystem::remove_all(dir);
  }
  void build() {
    auto* host = Gtk::make_managed<MessageBarHost>();
    screen = Gtk::make_managed<SettingsScreen>(*container);
    host->add(*screen);
    window->add(*host);
    drawn = false;
    window->show_all();
    waitForFrame();
  }
  // Each turn blocks until there is an event, so this returns only if the caller has caused a
  // redraw.
  void waitForFrame() {
    while (!drawn) Gtk::Main::iteration(true);
  }

  std::filesystem::path dir;
  Messenger messenger;
  std::unique_ptr<Container> container;
  std::unique_ptr<Gtk::Window> window;
  SettingsScreen* screen = nullptr;
  bool drawn = false;
};

void BM_FirstFrame(benchmark::State& state) {
  // Manual time: making the database and tearing down are not counted.
  for (auto _ : state) {
    // A new fixture per iteration makes each one a true first frame; its destructor runs after the
    // time has been set.
    SettingsFixture fixture;
    const auto start = Clock::now();
    fixture.build();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}

void BM_SectionSwitch(benchmark::State& state) {
  SettingsFixture fixture;
  fixture.build();
  settleScreen();
  const int section = static_cast<int>(state.range(0));
  if (section >= static_cast<int>(fixture.screen->navItems().size())) {
    state.SkipWithError("no such section");
    return;
  }
  for (auto _ : state) {
    // Moves to another section first, so that choosing the wanted one is a real change: section 0
    // is reached from 1, the others from 0.
    fixture.screen->select(section == 0 ? 1 : 0);
    settleScreen();
    const auto start = Clock::now();
    fixture.drawn = false;
    fixture.screen->select(section);
    fixture.waitForFrame();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  state.SetLabel(settingsSections()[static_cast<std::size_t>(section)].icon);
}

}  // namespace

BENCHMARK(BM_FirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
// DenseRange includes both ends, so this asks for sections 0 to 6; a number past the last section
// is skipped with an error.
BENCHMARK(BM_SectionSwitch)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->UseManualTime();

int main(int argc, char** argv) { return tandrel::bench::runWidgetBenchmarks(argc, argv); }
