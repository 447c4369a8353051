// One step of the vertical position slider of the captions panel, on the
// current X display (make bench runs it under Xvfb). Each iteration moves
// the slider as a drag does: the controller commits the track under
// "cap-y" and the panel updates its rows in place (header, preset chooser,
// dropdowns, sliders, keywords, translation section, both style editors);
// then the main loop runs until the next frame is painted. "commit_ms" is
// the commit with the panel's update, before layout and paint;
// "widgets_new" counts widgets in the panel that were not there before the
// steps (0: nothing was built again).
#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include "captions/caption_track.h"
#include "captions/font_library.h"
#include "captions/font_providers.h"
#include "controls/ui/compact_slider.h"
#include "controls/ui/labeled_slider.h"
#include "core/container.h"
#include "editor/ui/captions/captions_panel.h"
#include "gtk_bench_main.h"
#include "null_reel_store.h"
#include "timeline/editor_snapshot.h"
#include "timeline/timeline_controller.h"

namespace {

using namespace tandrel;

void settlePanel() {
  while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

void collectPanel(Gtk::Widget& widget, std::set<Gtk::Widget*>& into) {
  into.insert(&widget);
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    for (auto* child : container->get_children()) collectPanel(*child, into);
  }
}

class CaptionsPanelBench {
 public:
  CaptionsPanelBench()
      : folder_(std::filesystem::temp_directory_path() / "tandrel-bench-captions-panel"),
        container_({fontLibraryProvider.overrideWithValue(
            std::make_shared<FontLibrary>(folder_ / "fonts", folder_ / "assets"))}) {
    ReelComposition composition;
    composition.captions.enabled = true;
    composition.captions.keywords = std::vector<std::string>{"promo", "gratis"};
    std::vector<CaptionLine> lines;
    for (int i = 0; i < 200; ++i) {
      CaptionLine line;
      line.id = "l" + std::to_string(i);
      line.start = i * 1000;
      line.end = i * 1000 + 900;
      line.words = SharedList<CaptionWord>{CaptionWord{"word", 0, 900}};
      lines.push_back(line);
    }
    composition.captions.lines = SharedList<CaptionLine>(std::move(lines));
    CaptionTranslation translation;
    translation.language = "English";
    composition.captions.translation = translation;
    Reel reel;
    reel.id = "reel";
    controller_ = std::make_unique<TimelineController>(std::make_shared<NullReelStore>(),
                                                       EditorSnapshot{reel, composition});
    panel_ = Gtk::manage(new CaptionsPanel(container_, *controller_, std::nullopt, 0));
    scroller_.add(*panel_);
    window_.set_default_size(360, 1000);
    window_.add(scroller_);
    window_.show_all();
    settlePanel();
    collectPanel(*panel_, before_);
    tandrel::bench::countPaints(window_, &paints_);
  }

  ~CaptionsPanelBench() {
    window_.remove();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  void step(double y) {
    gboolean handled = FALSE;
    g_signal_emit_by_name(panel_->ySlider().slider().gobj(), "change-value", GTK_SCROLL_JUMP, y,
                          &handled);
  }

  void waitForPaint() {
    const int target = paints_ + 1;
    while (paints_ < target) Gtk::Main::iteration(true);
    settlePanel();
  }

  int widgetsNew() {
    std::set<Gtk::Widget*> after;
    collectPanel(*panel_, after);
    int fresh = 0;
    for (auto* widget : after) fresh += before_.contains(widget) ? 0 : 1;
    return fresh;
  }

 private:
  std::filesystem::path folder_;
  Container container_;
  std::unique_ptr<TimelineController> controller_;
  Gtk::Window window_;
  Gtk::ScrolledWindow scroller_;
  CaptionsPanel* panel_ = nullptr;
  std::set<Gtk::Widget*> before_;
  int paints_ = 0;
};

void BM_PositionStepInTheCaptionsPanel(benchmark::State& state) {
  CaptionsPanelBench bench;
  int step = 0;
  std::chrono::steady_clock::duration beforeLayout{};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    bench.step(0.2 + 0.005 * (++step % 100));
    beforeLayout += std::chrono::steady_clock::now() - start;
    bench.waitForPaint();
  }
  state.counters["commit_ms"] =
      benchmark::Counter(std::chrono::duration<double, std::milli>(beforeLayout).count(),
                         benchmark::Counter::kAvgIterations);
  state.counters["widgets_new"] = bench.widgetsNew();
}

TANDREL_WIDGET_BENCHMARK(BM_PositionStepInTheCaptionsPanel, benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tandrel::bench::runWidgetBenchmarks(argc, argv); }
