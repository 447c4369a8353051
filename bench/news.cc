// Announcement bodies and the news grid, on the current X display (make
// bench runs it under Xvfb).
// - BM_ParseAndBlocks: parseHtml and the block model of a 256 KiB body of
//   ordinary markup (about 19,000 tags).
// - BM_HtmlContentFirstFrame: an HtmlContent of a 20 KB body from creation
//   to its first drawn frame.
// - BM_NewsGridFirstFrame: the news grid with 12 or 200 items to its first
//   drawn frame with cards; counter: cards made for that frame.
#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <memory>
#include <string>

#include "account/html_blocks.h"
#include "account/ui/html_content.h"
#include "account/ui/news_card.h"
#include "account/ui/news_grid.h"
#include "gtk_bench_main.h"

namespace {

using namespace tandrel;

std::string ordinaryBody(std::size_t bytes) {
  std::string body;
  for (int section = 0; body.size() < bytes; ++section) {
    body += "<h2>Section " + std::to_string(section) +
            "</h2><p>Lorem ipsum dolor sit amet, <b>consectetur</b> adipiscing elit, sed do "
            "<a href=\"/guide\">eiusmod</a> tempor incididunt ut labore et dolore magna aliqua "
            "&amp; more.</p><ul><li>One item</li><li>Two <i>items</i></li></ul>"
            "<p>Ut enim ad minim veniam, <code>quis</code> nostrud exercitation.<br>Ullamco.</p>";
  }
  return body.substr(0, bytes);
}

void BM_ParseAndBlocks(benchmark::State& state) {
  const std::string body = ordinaryBody(kHtmlMaxBytes);
  std::size_t blocks = 0;
  for (auto _ : state) {
    auto built = buildHtmlBlocks(body, [](const std::string& url) { return "https://a" + url; });
    blocks = built.blocks.size();
    benchmark::DoNotOptimize(built);
  }
  state.counters["blocks"] = double(blocks);
}

void settle() {
  while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// Runs until the window's first frame after `make` put its content in.
template <class Make>
void untilFirstFrame(Gtk::Window& window, Make make) {
  auto drawn = std::make_shared<bool>(false);
  window.signal_draw().connect(
      [drawn](const Cairo::RefPtr<Cairo::Context>&) {
        *drawn = true;
        return false;
      },
      true);
  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->add(*make());
  window.add(*scroller);
  window.show_all();
  while (!*drawn) Gtk::Main::iteration(true);
}

void BM_HtmlContentFirstFrame(benchmark::State& state) {
  const std::string body = ordinaryBody(20 << 10);
  for (auto _ : state) {
    Gtk::Window window;
    window.set_default_size(900, 1000);
    untilFirstFrame(window,
                    [&] { return Gtk::manage(new HtmlContent(body, nullptr, nullptr, nullptr)); });
    state.PauseTiming();
    window.remove();
    settle();
    state.ResumeTiming();
  }
}

void BM_NewsGridFirstFrame(benchmark::State& state) {
  std::vector<Announcement> items;
  for (int i = 0; i < state.range(0); ++i) {
    items.push_back(Announcement{.id = "n" + std::to_string(i),
                                 .title = "Announcement " + std::to_string(i),
                                 .excerpt = "A short excerpt of what the item says."});
  }
  std::size_t cards = 0;
  for (auto _ : state) {
    Gtk::Window window;
    window.set_default_size(1200, 1000);
    NewsGrid* grid = nullptr;
    untilFirstFrame(window, [&] {
      grid = Gtk::manage(new NewsGrid([](const Announcement& item) -> Gtk::Widget* {
        return Gtk::manage(new NewsCard(item, nullptr, [](const std::string&) {}));
      }));
      grid->setItems(items);
      return grid;
    });
    state.PauseTiming();
    cards = grid->cardsMade();
    window.remove();
    settle();
    state.ResumeTiming();
  }
  state.counters["cards"] = double(cards);
}

BENCHMARK(BM_ParseAndBlocks)->Unit(benchmark::kMillisecond);
TANDREL_WIDGET_BENCHMARK(BM_HtmlContentFirstFrame, benchmark::kMillisecond);
TANDREL_WIDGET_BENCHMARK(BM_NewsGridFirstFrame, benchmark::kMillisecond)->Arg(12)->Arg(200);

}  // namespace

int main(int argc, char** argv) { return tandrel::bench::runWidgetBenchmarks(argc, argv); }
