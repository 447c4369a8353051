// One committed value on an inspector panel of 40 numeric rows, on the
// current X display (make bench runs it under Xvfb). Each iteration is one
// commit: the owner gets the value and updates the row in place, or builds
// the 40 rows again; then the main loop runs until the next frame is painted
// and nothing else is pending. The CPU column is the cost of the commit; the
// wall time also holds the wait for the frame clock's next frame.
// BM_CommitReachingTheClipPanels commits one transform change of an overlay
// video through a real TimelineController while a TransformPanel, an
// EffectsStack of 8 effects and a MaskPanel show the clip; its
// "rows_rebuilt" counter counts effect cards that were not kept, and
// "commit_ms" is the time of the commit and the panels' updates before
// layout and paint.
#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "controls/ui/labeled_slider.h"
#include "core/container.h"
#include "editor/ui/reframe/effects_stack.h"
#include "editor/ui/reframe/mask_panel.h"
#include "editor/ui/reframe/transform_panel.h"
#include "fx/panel_undo_keys.h"
#include "gtk_bench_main.h"
#include "null_reel_store.h"
#include "timeline/editor_snapshot.h"
#include "timeline/ops/item_updates.h"
#include "timeline/timeline_controller.h"

namespace {

using tandrel::LabeledSlider;
using tandrel::NumberFieldConfig;

constexpr int kRows = 40;

void settle() {
  while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

std::string percent(double v) { return std::to_string(std::lround(v * 100)) + "%"; }

// A panel of 40 sliders whose owner keeps the values.
class Panel {
 public:
  explicit Panel(bool rebuild) : rebuild_(rebuild), values_(kRows, 0.5) {
    window_.set_default_size(340, 900);
    window_.add(scroller_);
    build();
    window_.show_all();
    settle();
    tandrel::bench::countPaints(window_, &paints_);
  }

  // The floor of a frame: the first row repainted without any change.
  void repaintOnly() { rows_[0]->queue_draw(); }

  void waitForPaint() {
    const int target = paints_ + 1;
    while (paints_ < target) Gtk::Main::iteration(true);
    settle();
  }

  // One drag step on the first row: the value is committed and the panel
  // follows it.
  void commit(double value) {
    values_[0] = value;
    if (rebuild_) {
      build();
      column_->show_all();
    } else {
      rows_[0]->setValue(value);
    }
  }

 private:
  void build() {
    if (column_) scroller_.remove();
    column_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    rows_.clear();
    for (int i = 0; i < kRows; ++i) {
      NumberFieldConfig config{.value = values_[i],
                               .min = 0,
                               .max = 2,
                               .onChanged = [this, i](double v) { values_[i] = v; },
                               .format = percent,
                               .defaultValue = 1};
      auto* row = Gtk::manage(new LabeledSlider("Row " + std::to_string(i), config));
      rows_.push_back(row);
      column_->pack_start(*row, Gtk::PACK_SHRINK);
    }
    scroller_.add(*column_);
  }

  int paints_ = 0;
  bool rebuild_;
  std::vector<double> values_;
  Gtk::Window window_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box* column_ = nullptr;
  std::vector<LabeledSlider*> rows_;
};

void commitOnPanel(benchmark::State& state, bool rebuild) {
  Panel panel(rebuild);
  int step = 0;
  for (auto _ : state) {
    panel.commit(0.5 + 0.01 * (++step % 100));
    panel.waitForPaint();
  }
}

void BM_RepaintOneRowUnchanged(benchmark::State& state) {
  Panel panel(false);
  for (auto _ : state) {
    panel.repaintOnly();
    panel.waitForPaint();
  }
}

// The panels of an overlay video's inspector over a real controller; the
// owner updates all three in place after each commit.
class ClipPanels {
 public:
  ClipPanels() {
    using namespace tandrel;
    VideoClip clip;
    clip.id = "v1";
    clip.path = "/tmp/v.mp4";
    clip.duration = 10000;
    clip.width = 0.5;
    clip.mask = PowerWindow{};
    std::vector<ClipEffect> effects;
    for (int i = 0; i < 8; ++i) effects.push_back({EffectType(i * 2), 0.5});
    clip.clipEffects = effects;
    ReelComposition composition;
    composition.videos = std::vector<VideoClip>{clip};
    Reel reel;
    reel.id = "reel";
    controller_ = std::make_unique<TimelineController>(std::make_shared<NullReelStore>(),
                                                       EditorSnapshot{reel, composition});
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    transform_ = Gtk::manage(new TransformPanel(container_, data(), {}, 0, 1080, 1920, {}));
    effects_ = Gtk::manage(new EffectsStack(container_, clip.clipEffects, {}));
    mask_ = Gtk::manage(new MaskPanel(clip.mask, {}));
    column->pack_start(*transform_, Gtk::PACK_SHRINK);
    column->pack_start(*effects_, Gtk::PACK_SHRINK);
    column->pack_start(*mask_, Gtk::PACK_SHRINK);
    scroller_.add(*column);
    window_.set_default_size(340, 900);
    window_.add(scroller_);
    window_.show_all();
    settle();
    cards_ = effects_->cards();
    controller_->addListener([this] {
      const auto start = std::chrono::steady_clock::now();
      const auto& v = this->clip();
      transform_->setData(data(), 0);
      effects_->setEffects(v.clipEffects);
      mask_->setValue(v.mask);
      panelTime += std::chrono::steady_clock::now() - start;
    });
    tandrel::bench::countPaints(window_, &paints_);
  }

  void commitWidth(double width) {
    tandrel::VideoClip next = clip();
    next.width = width;
    tandrel::updateItem(*controller_, next,
                        tandrel::panelUndoKey("v1", tandrel::PanelUndoKind::item, "w"));
  }
  void waitForPaint() {
    const int target = paints_ + 1;
    while (paints_ < target) Gtk::Main::iteration(true);
    settle();
  }
  // The time the three panels spent updating.
  std::chrono::steady_clock::duration panelTime{};

  int cardsRebuilt() const {
    int rebuilt = 0;
    for (std::size_t i = 0; i < cards_.size(); ++i) {
      if (i >= effects_->cards().size() || effects_->cards()[i] != cards_[i]) ++rebuilt;
    }
    return rebuilt;
  }

 private:
  const tandrel::VideoClip& clip() const { return controller_->composition().videos[0]; }
  tandrel::TransformPanelData data() const {
    tandrel::TransformPanelData d;
    d.transform = clip().transformAt(0);
    d.stretch = clip().scaleY;
    d.keyframes = clip().keyframes;
    d.endMs = clip().end();
    d.blend = clip().blend;
    return d;
  }

  int paints_ = 0;
  tandrel::Container container_;
  std::unique_ptr<tandrel::TimelineController> controller_;
  Gtk::Window window_;
  Gtk::ScrolledWindow scroller_;
  tandrel::TransformPanel* transform_ = nullptr;
  tandrel::EffectsStack* effects_ = nullptr;
  tandrel::MaskPanel* mask_ = nullptr;
  std::vector<tandrel::EffectCard*> cards_;
};

void BM_CommitReachingTheClipPanels(benchmark::State& state) {
  ClipPanels panels;
  int step = 0;
  std::chrono::steady_clock::duration beforeLayout{};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    panels.commitWidth(0.3 + 0.01 * (++step % 100));
    beforeLayout += std::chrono::steady_clock::now() - start;
    panels.waitForPaint();
  }
  state.counters["rows_rebuilt"] = panels.cardsRebuilt();
  // The commit and the panels' updates, before layout and paint.
  state.counters["commit_ms"] =
      benchmark::Counter(std::chrono::duration<double, std::milli>(beforeLayout).count(),
                         benchmark::Counter::kAvgIterations);
  // Of that, the three panels' updates.
  state.counters["panels_ms"] =
      benchmark::Counter(std::chrono::duration<double, std::milli>(panels.panelTime).count(),
                         benchmark::Counter::kAvgIterations);
}

void BM_CommitUpdatingOneRowInPlace(benchmark::State& state) { commitOnPanel(state, false); }
void BM_CommitRebuildingTheRows(benchmark::State& state) { commitOnPanel(state, true); }

TANDREL_WIDGET_BENCHMARK(BM_RepaintOneRowUnchanged, benchmark::kMillisecond);
TANDREL_WIDGET_BENCHMARK(BM_CommitUpdatingOneRowInPlace, benchmark::kMillisecond);
TANDREL_WIDGET_BENCHMARK(BM_CommitRebuildingTheRows, benchmark::kMillisecond);
TANDREL_WIDGET_BENCHMARK(BM_CommitReachingTheClipPanels, benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tandrel::bench::runWidgetBenchmarks(argc, argv); }
