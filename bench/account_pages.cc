// The account and About pages on the current X display (make bench runs it
// under Xvfb), in a 1360 × 860 window:
// - AccountPageFirstFrame: from creating the signed-in account page, whose
//   session and profile are already loaded, to the end of its first frame;
// - AboutPageFirstFrame: the same for the About page;
// - BannerFrame: one frame of the brand banner at 860 px (cards shown),
//   drawn into an image surface.
#include <benchmark/benchmark.h>
#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtkmm.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>

#include "account/account_providers.h"
#include "ai/ai_providers.h"
#include "app/ui/about_page.h"
#include "app/ui/account_page.h"
#include "app/ui/brand_banner.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/method_channel.h"
#include "core/open_link_provider.h"
#include "core/secret_store.h"
#include "gtk_bench_main.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "l10n/ui/texts_scope.h"

namespace {

using namespace tandrel;
using Clock = std::chrono::steady_clock;

// Runs main-loop turns without blocking until nothing is pending, and returns at once on an idle
// loop. It does not wait for work that has yet to be posted.
void settle() {
  while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// A signed-in container (a keyring that holds a token) with a loaded
// profile, and a window that records its frames.
struct PageFixture {
  PageFixture() {
    // The handler answers every "read" with the same token, whatever the arguments, and other
    // methods with a null JSON value. It is set before the container exists, because the secret
    // store given to the container talks through this messenger.
    MethodChannel(messenger, channels::kSecureStorage, ChannelSide::platform)
        .setMethodCallHandler(
            [](const std::string& method, const nlohmann::json&) -> nlohmann::json {
              return method == "read" ? nlohmann::json("tok") : nlohmann::json();
            });
    AccountProfile profile{.name = "Élodie Marie",
                           .email = "elodie@example.com",
                           .businessName = "Studio Elo",
                           .country = "ID",
                           .createdAt = DateTime::parseIso8601("2025-03-04T10:00:00Z"),
                           .lastLoginAt = DateTime::parseIso8601("2026-12-01T08:30:00Z"),
                           .emailVerified = true};
    container = std::make_unique<Container>(std::vector<ProviderOverride>{
        initialSettingsProvider.overrideWithValue(
            std::map<std::string, std::string>{{"locale", "en"}}),
        secretStoreProvider.overrideWithValue(std::make_shared<SecretStore>(messenger)),
        cloudApiClientProvider.overrideWithValue(nullptr),
        accountProfileProvider.overrideWithValue(profile),
        openLinkProvider.overrideWithValue([](const std::string&) { return false; }),
    });
    // The subscription has an empty callback: it is there to keep the profile provider listened
    // to, not to react to changes. Moving it into keepProfile below extends that until the
    // destructor.
    auto profileWatch = container->listen(accountProfileProvider, [] {});
    // Loading happens here so that it stays out of the measured time. A signedIn without a value
    // counts as not signed in yet, so the loop goes on until the session has really been resolved;
    // iteration(true) sleeps between events.
    while (!container->read(accountProfileProvider).hasValue() ||
           !container->read(accountSessionProvider).signedIn.value_or(false)) {
      Gtk::Main::iteration(true);
    }
    keepProfile = std::move(profileWatch);
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(1360, 860);
    setScopeTexts(*window, AppLocalizations::forLocale("en"));
    // The final true connects the handler after the default one, so it runs once the window's
    // children have been drawn, and the flag marks the end of a frame. Draws before show() has set
    // page do not count. Returning false lets the signal go on.
    window->signal_draw().connect(
        [this](const Cairo::RefPtr<Cairo::Context>&) {
          drawn = page != nullptr;
          return false;
        },
        true);
  }
  // The order matters: the window goes first, so the page is destroyed while the container it
  // refers to still exists. Pending events are then run, the subscription is dropped, and the
  // container goes last.
  ~PageFixture() {
    window.reset();
    settle();
    keepProfile = {};
    container.reset();
  }
  // Blocks until the draw handler has seen a frame with the page in it. Since drawn is never
  // reset, a fixture can time one page only; a second call would return without waiting.
  void show(Gtk::Widget* built) {
    page = built;
    window->add(*page);
    window->show_all();
    while (!drawn) Gtk::Main::iteration(true);
  }

  Messenger messenger;
  std::unique_ptr<Container> container;
  Subscription keepProfile;
  std::unique_ptr<Gtk::Window> window;
  // Not owned here: the page is a managed widget, which the window destroys along with itself.
  Gtk::Widget* page = nullptr;
  bool drawn = false;
};

// From creating the page to the end of its first frame.
template <class Page>
void firstFrame(benchmark::State& state) {
  setCurrentTexts(AppLocalizations::forLocale("en"));
  for (auto _ : state) {
    // A new fixture for each iteration makes every frame a first one. It is built before the clock
    // starts and destroyed after the time is reported, so neither counts.
    PageFixture fixture;
    const auto start = Clock::now();
    fixture.show(Gtk::make_managed<Page>(*fixture.container));
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}

void BM_AccountPageFirstFrame(benchmark::State& state) { firstFrame<AccountPage>(state); }
void BM_AboutPageFirstFrame(benchmark::State& state) { firstFrame<AboutPage>(state); }

void BM_BannerFrame(benchmark::State& state) {
  setCurrentTexts(AppLocalizations::forLocale("en"));
  Gtk::Window window;
  window.set_default_size(860, BrandBanner::kHeight);
  auto* banner = Gtk::make_managed<BrandBanner>();
  window.add(*banner);
  window.show_all();
  while (banner->get_allocated_width() != 860) Gtk::Main::iteration(true);
  // Runs what the resize left pending, so that layout work does not fall into the timed loop.
  settle();
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 860, BrandBanner::kHeight);
  auto cr = Cairo::Context::create(surface);
  for (auto _ : state) {
    // Saving and restoring gives each iteration the same transform and clip, whatever the drawing
    // leaves behind on the shared context.
    cr->save();
    gtk_widget_draw(GTK_WIDGET(banner->gobj()), cr->cobj());
    cr->restore();
    // Completes any drawing cairo still holds back for the surface, so its cost falls in the
    // iteration that caused it.
    surface->flush();
  }
}

}  // namespace

// Manual time makes the library use the value from SetIterationTime instead of timing the loop
// body, which also builds the fixture. Five repetitions of 20 iterations open 100 pages.
BENCHMARK(BM_AccountPageFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_AboutPageFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
TANDREL_WIDGET_BENCHMARK(BM_BannerFrame, benchmark::kMicrosecond);

int main(int argc, char** argv) { return tandrel::bench::runWidgetBenchmarks(argc, argv); }
