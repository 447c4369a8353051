// One playhead step during playback over a keyframed text's and a keyframed
// image's inspector, on the current X display (make bench runs it under
// Xvfb). Each iteration moves the playhead by one frame at 30 fps: each
// inspector takes the transform at the playhead and sets the values of its
// transform panel in place; then the main loop runs until the next frame is
// painted. "step_ms" is the two inspectors' update, before layout and paint;
// "widgets_new" counts widgets that were not there before the steps (0:
// nothing was built again).
#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include "captions/font_library.h"
#include "captions/font_providers.h"
#include "core/container.h"
#include "editor/inspector_hosts.h"
#include "editor/ui/captions/image_overlay_inspector.h"
#include "editor/ui/captions/text_overlay_inspector.h"
#include "gtk_bench_main.h"
#include "null_reel_store.h"
#include "timeline/editor_snapshot.h"
#include "timeline/timeline_controller.h"

namespace {

using namespace tandrel;

void settleOverlayBench() {
  while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

void collectOverlayWidgets(Gtk::Widget& widget, std::set<Gtk::Widget*>& into) {
  into.insert(&widget);
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    for (auto* child : container->get_children()) collectOverlayWidgets(*child, into);
  }
}

// Keys every second over ten seconds, moving across the frame.
KeyframeList sweepingKeys() {
  std::vector<Keyframe> keys;
  for (int i = 0; i <= 10; ++i) {
    keys.push_back(Keyframe::linear(i * 1000, TransformSample{.opacity = 0.5 + (i % 2) * 0.5,
                                                              .rotation = i * 9.0,
                                                              .scale = 0.3 + i * 0.05,
                                                              .x = 0.1 + i * 0.08,
                                                              .y = 0.2 + i * 0.05}));
  }
  return KeyframeList(std::move(keys));
}

class OverlayInspectorBench {
 public:
  OverlayInspectorBench()
      : folder_(std::filesystem::temp_directory_path() / "tandrel-bench-overlay-inspector"),
        container_({fontLibraryProvider.overrideWithValue(
            std::make_shared<FontLibrary>(folder_ / "fonts", folder_ / "assets"))}),
        box_(Gtk::ORIENTATION_VERTICAL, 0) {
    ReelComposition composition;
    TextOverlay text;
    text.id = "t";
    text.text = "Keyframed title";
    text.end = 10'000;
    text.keyframes = sweepingKeys();
    composition.texts = std::vector<TextOverlay>{text};
    ImageOverlay image;
    image.id = "i";
    image.path = "/bench/logo.png";
    image.end = 10'000;
    image.keyframes = sweepingKeys();
    composition.images = std::vector<ImageOverlay>{image};
    Reel reel;
    reel.id = "reel";
    controller_ = std::make_unique<TimelineController>(std::make_shared<NullReelStore>(),
                                                       EditorSnapshot{reel, composition});
    text_ = Gtk::manage(new TextOverlayInspector(target("t")));
    image_ = Gtk::manage(new ImageOverlayInspector(target("i")));
    box_.pack_start(*text_, Gtk::PACK_SHRINK);
    box_.pack_start(*image_, Gtk::PACK_SHRINK);
    scroller_.add(box_);
    window_.set_default_size(380, 1000);
    window_.add(scroller_);
    window_.show_all();
    settleOverlayBench();
    collectOverlayWidgets(box_, before_);
    tandrel::bench::countPaints(window_, &paints_);
  }

  ~OverlayInspectorBench() {
    window_.remove();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  void step(int64_t playheadMs) {
    text_->setPlayhead(playheadMs);
    image_->setPlayhead(playheadMs);
  }

  // A step whose rounded values all stay the same paints nothing by itself.
  void waitForPaint() {
    window_.queue_draw();
    const int target = paints_ + 1;
    while (paints_ < target) Gtk::Main::iteration(true);
    settleOverlayBench();
  }

  int widgetsNew() {
    std::set<Gtk::Widget*> after;
    collectOverlayWidgets(box_, after);
    int fresh = 0;
    for (auto* widget : after) fresh += before_.contains(widget) ? 0 : 1;
    return fresh;
  }

 private:
  InspectorTarget target(const std::string& id) {
    return {container_, *controller_, id, 0, [](int64_t) {}, {}};
  }

  std::filesystem::path folder_;
  Container container_;
  std::unique_ptr<TimelineController> controller_;
  Gtk::Window window_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box box_;
  TextOverlayInspector* text_ = nullptr;
  ImageOverlayInspector* image_ = nullptr;
  std::set<Gtk::Widget*> before_;
  int paints_ = 0;
};

void BM_PlayheadStepOverTwoOverlayInspectors(benchmark::State& state) {
  OverlayInspectorBench bench;
  int64_t playhead = 0;
  std::chrono::steady_clock::duration beforeLayout{};
  for (auto _ : state) {
    playhead = (playhead + 33) % 10'000;
    const auto start = std::chrono::steady_clock::now();
    bench.step(playhead);
    beforeLayout += std::chrono::steady_clock::now() - start;
    bench.waitForPaint();
  }
  state.counters["step_ms"] =
      benchmark::Counter(std::chrono::duration<double, std::milli>(beforeLayout).count(),
                         benchmark::Counter::kAvgIterations);
  state.counters["widgets_new"] = bench.widgetsNew();
}

TANDREL_WIDGET_BENCHMARK(BM_PlayheadStepOverTwoOverlayInspectors, benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tandrel::bench::runWidgetBenchmarks(argc, argv); }
