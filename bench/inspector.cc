// One committed value on an inspector panel of 40 numeric rows, on the
// current X display (make bench runs it under Xvfb). Each iteration is one
// commit: the owner gets the value and updates the row in place, or builds
// the 40 rows again; then the main loop runs until the next frame is painted
// and nothing else is pending. The CPU column is the cost of the commit; the
// wall time also holds the wait for the frame clock's next frame.
#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "controls/ui/labeled_slider.h"
#include "gtk_bench_main.h"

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

void BM_CommitUpdatingOneRowInPlace(benchmark::State& state) { commitOnPanel(state, false); }
void BM_CommitRebuildingTheRows(benchmark::State& state) { commitOnPanel(state, true); }

TANDREL_WIDGET_BENCHMARK(BM_RepaintOneRowUnchanged, benchmark::kMillisecond);
TANDREL_WIDGET_BENCHMARK(BM_CommitUpdatingOneRowInPlace, benchmark::kMillisecond);
TANDREL_WIDGET_BENCHMARK(BM_CommitRebuildingTheRows, benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tandrel::bench::runWidgetBenchmarks(argc, argv); }
