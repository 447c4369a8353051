// The editor's sound panels taking new values in place, on the current X
// display (make bench runs it under Xvfb). Each iteration is one change; the
// main loop then runs until the next frame is painted.
// BM_MixerLevelUpdate hands a 12-strip mixer (the main strip and 11 audio
// tracks) new levels, as playback does about every 33 ms: "update_ms" is
// setLevels before layout and paint, "widgets_created" the widgets that were
// not there before.
// BM_AudioPanelCommit commits one mix change (the main volume, key "mix")
// through a real TimelineController while the Audio panel shows it;
// BM_AudioClipInspectorCommit commits one volume change of an audio clip
// with two volume keys while its inspector shows it. "commit_ms" is the
// commit and the panel's update before layout and paint.
#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/container.h"
#include "core/ffmpeg_service.h"
#include "editor/ui/audio/audio_clip_inspector.h"
#include "editor/ui/audio/audio_panel.h"
#include "editor/ui/audio/mixer_panel.h"
#include "gtk_bench_main.h"
#include "null_reel_store.h"
#include "timeline/editor_snapshot.h"
#include "timeline/mixer_levels.h"
#include "timeline/ops/audio_clips.h"
#include "timeline/timeline_controller.h"

namespace {

void settle() {
  while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

void collect(Gtk::Widget& widget, std::set<Gtk::Widget*>& out) {
  out.insert(&widget);
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    for (auto* child : container->get_children()) collect(*child, out);
  }
}

// A reel with 11 audio tracks, one clip each, and one widget shown in a
// window.
class SoundPanels {
 public:
  SoundPanels() {
    using namespace tandrel;
    ReelComposition composition;
    std::vector<Track> tracks;
    std::vector<AudioClip> clips;
    for (int i = 0; i < 11; ++i) {
      const std::string id = "a" + std::to_string(i);
      tracks.push_back({.id = id, .kind = TrackKind::audio});
      clips.push_back({.id = "c" + std::to_string(i),
                       .path = "/tmp/" + id + ".wav",
                       .trackId = id,
                       .start = 0,
                       .duration = 10000});
    }
    clips[0].volumeKeyframes =
        std::vector<VolumeKeyframe>{{.time = 1000, .level = 1.0}, {.time = 6000, .level = 0.4}};
    composition.tracks = tracks;
    composition.audioClips = clips;
    Reel reel;
    reel.id = "reel";
    controller_ = std::make_shared<TimelineController>(std::make_shared<NullReelStore>(),
                                                       EditorSnapshot{reel, composition});
    window_.set_default_size(900, 900);
  }
  ~SoundPanels() {
    window_.remove();
    settle();
  }

  void show(Gtk::Widget& widget) {
    shown_ = &widget;
    window_.add(widget);
    window_.show_all();
    settle();
    tandrel::bench::countPaints(window_, &paints_);
  }
  // Waits for the next frame; asks for one, since a value that moves
  // nothing on screen paints nothing.
  void waitForPaint() {
    shown_->queue_draw();
    const int target = paints_ + 1;
    while (paints_ < target) Gtk::Main::iteration(true);
    settle();
  }
  std::set<Gtk::Widget*> widgets() {
    std::set<Gtk::Widget*> out;
    collect(*shown_, out);
    return out;
  }

  tandrel::Container container_;
  std::shared_ptr<tandrel::TimelineController> controller_;

 private:
  int paints_ = 0;
  Gtk::Window window_;
  Gtk::Widget* shown_ = nullptr;
};

tandrel::MixerLevels levelsAt(int step) {
  tandrel::MixerLevels levels;
  const double v = 0.2 + 0.6 * (0.5 + 0.5 * std::sin(step * 0.3));
  levels.master = {v, v * 0.9, v * 0.7, v * 0.6};
  for (int i = 0; i < 11; ++i) {
    const double w = v * (0.5 + 0.04 * i);
    levels.byTrack.emplace_back("a" + std::to_string(i),
                                tandrel::StereoLevel{w, w, w * 0.7, w * 0.7});
  }
  return levels;
}

void BM_MixerLevelUpdate(benchmark::State& state) {
  SoundPanels panels;
  auto* mixer = Gtk::manage(new tandrel::MixerPanel(*panels.controller_, levelsAt(0)));
  panels.show(*mixer);
  int step = 0;
  std::size_t created = 0;
  std::chrono::steady_clock::duration update{};
  for (auto _ : state) {
    state.PauseTiming();
    const auto before = panels.widgets();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    mixer->setLevels(levelsAt(++step));
    update += std::chrono::steady_clock::now() - start;
    panels.waitForPaint();
    state.PauseTiming();
    for (auto* widget : panels.widgets()) created += before.contains(widget) ? 0 : 1;
    state.ResumeTiming();
  }
  state.counters["strips"] = double(mixer->stripCount());
  state.counters["widgets_created"] = double(created);
  state.counters["update_ms"] =
      benchmark::Counter(std::chrono::duration<double, std::milli>(update).count(),
                         benchmark::Counter::kAvgIterations);
}

void BM_AudioPanelCommit(benchmark::State& state) {
  SoundPanels panels;
  auto* panel =
      Gtk::manage(new tandrel::AudioPanel(panels.container_, panels.controller_, "p1", 0, {}));
  panels.show(*panel);
  int step = 0;
  std::chrono::steady_clock::duration commit{};
  for (auto _ : state) {
    tandrel::AudioMixSettings mix = panels.controller_->composition().audioMix;
    mix.mainVolume = 0.5 + 0.01 * (++step % 100);
    const auto start = std::chrono::steady_clock::now();
    panels.controller_->setAudioMix(mix);
    commit += std::chrono::steady_clock::now() - start;
    panels.waitForPaint();
  }
  state.counters["commit_ms"] =
      benchmark::Counter(std::chrono::duration<double, std::milli>(commit).count(),
                         benchmark::Counter::kAvgIterations);
}

void BM_AudioClipInspectorCommit(benchmark::State& state) {
  SoundPanels panels;
  auto* inspector = Gtk::manage(new tandrel::AudioClipInspector(
      panels.container_, panels.controller_, "c0", 3000,
      std::make_shared<tandrel::FfmpegService>(tandrel::ToolLocator{})));
  panels.show(*inspector);
  int step = 0;
  std::chrono::steady_clock::duration commit{};
  for (auto _ : state) {
    tandrel::AudioClip clip = panels.controller_->composition().audioClips[0];
    clip.volume = 0.5 + 0.01 * (++step % 100);
    const auto start = std::chrono::steady_clock::now();
    tandrel::updateAudioClip(*panels.controller_, clip, std::string("c0-vol"));
    commit += std::chrono::steady_clock::now() - start;
    panels.waitForPaint();
  }
  state.counters["commit_ms"] =
      benchmark::Counter(std::chrono::duration<double, std::milli>(commit).count(),
                         benchmark::Counter::kAvgIterations);
}

TANDREL_WIDGET_BENCHMARK(BM_MixerLevelUpdate, benchmark::kMillisecond);
TANDREL_WIDGET_BENCHMARK(BM_AudioPanelCommit, benchmark::kMillisecond);
TANDREL_WIDGET_BENCHMARK(BM_AudioClipInspectorCommit, benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tandrel::bench::runWidgetBenchmarks(argc, argv); }
