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
// The BM_ClipInspector* benchmarks show the clip inspector of the inspector
// panel over a 100-segment reel: a slider step committed through the
// controller (the rows follow in place), a switch of the selection between
// two segments ("rows_created" counts widgets that were not there before),
// and the inspector built from nothing selected to its first frame.
// BM_CommitReachingTheNodeStrip toggles the first node of a 13-node timeline
// grade through the colour node list (a commit through a real
// TimelineController); the strip updates its cards in place
// ("cards_rebuilt" counts cards that were not kept).
// BM_CommitReachingTheVideoClipInspector commits one transform change of an
// overlay video (6 effects, a mask, a chroma key, an advanced crop, its own
// sound) through a real TimelineController while its VideoClipInspector shows
// it with every section open; "commit_ms" is the commit and the inspector's
// update before layout and paint, "rows_rebuilt" the widgets that were not
// there before the commit.
// BM_NodeInspectorSliderCommit moves the exposure slider of the selected
// primary node in the colour node list's inspector; the commit goes through
// a real TimelineController and the inspector updates its rows in place
// ("rows_rebuilt" is 1 when the slider row was replaced).
// BM_GradeTabSliderCommit moves the orange saturation slider of the legacy
// grading panel (commit through a real TimelineController, rows updated in
// place; "widgets_created" counts widgets that were not there before), and
// BM_CurveEditorDragStep is one drag step of an inner knot of its master
// curve: the motion event, the commit and the repaint of the 65-point curve.
#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bench_files.h"
#include "color/color_enums.h"
#include "color/grade_operation.h"
#include "color/ui/curve_editor.h"
#include "controls/ui/choice_chips.h"
#include "controls/ui/compact_slider.h"
#include "controls/ui/inspector_section.h"
#include "controls/ui/labeled_slider.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/db/db_session.h"
#include "core/method_channel.h"
#include "editor/ui/color/color_node_panel.h"
#include "editor/ui/color/grade_node_inspector.h"
#include "editor/ui/color/grade_node_strip.h"
#include "editor/ui/color/grade_wheels_panel.h"
#include "editor/ui/inspector/inspector_panel.h"
#include "editor/ui/reframe/effects_stack.h"
#include "editor/ui/reframe/mask_panel.h"
#include "editor/ui/reframe/transform_panel.h"
#include "editor/ui/reframe/video_clip_inspector.h"
#include "fx/panel_undo_keys.h"
#include "fx/segmentation_service_provider.h"
#include "gtk_bench_main.h"
#include "null_reel_store.h"
#include "timeline/color_studio_controller.h"
#include "timeline/editor_snapshot.h"
#include "timeline/ops/item_updates.h"
#include "timeline/ops/transforms.h"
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

// An overlay video's inspector with every section open over a real
// controller; the segmentation service finds no helper (as on most systems).
class VideoInspectorBench {
 public:
  VideoInspectorBench()
      : container_({tandrel::segmentationServiceProvider.overrideWithValue(
            std::make_shared<const tandrel::SegmentationService>(tandrel::ToolLocator{},
                                                                 tandrel::ProcessRunner(),
                                                                 tandrel::SegmentEngine::auto_))}) {
    using namespace tandrel;
    VideoClip clip;
    clip.id = "v1";
    clip.path = "/tmp/v.mp4";
    clip.duration = 10000;
    clip.width = 0.5;
    clip.mask = PowerWindow{};
    clip.chromaKey = ChromaKey{};
    clip.reframe = ReframeSettings{};
    clip.reframe->keyframes = std::vector<CropKeyframe>{{.time = 0, .x = 0.4}, {.time = 5000}};
    clip.voiceEffect.preset = VoicePreset::robot;
    std::vector<ClipEffect> effects;
    for (int i = 0; i < 6; ++i) effects.push_back({EffectType(i * 2), 0.5});
    clip.clipEffects = effects;
    ReelComposition composition;
    composition.videos = std::vector<VideoClip>{clip};
    Reel reel;
    reel.id = "reel";
    controller_ = std::make_unique<TimelineController>(std::make_shared<NullReelStore>(),
                                                       EditorSnapshot{reel, composition});
    inspector_ = Gtk::manage(new VideoClipInspector(
        InspectorTarget{container_, *controller_, "v1", 2000, {}, [](const std::string&) {}}));
    for (auto* section : {&inspector_->backgroundSection(), &inspector_->maskSection(),
                          &inspector_->voiceSection()}) {
      section->setInitiallyExpanded(true);
    }
    scroller_.add(*inspector_);
    window_.set_default_size(380, 1000);
    window_.add(scroller_);
    window_.show_all();
    settle();
    tandrel::bench::countPaints(window_, &paints_);
  }
  ~VideoInspectorBench() {
    window_.remove();
    settle();
  }

  void commitWidth(double width) {
    tandrel::TransformSample sample = controller_->composition().videos[0].transformAt(2000);
    sample.scale = width;
    tandrel::setItemTransformAt(*controller_, "v1", sample, 2000, std::string("v1-w"));
  }
  void waitForPaint() {
    const int target = paints_ + 1;
    while (paints_ < target) Gtk::Main::iteration(true);
    settle();
  }
  std::set<Gtk::Widget*> widgets() {
    std::set<Gtk::Widget*> out;
    collect(*inspector_, out);
    return out;
  }

 private:
  static void collect(Gtk::Widget& widget, std::set<Gtk::Widget*>& out) {
    out.insert(&widget);
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
      for (auto* child : container->get_children()) collect(*child, out);
    }
  }

  int paints_ = 0;
  tandrel::Container container_;
  std::unique_ptr<tandrel::TimelineController> controller_;
  Gtk::Window window_;
  Gtk::ScrolledWindow scroller_;
  tandrel::VideoClipInspector* inspector_ = nullptr;
};

void BM_CommitReachingTheVideoClipInspector(benchmark::State& state) {
  VideoInspectorBench bench;
  int step = 0;
  std::size_t created = 0;
  std::chrono::steady_clock::duration beforeLayout{};
  for (auto _ : state) {
    state.PauseTiming();
    const auto before = bench.widgets();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    bench.commitWidth(0.3 + 0.01 * (++step % 100));
    beforeLayout += std::chrono::steady_clock::now() - start;
    bench.waitForPaint();
    state.PauseTiming();
    for (auto* widget : bench.widgets()) created += before.contains(widget) ? 0 : 1;
    state.ResumeTiming();
  }
  state.counters["rows_rebuilt"] = double(created);
  state.counters["commit_ms"] =
      benchmark::Counter(std::chrono::duration<double, std::milli>(beforeLayout).count(),
                         benchmark::Counter::kAvgIterations);
}

// The inspector panel over a controller of 100 segments of one project
// source, with the project and the source in a database of its own.
class ClipInspectorBench {
 public:
  ClipInspectorBench() {
    using namespace tandrel;
    const auto file = benchFolder("inspector") / "inspector.sqlite";
    std::filesystem::remove(file);
    db_ = AppDatabase::open(file);
    Project project;
    project.id = "p1";
    project.name = "Bench";
    MediaAsset asset;
    asset.id = "a1";
    asset.projectId = "p1";
    asset.title = "Source";
    asset.localPath = "/m/a1.mp4";
    asset.durationMs = 600'000;
    asset.width = 1920;
    asset.height = 1080;
    db_->run([&](DbSession& s) {
      s.insert(project);
      s.insert(asset);
    });
    std::vector<ProviderOverride> overrides;
    overrides.push_back(databaseProvider.overrideWithValue(db_));
    overrides.push_back(messengerProvider.overrideWithValue(&messenger_));
    container_.emplace(std::move(overrides));
    Reel reel;
    reel.id = "reel";
    reel.projectId = "p1";
    std::vector<ReelSegment> segments;
    for (int64_t i = 0; i < 100; ++i) {
      segments.push_back(ReelSegment{.id = "s" + std::to_string(i),
                                     .assetId = "a1",
                                     .startMs = i * 5000,
                                     .endMs = i * 5000 + 4000});
    }
    reel = reel.withSegments(std::move(segments));
    controller_ = std::make_unique<TimelineController>(std::make_shared<NullReelStore>(),
                                                       EditorSnapshot{reel, ReelComposition{}});
    panel_ = Gtk::manage(new InspectorPanel(*container_, *controller_, 0, {}, {}, MulticamSound{}));
    window_.set_default_size(380, 1000);
    window_.add(*panel_);
    window_.show_all();
    settle();
    tandrel::bench::countPaints(window_, &paints_);
  }
  ~ClipInspectorBench() {
    window_.remove();
    settle();
  }

  void select(const std::string& id) {
    controller_->select(
        id.empty() ? std::nullopt
                   : std::optional(tandrel::SelectedItem{tandrel::SelectionKind::segment, id}));
  }
  void commitSaturation(double value) {
    tandrel::SegmentSettings next = controller_->composition().segmentSettings("s1");
    next.saturation = value;
    controller_->updateSegmentSettings("s1", next, std::string("s1-sat"));
  }
  void waitForPaint() {
    const int target = paints_ + 1;
    while (paints_ < target) Gtk::Main::iteration(true);
    settle();
  }
  std::set<Gtk::Widget*> widgets() {
    std::set<Gtk::Widget*> out;
    collect(*panel_, out);
    return out;
  }

 private:
  static void collect(Gtk::Widget& widget, std::set<Gtk::Widget*>& out) {
    out.insert(&widget);
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
      for (auto* child : container->get_children()) collect(*child, out);
    }
  }

  int paints_ = 0;
  std::shared_ptr<tandrel::AppDatabase> db_;
  tandrel::Messenger messenger_;
  std::optional<tandrel::Container> container_;
  std::unique_ptr<tandrel::TimelineController> controller_;
  Gtk::Window window_;
  tandrel::InspectorPanel* panel_ = nullptr;
};

void BM_ClipInspectorSliderCommit(benchmark::State& state) {
  ClipInspectorBench bench;
  bench.select("s1");
  bench.waitForPaint();
  int step = 0;
  for (auto _ : state) {
    bench.commitSaturation(0.5 + 0.01 * (++step % 100));
    bench.waitForPaint();
  }
}

void BM_ClipInspectorSwitchSegment(benchmark::State& state) {
  ClipInspectorBench bench;
  bench.select("s1");
  bench.waitForPaint();
  bench.select("s2");
  bench.waitForPaint();
  int step = 0;
  std::size_t created = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto before = bench.widgets();
    state.ResumeTiming();
    bench.select(++step % 2 ? "s1" : "s2");
    bench.waitForPaint();
    state.PauseTiming();
    for (auto* widget : bench.widgets()) created += before.contains(widget) ? 0 : 1;
    state.ResumeTiming();
  }
  state.counters["rows_created"] = double(created);
}

void BM_ClipInspectorFirstFrame(benchmark::State& state) {
  ClipInspectorBench bench;
  for (auto _ : state) {
    state.PauseTiming();
    bench.select("");
    bench.waitForPaint();
    state.ResumeTiming();
    bench.select("s1");
    bench.waitForPaint();
  }
}

// The colour node list over a 13-node timeline grade, one node per kind,
// with the node of the id selected when given.
class NodeStripBench {
 public:
  explicit NodeStripBench(std::optional<std::string> selected = std::nullopt) {
    using namespace tandrel;
    std::vector<GradeNode> nodes;
    for (const auto& [kind, name] : gradeNodeKindNames()) {
      GradeNode node;
      node.id = "n" + std::to_string(nodes.size() + 1);
      node.op = defaultOperation(kind);
      nodes.push_back(node);
    }
    ReelComposition composition;
    composition.gradeGraph = GradeGraph{nodes};
    Reel reel;
    reel.id = "reel";
    controller_ = std::make_unique<TimelineController>(std::make_shared<NullReelStore>(),
                                                       EditorSnapshot{reel, composition});
    studio_ = std::make_unique<ColorStudioController>(*controller_);
    studio_->setTarget(ColorTarget::timeline);
    studio_->selectNode(std::move(selected));
    panel_ = Gtk::manage(new ColorNodePanel(container_, *studio_, 0));
    window_.set_default_size(760, 1200);
    window_.add(*panel_);
    window_.show_all();
    settle();
    cards_ = panel_->strip()->cards();
    tandrel::bench::countPaints(window_, &paints_);
  }
  ~NodeStripBench() { window_.remove(); }

  // The first card (always in view) is toggled, every card is updated.
  void toggleFirst() { panel_->toggleNode(studio_->gradeFor(0).nodes[0]); }
  void waitForPaint() {
    const int target = paints_ + 1;
    while (paints_ < target) Gtk::Main::iteration(true);
    settle();
  }
  tandrel::ColorNodePanel& panel() const { return *panel_; }
  int cardsRebuilt() const {
    int rebuilt = 0;
    const auto now = panel_->strip()->cards();
    for (std::size_t i = 0; i < cards_.size(); ++i) {
      if (i >= now.size() || now[i] != cards_[i]) ++rebuilt;
    }
    return rebuilt;
  }

 private:
  int paints_ = 0;
  tandrel::Container container_;
  std::unique_ptr<tandrel::TimelineController> controller_;
  std::unique_ptr<tandrel::ColorStudioController> studio_;
  Gtk::Window window_;
  tandrel::ColorNodePanel* panel_ = nullptr;
  std::vector<tandrel::GradeNodeCard*> cards_;
};

void BM_CommitReachingTheNodeStrip(benchmark::State& state) {
  NodeStripBench bench;
  for (auto _ : state) {
    bench.toggleFirst();
    bench.waitForPaint();
  }
  state.counters["cards_rebuilt"] = bench.cardsRebuilt();
}

void BM_NodeInspectorSliderCommit(benchmark::State& state) {
  NodeStripBench bench("n1");
  tandrel::GradeNodeInspector& inspector = *bench.panel().inspector();
  LabeledSlider* row = inspector.slider("ev");
  double value = 0.5;
  for (auto _ : state) {
    value = -value;
    gboolean handled = FALSE;
    g_signal_emit_by_name(row->slider().gobj(), "change-value", GTK_SCROLL_JUMP, value, &handled);
    bench.waitForPaint();
  }
  state.counters["rows_rebuilt"] = inspector.slider("ev") == row ? 0 : 1;
}

// The legacy grading panel over an empty reel, the orange hue range chosen.
class GradeTabBench {
 public:
  GradeTabBench() {
    using namespace tandrel;
    ReelComposition composition;
    auto curves = composition.colorAdjustments.curves.toMap();
    curves[CurveChannel::master] = CurvePoints(std::vector<CurvePoint>{{0, 0}, {0.5, 0.5}, {1, 1}});
    composition.colorAdjustments.curves = std::move(curves);
    Reel reel;
    reel.id = "reel";
    controller_ = std::make_shared<TimelineController>(std::make_shared<NullReelStore>(),
                                                       EditorSnapshot{reel, composition});
    PhotoMatchServices services;
    services.frames.assets = [](const std::string&) { return std::optional<MediaAsset>(); };
    services.projectFolder = [] { return std::optional<std::string>(); };
    services.nowMs = [] { return int64_t{0}; };
    panel_ = Gtk::manage(new GradeWheelsPanel(
        controller_, 0, [] {}, services));
    window_.set_default_size(420, 1400);
    window_.add(*panel_);
    window_.show_all();
    settle();
    panel_->hueChips()->chipOf(HueRange::orange)->clicked();
    settle();
    tandrel::bench::countPaints(window_, &paints_);
    widgets_ = widgetsOf(*panel_);
  }
  ~GradeTabBench() { window_.remove(); }

  void waitForPaint() {
    const int target = paints_ + 1;
    while (paints_ < target) Gtk::Main::iteration(true);
    settle();
  }
  tandrel::GradeWheelsPanel& panel() const { return *panel_; }
  int widgetsCreated() const {
    int created = 0;
    for (Gtk::Widget* widget : widgetsOf(*panel_)) created += widgets_.count(widget) == 0 ? 1 : 0;
    return created;
  }

 private:
  static std::set<Gtk::Widget*> widgetsOf(Gtk::Widget& root) {
    std::set<Gtk::Widget*> all{&root};
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
      for (Gtk::Widget* child : container->get_children()) all.merge(widgetsOf(*child));
    }
    return all;
  }

  int paints_ = 0;
  std::shared_ptr<tandrel::TimelineController> controller_;
  Gtk::Window window_;
  tandrel::GradeWheelsPanel* panel_ = nullptr;
  std::set<Gtk::Widget*> widgets_;
};

void BM_GradeTabSliderCommit(benchmark::State& state) {
  GradeTabBench bench;
  LabeledSlider& row = *bench.panel().hslSlider(1);
  double value = 0.5;
  for (auto _ : state) {
    value = -value;
    gboolean handled = FALSE;
    g_signal_emit_by_name(row.slider().gobj(), "change-value", GTK_SCROLL_JUMP, value, &handled);
    bench.waitForPaint();
  }
  state.counters["widgets_created"] = bench.widgetsCreated();
}

// Sends a button or motion event at the point of the curve editor.
void sendCurveEvent(tandrel::CurveEditor& editor, GdkEventType type, double x, double y,
                    guint32 time) {
  GdkEvent* event = gdk_event_new(type);
  GdkWindow* window = editor.get_window()->gobj();
  if (type == GDK_MOTION_NOTIFY) {
    event->motion.window = GDK_WINDOW(g_object_ref(window));
    event->motion.x = x;
    event->motion.y = y;
    event->motion.time = time;
    event->motion.state = GDK_BUTTON1_MASK;
  } else {
    event->button.window = GDK_WINDOW(g_object_ref(window));
    event->button.x = x;
    event->button.y = y;
    event->button.time = time;
    event->button.button = 1;
  }
  gtk_widget_event(GTK_WIDGET(editor.gobj()), event);
  gdk_event_free(event);
}

void BM_CurveEditorDragStep(benchmark::State& state) {
  GradeTabBench bench;
  tandrel::CurveEditor& curve = *bench.panel().curveEditor();
  const double side = curve.side();
  const double left = curve.squareLeft();
  const double top = curve.squareTop();
  // Picks the middle knot.
  sendCurveEvent(curve, GDK_BUTTON_PRESS, left + side / 2, top + side / 2, 1000);
  guint32 time = 1000;
  int step = 0;
  for (auto _ : state) {
    const double y = 0.3 + 0.4 * ((++step % 20) / 20.0);
    sendCurveEvent(curve, GDK_MOTION_NOTIFY, left + side / 2, top + (1 - y) * side, time += 16);
    bench.waitForPaint();
  }
  sendCurveEvent(curve, GDK_BUTTON_RELEASE, left + side / 2, top + side / 2, time + 16);
}

void BM_CommitUpdatingOneRowInPlace(benchmark::State& state) { commitOnPanel(state, false); }
void BM_CommitRebuildingTheRows(benchmark::State& state) { commitOnPanel(state, true); }

TANDREL_WIDGET_BENCHMARK(BM_RepaintOneRowUnchanged, benchmark::kMillisecond);
TANDREL_WIDGET_BENCHMARK(BM_CommitUpdatingOneRowInPlace, benchmark::kMillisecond);
TANDREL_WIDGET_BENCHMARK(BM_CommitRebuildingTheRows, benchmark::kMillisecond);
TANDREL_WIDGET_BENCHMARK(BM_CommitReachingTheClipPanels, benchmark::kMillisecond);
TANDREL_WIDGET_BENCHMARK(BM_CommitReachingTheVideoClipInspector, benchmark::kMillisecond);
TANDREL_WIDGET_BENCHMARK(BM_ClipInspectorSliderCommit, benchmark::kMillisecond);
TANDREL_WIDGET_BENCHMARK(BM_ClipInspectorSwitchSegment, benchmark::kMillisecond);
TANDREL_WIDGET_BENCHMARK(BM_ClipInspectorFirstFrame, benchmark::kMillisecond);
TANDREL_WIDGET_BENCHMARK(BM_CommitReachingTheNodeStrip, benchmark::kMillisecond);
TANDREL_WIDGET_BENCHMARK(BM_NodeInspectorSliderCommit, benchmark::kMillisecond);
TANDREL_WIDGET_BENCHMARK(BM_GradeTabSliderCommit, benchmark::kMillisecond);
TANDREL_WIDGET_BENCHMARK(BM_CurveEditorDragStep, benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tandrel::bench::runWidgetBenchmarks(argc, argv); }
