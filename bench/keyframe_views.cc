// The keyframe graph and the ease editor: painting the graph (340 × 120, 50
// keys, 5 lanes) from scratch and when only the playhead moved, the owner's
// refresh with the same list, the ease editor's paint, one drag step of a
// key committed on a 100-segment reel, and the auto-zoom dialog up to its
// first painted frame.
#include <benchmark/benchmark.h>
#include <cairomm/surface.h>
#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/keyframe_graph_model.h"
#include "editor/ui/inspector/auto_zoom_dialog.h"
#include "editor/ui/inspector/keyframe_graph.h"
#include "editor/ui/inspector/keyframe_painters.h"
#include "gtk_bench_main.h"
#include "l10n/app_localizations.h"
#include "l10n/ui/texts_scope.h"
#include "null_reel_store.h"
#include "timeline/ops/keyframes.h"
#include "timeline/placed_segment.h"
#include "timeline/reel.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"

namespace {

using namespace tandrel;

// Times painting at two levels: bare painters drawing into an image surface, and real widgets
// driven by running the GTK main loop by hand. fiftyKeys supplies the keys for both the graph
// painter benchmarks and GraphWindow, so their results concern the same graph. Runs that time a
// widget's frame first drain pending events, then count paints through bench::countPaints and
// block in the loop until the count rises. The drag benchmark needs no window and works on a
// TimelineController alone.
void settle() {
  while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// 50 keys over 10 s whose five values all move.
KeyframeList fiftyKeys() {
  std::vector<Keyframe> keys;
  for (int i = 0; i < 50; ++i) {
    // v climbs in sevenths and restarts at every seventh key, so neighbouring keys never share
    // values: key 8 has v = 1/7, giving x 0.14, y 0.86, width 1.14, opacity 0.57 and rotation
    // about 12.9. Key 49 lies at 9800 ms, inside the 10000 ms span used below.
    const double v = (i % 7) / 7.0;
    keys.push_back({.time = int64_t(i) * 200,
                    .x = v,
                    .y = 1 - v,
                    .width = 1 + v,
                    .opacity = 0.5 + v / 2,
                    .rotation = 90 * v,
                    .easing = i % 3 == 0 ? Easing::forPreset(EasePreset::easeInOut) : Easing{}});
  }
  return keys;
}

KeyframeGraphPainter graphPainter(const KeyframeList& keys) {
  return {.keyframes = keys,
          .lanes = shownKeyframeLanes(keys),
          .selectedSpan = 3,
          .axis = KeyframeGraphAxis::of(keys, 10000),
          .playheadMs = 2500};
}

void BM_GraphPaint(benchmark::State& state) {
  const KeyframeGraphPainter painter = graphPainter(fiftyKeys());
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 340, 120);
  auto cr = Cairo::Context::create(surface);
  // Surface and context are reused, so their creation stays out of the timing; flush makes cairo
  // finish its drawing within the timed pass.
  for (auto _ : state) {
    painter.paint(cr, 340, 120);
    surface->flush();
  }
}

// What a frame of playback paints: the graph body kept in a surface, the
// playhead line over it.
void BM_GraphPaintPlayheadOverBody(benchmark::State& state) {
  KeyframeGraphPainter painter = graphPainter(fiftyKeys());
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 340, 120);
  auto cr = Cairo::Context::create(surface);
  auto body = Cairo::Surface::create(surface, Cairo::CONTENT_COLOR_ALPHA, 340, 120);
  // Painted once before the loop, so the timed passes only copy the body and draw the line.
  painter.paintBody(Cairo::Context::create(body), 340, 120);
  for (auto _ : state) {
    // Wraps at the end of the axis: 9991 + 33 gives 24.
    painter.playheadMs = (painter.playheadMs + 33) % 10000;
    cr->set_source(body, 0, 0);
    cr->paint();
    painter.paintPlayhead(cr, 340, 120);
    surface->flush();
  }
}

void BM_EasePaint(benchmark::State& state) {
  const BezierEasePainter painter{.easing = Easing::custom(0.3, -0.2, 0.6, 1.3)};
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 96, 96);
  auto cr = Cairo::Context::create(surface);
  for (auto _ : state) {
    painter.paint(cr, 96, 96);
    surface->flush();
  }
}

// A graph in a window, refreshed by its owner as playback does: the same
// list, the playhead 33 ms further; each iteration waits for the frame.
class GraphWindow {
 public:
  // graph_ is built from inputs(), which reads keys_ and playhead_, so both must be declared
  // before it. Paints are counted only after settle(), which keeps the opening frames out of
  // paints_.
  GraphWindow() : keys_(fiftyKeys()), graph_(inputs()) {
    window_.set_default_size(340, 320);
    window_.add(graph_);
    window_.show_all();
    settle();
    bench::countPaints(window_, &paints_);
  }
  void refresh(int64_t playhead) {
    playhead_ = playhead;
    graph_.setInputs(inputs());
  }
  void waitForPaint() {
    // Counts from the present value, so an earlier frame does not satisfy the wait. The caller
    // must have caused a redraw first, since iteration(true) blocks until an event arrives.
    const int target = paints_ + 1;
    while (paints_ < target) Gtk::Main::iteration(true);
    settle();
  }

 private:
  KeyframeGraph::Inputs inputs() {
    return {.keyframes = keys_, .itemStartMs = 0, .durationMs = 10000, .playheadMs = playhead_};
  }
  KeyframeList keys_;
  int64_t playhead_ = 0;
  int paints_ = 0;
  Gtk::Window window_;
  KeyframeGraph graph_;
};

void BM_GraphRefreshSameListMovingPlayhead(benchmark::State& state) {
  GraphWindow window;
  int64_t playhead = 0;
  for (auto _ : state) {
    playhead = (playhead + 33) % 10000;
    window.refresh(playhead);
    window.waitForPaint();
  }
}

void BM_GraphRefreshSameListStill(benchmark::State& state) {
  GraphWindow window;
  // Only the first call changes the playhead, from 0 to 1234; the rest pass equal inputs. The main
  // loop is not run here, so no frame is included.
  for (auto _ : state) window.refresh(1234);
}

void BM_GraphDragStepCommit(benchmark::State& state) {
  Reel reel;
  reel.id = "r";
  std::vector<ReelSegment> segments;
  for (int i = 0; i < 100; ++i) {
    ReelSegment s;
    s.id = "s" + std::to_string(i);
    s.assetId = "a";
    s.startMs = int64_t(i) * 1000;
    s.endMs = int64_t(i) * 1000 + 3000;
    segments.push_back(s);
  }
  reel.segments = segments;
  ReelComposition composition;
  SegmentSettings settings;
  // s50 covers 50000 to 53000 ms of its source, so the three keys lie within it.
  settings.keyframes = KeyframeList{{.time = 50000}, {.time = 51000}, {.time = 52000}};
  composition = composition.withSegmentSettings("s50", settings);
  TimelineController controller(std::make_shared<NullReelStore>(),
                                EditorSnapshot{reel, composition});
  int step = 0;
  for (auto _ : state) {
    // Looked up afresh each step, because the previous commit may have replaced the layout.
    const PlacedSegment& placement = *controller.layout().placementOf("s50");
    const KeyframeList keys = placement.keyframesInPlacement();
    // The target cycles from 900 to 1099: step 1 gives 901, step 199 gives 1099, step 200 gives
    // 900. Successive steps thus ask for different times.
    const auto moved = keysWithMovedKeyframe(keys, 1, 900 + (++step % 200), placement.durationMs);
    if (moved) storeSegmentKeyframes(controller, "s50", *moved, "kf-graph-time");
  }
  controller.dispose();
}

void BM_AutoZoomDialogFirstFrame(benchmark::State& state) {
  Gtk::Window host;
  setScopeTexts(host, AppLocalizations::forLocale("en"));
  Gtk::Button context("context");
  host.add(context);
  host.show_all();
  settle();
  for (auto _ : state) {
    auto* dialog = new AutoZoomDialog(context, {}, true, false, {});
    int paints = 0;
    dialog->show_all();
    // Connecting after show_all() still catches the first frame, as GTK draws it from the main
    // loop.
    bench::countPaints(*dialog, &paints);
    while (paints == 0) Gtk::Main::iteration(true);
    // Closing the dialog and handling the events it leaves are kept out of the figure.
    state.PauseTiming();
    dialog->dismiss();
    settle();
    state.ResumeTiming();
  }
}

}  // namespace

TANDREL_WIDGET_BENCHMARK(BM_GraphPaint, benchmark::kMicrosecond);
TANDREL_WIDGET_BENCHMARK(BM_GraphPaintPlayheadOverBody, benchmark::kMicrosecond);
TANDREL_WIDGET_BENCHMARK(BM_EasePaint, benchmark::kMicrosecond);
TANDREL_WIDGET_BENCHMARK(BM_GraphRefreshSameListMovingPlayhead, benchmark::kMillisecond);
TANDREL_WIDGET_BENCHMARK(BM_GraphRefreshSameListStill, benchmark::kMicrosecond);
TANDREL_WIDGET_BENCHMARK(BM_GraphDragStepCommit, benchmark::kMicrosecond);
TANDREL_WIDGET_BENCHMARK(BM_AutoZoomDialogFirstFrame, benchmark::kMillisecond);

int main(int argc, char** argv) { return tandrel::bench::runWidgetBenchmarks(argc, argv); }
