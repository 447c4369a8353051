// One step of the size slider in a caption line's own style editor, on the
// current X display (make bench runs it under Xvfb). Each iteration moves
// the slider as a drag does: the controller commits the line's style, and
// the line editor updates its rows, its preset chooser and its style editor
// in place; then the main loop runs until the next frame is painted.
// "commit_ms" is the commit with the editor's update, before layout and
// paint; "widgets_new" counts widgets in the editor that were not there
// before the steps (0: nothing was built again); "samples_drawn" counts
// preset samples drawn again during the steps (0: the ten cards kept their
// pictures).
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
#include "captions/ui/caption_preset_chooser.h"
#include "captions/ui/caption_style_editor.h"
#include "controls/ui/compact_slider.h"
#include "controls/ui/labeled_slider.h"
#include "core/container.h"
#include "editor/ui/captions/caption_line_editor.h"
#include "gtk_bench_main.h"
#include "null_reel_store.h"
#include "timeline/editor_snapshot.h"
#include "timeline/timeline_controller.h"

namespace {

using namespace tandrel;

void settle() {
  while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

void collect(Gtk::Widget& widget, std::set<Gtk::Widget*>& into) {
  into.insert(&widget);
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    for (auto* child : container->get_children()) collect(*child, into);
  }
}

class LineEditorBench {
 public:
  LineEditorBench()
      : folder_(std::filesystem::temp_directory_path() / "tandrel-bench-caption-style"),
        container_({fontLibraryProvider.overrideWithValue(
            std::make_shared<FontLibrary>(folder_ / "fonts", folder_ / "assets"))}) {
    ReelComposition composition;
    composition.captions.enabled = true;
    CaptionLine line;
    line.id = "a";
    line.start = 0;
    line.end = 2000;
    std::vector<CaptionWord> words(2);
    words[0].text = "hello";
    words[0].end = 800;
    words[1].text = "there";
    words[1].start = 800;
    words[1].end = 2000;
    line.words = SharedList<CaptionWord>(std::move(words));
    line.style = CaptionStyle{};
    composition.captions.lines = SharedList<CaptionLine>{line};
    Reel reel;
    reel.id = "reel";
    controller_ = std::make_unique<TimelineController>(std::make_shared<NullReelStore>(),
                                                       EditorSnapshot{reel, composition});
    editor_ = Gtk::manage(new CaptionLineEditor(container_, *controller_, "a", 1000));
    scroller_.add(*editor_);
    window_.set_default_size(360, 1000);
    window_.add(scroller_);
    window_.show_all();
    settle();
    collect(*editor_, before_);
    tandrel::bench::countPaints(window_, &paints_);
  }

  ~LineEditorBench() {
    window_.remove();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  void step(double size) {
    gboolean handled = FALSE;
    g_signal_emit_by_name(editor_->styleEditor().sizeSlider().slider().gobj(), "change-value",
                          GTK_SCROLL_JUMP, size, &handled);
  }

  void waitForPaint() {
    const int target = paints_ + 1;
    while (paints_ < target) Gtk::Main::iteration(true);
    settle();
  }

  int samplesDrawn() {
    int drawn = 0;
    for (const auto& [preset, name] : captionPresetNames()) {
      drawn += editor_->presetChooser().tile(preset).card().picturesMade();
    }
    return drawn;
  }

  int widgetsNew() {
    std::set<Gtk::Widget*> after;
    collect(*editor_, after);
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
  CaptionLineEditor* editor_ = nullptr;
  std::set<Gtk::Widget*> before_;
  int paints_ = 0;
};

void BM_SizeStepInTheLineStyleEditor(benchmark::State& state) {
  LineEditorBench bench;
  const int samplesBefore = bench.samplesDrawn();
  int step = 0;
  std::chrono::steady_clock::duration beforeLayout{};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    bench.step(40 + (++step % 100));
    beforeLayout += std::chrono::steady_clock::now() - start;
    bench.waitForPaint();
  }
  state.counters["commit_ms"] =
      benchmark::Counter(std::chrono::duration<double, std::milli>(beforeLayout).count(),
                         benchmark::Counter::kAvgIterations);
  state.counters["widgets_new"] = bench.widgetsNew();
  state.counters["samples_drawn"] = bench.samplesDrawn() - samplesBefore;
}

TANDREL_WIDGET_BENCHMARK(BM_SizeStepInTheLineStyleEditor, benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tandrel::bench::runWidgetBenchmarks(argc, argv); }
