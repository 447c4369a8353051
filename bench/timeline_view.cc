// The timeline view over a one-hour reel: 600 overlay items on 12 tracks (a
// third of them with waveforms), 300 main clips with filmstrips and 2,000
// caption lines. Frames of the lanes canvas painted into a 1600 x 560
// image, scroll and zoom steps up to a painted frame, a playhead move over
// the kept layers, a one-field commit and a hit test; the drag feedback of
// an item move, snapping and the drop target of a moved segment.
// The header column and the toolbar over a reel of 30 tracks and two
// caption lanes: a track switch toggled through the controller up to the
// painted frame (the row updated in place; "header_rebuilds" and
// "widgets_created" stay 0), a track added (the column rebuilt, up to the
// painted frame), the toolbar's enabled states per commit, and the second
// click on a caption line up to its focused text field (wall time: the
// focus waits for the next frame by design).
#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <glib.h>
#include <gtkmm/window.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "audio/waveform_data.h"
#include "captions/caption_cue.h"
#include "core/db/row_records.h"
#include "editor/timeline/timeline_geometry.h"
#include "editor/timeline/timeline_moves.h"
#include "editor/timeline_handle.h"
#include "editor/ui/timeline/timeline_toolbar.h"
#include "editor/ui/timeline/timeline_view.h"
#include "editor/ui/timeline/track_header.h"
#include "gtk_bench_main.h"
#include "long_reel.h"
#include "null_reel_store.h"
#include "support/ui/pointer_events.h"
#include "timeline/caption_cues.h"
#include "timeline/ops/split_segment.h"
#include "timeline/ops/tracks.h"
#include "timeline/reel.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"

namespace tandrel {
namespace {

namespace tg = timeline_geometry;

constexpr int kWidth = 1600;
constexpr int kHeight = 560;
constexpr int64_t kHourMs = 3600000;
constexpr int kAssets = 30;
constexpr int64_t kAssetMs = 120000;

void pump() {
  while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// A filmstrip of 40 frames, 128 x 72 each, in a temporary folder.
std::string writeStrip(const std::filesystem::path& folder, int index) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, 40 * 128, 72);
  auto cr = Cairo::Context::create(surface);
  for (int f = 0; f < 40; ++f) {
    cr->set_source_rgb((f * 37 % 255) / 255.0, (index * 53 % 255) / 255.0, 0.4);
    cr->rectangle(f * 128, 0, 128, 72);
    cr->fill();
  }
  const auto path = folder / ("strip" + std::to_string(index) + ".png");
  surface->write_to_png(path.string());
  return path.string();
}

Track trackOf(std::string id, TrackKind kind) {
  Track t;
  t.id = std::move(id);
  t.kind = kind;
  t.name = t.id;
  return t;
}

struct BenchReel {
  std::filesystem::path folder;
  std::unique_ptr<TimelineController> controller;
  std::shared_ptr<const std::map<std::string, MediaAsset>> assets;
  std::shared_ptr<const CaptionCueList> cues;
  WaveformsByPath waveforms;
  TimelineHandle handle;
  Gtk::Window window;
  TimelineView* view = nullptr;

  BenchReel() {
    folder = std::filesystem::temp_directory_path() /
             ("tandrel-bench-timeline-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::map<std::string, MediaAsset> assetMap;
    for (int i = 0; i < kAssets; ++i) {
      MediaAsset asset;
      asset.id = "asset" + std::to_string(i);
      asset.localPath = (folder / (asset.id + ".mp4")).string();
      asset.durationMs = kAssetMs;
      asset.stripPath = writeStrip(folder, i);
      assetMap[asset.id] = asset;
    }
    assets = std::make_shared<const std::map<std::string, MediaAsset>>(std::move(assetMap));

    Reel reel;
    reel.id = "bench";
    std::vector<ReelSegment> segments;
    for (int i = 0; i < 300; ++i) {
      ReelSegment s;
      s.id = "seg" + std::to_string(i);
      s.assetId = "asset" + std::to_string(i % kAssets);
      s.startMs = (int64_t{7000} * i) % (kAssetMs - 12000);
      s.endMs = s.startMs + 12000;
      segments.push_back(s);
    }
    reel.segments = SharedList<ReelSegment>(std::move(segments));

    ReelComposition c;
    std::vector<Track> tracks;
    std::vector<TextOverlay> texts;
    std::vector<VideoClip> videos;
    std::vector<AudioClip> sounds;
    std::vector<uint8_t> peaks(size_t{50} * 600);
    for (std::size_t i = 0; i < peaks.size(); ++i) peaks[i] = uint8_t((i * 97) % 256);
    for (int t = 0; t < 12; ++t) {
      const TrackKind kind = t < 4 ? TrackKind::text : t < 8 ? TrackKind::video : TrackKind::audio;
      const std::string trackId = "track" + std::to_string(t);
      tracks.push_back(trackOf(trackId, kind));
      for (int i = 0; i < 50; ++i) {
        const int64_t start = i * 72000 + t * 1000;
        const int64_t length = 30000 + (i % 4) * 10000;
        const std::string id = trackId + "-" + std::to_string(i);
        if (kind == TrackKind::text) {
          TextOverlay text;
          text.id = id;
          text.trackId = trackId;
          text.text = "Title " + id;
          text.start = start;
          text.end = start + length;
          texts.push_back(text);
        } else if (kind == TrackKind::video) {
          VideoClip video;
          video.id = id;
          video.trackId = trackId;
          video.path = "/media/broll" + std::to_string(i % 10) + ".mp4";
          video.start = start;
          video.duration = length;
          video.keepAudio = false;
          videos.push_back(video);
        } else {
          AudioClip sound;
          sound.id = id;
          sound.trackId = trackId;
          sound.path = (folder / ("music" + std::to_string(i % 20) + ".mp3")).string();
          sound.start = start;
          sound.duration = length;
          sounds.push_back(sound);
          auto& wave = waveforms[sound.path];
          if (!wave) wave = std::make_shared<const WaveformData>(WaveformData{50, peaks});
        }
      }
    }
    c.tracks = SharedList<Track>(tracks);
    c.texts = SharedList<TextOverlay>(texts);
    c.videos = SharedList<VideoClip>(videos);
    c.audioClips = SharedList<AudioClip>(sounds);
    c.captions.enabled = true;
    CaptionCueList lines;
    for (int i = 0; i < 2000; ++i) {
      CaptionCue cue;
      const int64_t start = i * (kHourMs / 2000);
      for (int w = 0; w < 4; ++w) {
        cue.words.push_back({.start = start + int64_t{400} * w,
                             .end = start + int64_t{400} * w + 350,
                             .text = "word" + std::to_string((i + w) % 97)});
      }
      cue.lineId = "line" + std::to_string(i);
      cue.trackKey = i % 5 == 0 ? "cap-2" : "";
      lines.push_back(std::move(cue));
    }
    std::vector<CaptionLine> stored(2);
    stored[0].id = "l0";
    stored[1].id = "l1";
    stored[1].trackKey = "cap-2";
    c.captions.lines = SharedList<CaptionLine>(stored);
    cues = std::make_shared<const CaptionCueList>(std::move(lines));
    controller = std::make_unique<TimelineController>(
        std::make_shared<NullReelStore>(), EditorSnapshot{std::move(reel), std::move(c)});

    view = Gtk::make_managed<TimelineView>();
    window.add(*view);
    window.set_default_size(TrackHeader::kWidth + kWidth + 20, kHeight + 80);
    window.show_all();
    configure();
    pump();
    // Wait for the filmstrips.
    for (int i = 0; i < 2000 && view->scene().filmstripsByAsset.size() < kAssets; ++i) {
      g_usleep(5000);
      pump();
    }
  }

  ~BenchReel() { std::filesystem::remove_all(folder); }

  void configure() {
    TimelineViewConfig config;
    config.controller = controller.get();
    config.assetsById = assets;
    config.captionCues = cues;
    config.waveformsByPath = &waveforms;
    config.handle = &handle;
    view->setConfig(std::move(config));
  }

  // The view at a zoom, scrolled to the middle of the reel.
  void showMiddleAt(double pixelsPerSecond) {
    view->setPixelsPerSecond(pixelsPerSecond);
    view->setScrollOffset(tg::xAt(kHourMs / 2, pixelsPerSecond) - kWidth / 2.0);
  }
};

BenchReel& reel() {
  static BenchReel* shared = new BenchReel;
  return *shared;
}

// One frame of the viewport at a zoom (px/s).
void BM_ViewportFrame(benchmark::State& state) {
  BenchReel& r = reel();
  r.showMiddleAt(double(state.range(0)));
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, kWidth, kHeight);
  auto cr = Cairo::Context::create(surface);
  TimelineCanvas& canvas = r.view->canvas();
  canvas.resetPaintedTiles();
  for (auto _ : state) {
    canvas.paint(cr, 0, 0, kWidth, kHeight);
    surface->flush();
  }
  state.counters["tiles"] = double(canvas.paintedTiles()) / double(state.iterations());
  state.counters["strips"] = double(r.view->scene().filmstripsByAsset.size());
}
TANDREL_WIDGET_BENCHMARK(BM_ViewportFrame, benchmark::kMillisecond)
    ->Arg(60)
    ->Arg(300)
    ->Arg(2)
    ->ArgName("px_per_s");

// One step of the horizontal scroll (50 px) or of Ctrl+wheel zoom at
// 60 px/s, up to the repainted viewport.
void BM_ScrollStep(benchmark::State& state) {
  BenchReel& r = reel();
  r.showMiddleAt(60);
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, kWidth, kHeight);
  auto cr = Cairo::Context::create(surface);
  const bool zoom = state.range(0) == 1;
  double direction = 1;
  for (auto _ : state) {
    if (zoom) {
      r.view->setZoom(r.view->pixelsPerSecond() * tg::wheelZoomFactor(50 * direction), 800);
    } else {
      r.view->setScrollOffset(r.view->scrollOffset() + 50 * direction);
    }
    direction = -direction;
    r.view->canvas().paint(cr, 0, 0, kWidth, kHeight);
    surface->flush();
  }
}
TANDREL_WIDGET_BENCHMARK(BM_ScrollStep, benchmark::kMillisecond)->Arg(0)->Arg(1)->ArgName("zoom");

// A playhead move while scrubbing: the view's work and the canvas's draw of
// its two damaged columns over the kept layers.
void BM_PlayheadMove(benchmark::State& state) {
  BenchReel& r = reel();
  r.showMiddleAt(60);
  TimelineCanvas& canvas = r.view->canvas();
  const int height = canvas.get_allocated_height();
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, kWidth, height);
  {
    auto whole = Cairo::Context::create(surface);
    gtk_widget_draw(GTK_WIDGET(canvas.gobj()), whole->cobj());
  }
  int64_t ms = kHourMs / 2;
  canvas.resetPaintedTiles();
  const int draws = canvas.draws();
  for (auto _ : state) {
    const int64_t from = ms;
    // Scrubbing back and forth across the shown 26 s.
    ms = kHourMs / 2 - 12000 + (ms - kHourMs / 2 + 12000 + 33) % 24000;
    r.view->setPlayhead(ms);
    auto cr = Cairo::Context::create(surface);
    for (const int64_t t : {from, ms}) {
      const Gdk::Rectangle column = canvas.playheadDamage(t);
      cr->rectangle(column.get_x(), column.get_y(), column.get_width(), column.get_height());
    }
    cr->clip();
    gtk_widget_draw(GTK_WIDGET(canvas.gobj()), cr->cobj());
  }
  state.counters["tiles"] = canvas.paintedTiles();
  state.counters["draws_per_move"] = double(canvas.draws() - draws) / double(state.iterations());
}
TANDREL_WIDGET_BENCHMARK(BM_PlayheadMove, benchmark::kMicrosecond);

// What a commit that changes one title's text costs the view: the lanes
// rebuilt, the headers updated in place (the commit itself not counted).
void BM_OneFieldCommit(benchmark::State& state) {
  BenchReel& r = reel();
  const int rebuilds = r.view->headerRebuilds();
  int n = 0;
  for (auto _ : state) {
    ReelComposition next = r.controller->composition();
    auto texts = next.texts.toVector();
    texts[std::size_t(n % 200)].text = "Edited " + std::to_string(n);
    next.texts = SharedList<TextOverlay>(std::move(texts));
    ++n;
    state.PauseTiming();
    r.controller->commit(std::move(next));
    state.ResumeTiming();
    r.configure();
  }
  state.counters["header_rebuilds"] = r.view->headerRebuilds() - rebuilds;
}
TANDREL_WIDGET_BENCHMARK(BM_OneFieldCommit, benchmark::kMicrosecond);

// The lanes after a split moved the later half of the 2,000 caption cues
// by 300 ms (each build gets a list of its own, as the editor hands out a
// changed list), with the caption tiles of the last build kept
// (kept_tiles:1) or made from nothing (kept_tiles:0, what moved cues cost
// before their tiles were kept). The track tiles are kept either way.
void BM_LanesAfterCaptionCuesMoved(benchmark::State& state) {
  BenchReel& r = reel();
  const bool kept = state.range(0) == 1;
  CaptionCueList moved = *r.cues;
  for (std::size_t i = moved.size() / 2; i < moved.size(); ++i) {
    CaptionCue& cue = moved[i];
    for (TimedWord& word : cue.words) {
      word.start += 300;
      word.end += 300;
    }
    if (cue.start) *cue.start += 300;
    if (cue.end) *cue.end += 300;
  }
  const std::vector<CaptionCueList> lists{*r.cues, std::move(moved)};
  const TimelineLaneFlags flags{r.controller->mainMagnet(), r.controller->linkage()};
  CaptionTileCache cache;
  timelineLanes(*r.controller, *r.assets, r.cues, cache, flags);
  // The editor holds its cue lists (the last one too, for undo): the lanes
  // never free one.
  std::shared_ptr<const CaptionCueList> held = r.cues;
  std::shared_ptr<const CaptionCueList> last;
  std::size_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    last = std::exchange(held, std::make_shared<const CaptionCueList>(lists[++n % 2]));
    if (!kept) {
      cache.byKey.clear();
      cache.cues.reset();
    }
    state.ResumeTiming();
    benchmark::DoNotOptimize(timelineLanes(*r.controller, *r.assets, held, cache, flags));
  }
}
TANDREL_WIDGET_BENCHMARK(BM_LanesAfterCaptionCuesMoved, benchmark::kMicrosecond)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("kept_tiles");

// A split in view that leaves the halves 300 ms shorter than the whole (as
// shortened fades do), so every later segment and caption cue moves, and
// its undo: the view's share of each commit (the lanes and what they
// damage; the commit itself not counted; each configuration gets a cue
// list of its own, as the editor hands out a changed list), and apart
// ("draw_us") the canvas's draw of what the commit damaged, into an image.
void BM_ViewAfterSplit(benchmark::State& state) {
  BenchReel& r = reel();
  r.showMiddleAt(60);
  TimelineCanvas& canvas = r.view->canvas();
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, canvas.get_allocated_width(),
                                             canvas.get_allocated_height());
  const auto draw = [&] {
    auto cr = Cairo::Context::create(surface);
    gtk_widget_draw(GTK_WIDGET(canvas.gobj()), cr->cobj());
  };
  const int64_t middle = kHourMs / 2;
  const auto& placements = r.controller->layout().placements;
  std::size_t at = 0;
  while (at + 1 < placements.size() && placements[at].endMs() <= middle) ++at;
  const int64_t splitEnd = placements[at].endMs();
  CaptionCueList moved = *r.cues;
  for (CaptionCue& cue : moved) {
    if (cueStart(cue) < splitEnd) continue;
    for (TimedWord& word : cue.words) {
      word.start -= 300;
      word.end -= 300;
    }
    if (cue.start) *cue.start -= 300;
    if (cue.end) *cue.end -= 300;
  }
  const std::vector<CaptionCueList> lists{std::move(moved), *r.cues};
  const std::shared_ptr<const CaptionCueList> original = r.cues;
  r.configure();
  draw();
  // The editor holds its cue lists (the last one too, for undo): the lanes
  // never free one.
  std::shared_ptr<const CaptionCueList> last;
  double drawMs = 0;
  int tiles = 0;
  for (auto _ : state) {
    for (const bool split : {true, false}) {
      state.PauseTiming();
      if (split) {
        Reel reel = r.controller->reel();
        std::vector<ReelSegment> segments = reel.segments.toVector();
        ReelSegment second = segments[at].withId("split");
        segments[at].endMs = segments[at].startMs + 5000;
        second.startMs = segments[at].endMs + 300;
        segments.insert(segments.begin() + std::ptrdiff_t(at) + 1, second);
        reel.segments = SharedList<ReelSegment>(std::move(segments));
        r.controller->commitReel(std::move(reel));
      } else {
        r.controller->undo();
      }
      last = std::exchange(r.cues, std::make_shared<const CaptionCueList>(lists[split ? 0 : 1]));
      state.ResumeTiming();
      r.configure();
      state.PauseTiming();
      canvas.resetPaintedTiles();
      const auto start = std::chrono::steady_clock::now();
      draw();
      drawMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
      tiles += canvas.paintedTiles();
      state.ResumeTiming();
    }
  }
  r.cues = original;
  r.configure();
  const double commits = 2.0 * double(state.iterations());
  state.counters["draw_us"] = drawMs * 1000 / commits;
  state.counters["tiles"] = tiles / commits;
}
TANDREL_WIDGET_BENCHMARK(BM_ViewAfterSplit, benchmark::kMicrosecond);

// The lanes alone after a split of the editor's long reel (200 segments of
// 900 ms with fades, keyframes and speeds, 300 overlays, 2,000 caption
// lines; the split moves every later segment and line) and after its undo,
// with the main tiles of the last build kept (kept_main:1) or made from
// nothing (kept_main:0, what every build cost before they were kept).
void BM_LanesAfterSplitOnLongReel(benchmark::State& state) {
  const bool kept = state.range(0) == 1;
  std::map<std::string, MediaAsset> assets;
  for (int i = 0; i < 10; ++i) {
    MediaAsset& asset = assets["a" + std::to_string(i)];
    asset.id = "a" + std::to_string(i);
    asset.localPath = "/home/someone/Videos/source-" + asset.id + ".mp4";
  }
  TimelineController controller(std::make_shared<NullReelStore>(),
                                EditorSnapshot{longReelSegments(), longReel().withDefaultTracks()});
  const PlacedSegment& middle = controller.layout().placements[100];
  const int64_t at = middle.startMs + middle.playingMs() / 2;
  const auto cuesNow = [&controller] {
    return std::make_shared<const CaptionCueList>(
        buildCaptionCues(controller.layout(), controller.composition().captions, {}).first);
  };
  const TimelineLaneFlags flags{controller.mainMagnet(), controller.linkage()};
  CaptionTileCache cache;
  std::shared_ptr<const CaptionCueList> cues = cuesNow();
  timelineLanes(controller, assets, cues, cache, flags);
  std::vector<std::shared_ptr<const CaptionCueList>> held;
  for (auto _ : state) {
    for (const bool split : {true, false}) {
      state.PauseTiming();
      if (split) {
        if (!splitSegmentAt(controller, at)) state.SkipWithError("not split");
      } else {
        controller.undo();
      }
      cues = cuesNow();
      // The editor holds its cue lists: the lanes never free one.
      held.push_back(cues);
      if (!kept) {
        cache.main = {};
        cache.mainTiles = {};
      }
      state.ResumeTiming();
      benchmark::DoNotOptimize(timelineLanes(controller, assets, cues, cache, flags));
    }
  }
  state.counters["main_tiles_made"] = double(cache.mainTilesBuilt);
  controller.dispose();
}
TANDREL_WIDGET_BENCHMARK(BM_LanesAfterSplitOnLongReel, benchmark::kMicrosecond)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("kept_main");

void BM_TileAt(benchmark::State& state) {
  BenchReel& r = reel();
  const auto& lanes = r.view->lanes();
  const double height = tg::contentHeight(lanes);
  std::mt19937 random(7);
  std::uniform_real_distribution<double> xs(0, tg::xAt(kHourMs, 60));
  std::uniform_real_distribution<double> ys(0, height);
  int hits = 0;
  for (auto _ : state) {
    hits += tg::tileAt(lanes, xs(random), ys(random), 60).has_value() ? 1 : 0;
  }
  state.counters["hit_rate"] = double(hits) / double(state.iterations());
}
TANDREL_WIDGET_BENCHMARK(BM_TileAt, benchmark::kMicrosecond);

// One pointer motion of an item move, up to the queued redraw: the
// gesture's commit, the lanes rebuilt (the editor's pane configures the
// view on every change) and the canvas damaged.
void BM_ItemMoveStep(benchmark::State& state) {
  BenchReel& r = reel();
  r.showMiddleAt(60);
  const auto listener = r.controller->addListener([&r] { r.configure(); });
  TimelineCanvas& canvas = r.view->canvas();
  // A title shown in the middle of the viewport.
  const auto& lanes = r.view->lanes();
  std::optional<std::pair<double, double>> at;
  for (std::size_t i = 0; i < lanes.size() && !at; ++i) {
    for (const TimelineTile& tile : lanes[i].tiles) {
      if (tile.kind != SelectionKind::text) continue;
      const double x = tg::xAt(tile.startMs, 60) - r.view->scrollOffset() + 40;
      if (x > 200 && x < kWidth - 200) {
        at = {x, tg::laneTop(lanes, i) + lanes[i].height / 2};
        break;
      }
    }
  }
  if (!at) {
    state.SkipWithError("no title in view");
    return;
  }
  testing::PointerEvents pointer(canvas);
  guint32 time = 1000;
  pointer.press(at->first, at->second, time);
  pointer.drag(at->first + 20, at->second, time += 16);
  double direction = 1;
  for (auto _ : state) {
    direction = -direction;
    pointer.drag(at->first + 20 + 10 * direction, at->second, time += 16);
  }
  pointer.release(at->first, at->second, time += 16);
  r.controller->removeListener(listener);
  pump();
}
TANDREL_WIDGET_BENCHMARK(BM_ItemMoveStep, benchmark::kMillisecond);

// Snapping a time over the whole reel's candidates (600 items, 300
// segments, 2,000 caption lines).
void BM_SnapTime(benchmark::State& state) {
  BenchReel& r = reel();
  r.showMiddleAt(60);
  std::mt19937 random(11);
  std::uniform_int_distribution<int64_t> times(0, kHourMs);
  int64_t sum = 0;
  for (auto _ : state) sum += r.view->snapTime(times(random), std::string("track0-3"));
  benchmark::DoNotOptimize(sum);
}
TANDREL_WIDGET_BENCHMARK(BM_SnapTime, benchmark::kMicrosecond);

// The drop target of a main segment dragged over the lanes.
void BM_SegmentDropTarget(benchmark::State& state) {
  BenchReel& r = reel();
  const auto& lanes = r.view->lanes();
  std::size_t main = 0;
  while (main < lanes.size() && !lanes[main].isMain) ++main;
  const TimelineTile tile = lanes[main].tiles[0];
  const double height = tg::contentHeight(lanes);
  std::mt19937 random(5);
  std::uniform_real_distribution<double> ys(0, height);
  int found = 0;
  for (auto _ : state) {
    const LaneTarget target = segmentDropTarget(lanes, tile, main, ys(random), *r.assets);
    found += target.lane || target.boundary ? 1 : 0;
  }
  state.counters["found"] = double(found) / double(state.iterations());
}
TANDREL_WIDGET_BENCHMARK(BM_SegmentDropTarget, benchmark::kMicrosecond);

// ---- headers, toolbar and caption lines typed in place

// 30 tracks of every kind and two caption lanes of stored lines (cues made
// from the controller at every change, as the editor makes them).
struct HeaderReel {
  std::unique_ptr<TimelineController> controller;
  std::shared_ptr<const std::map<std::string, MediaAsset>> assets =
      std::make_shared<const std::map<std::string, MediaAsset>>();
  Gtk::Window window;
  TimelineView* view = nullptr;
  int paints = 0;

  HeaderReel() {
    Reel reel;
    reel.id = "headers";
    std::vector<ReelSegment> segments;
    for (int i = 0; i < 20; ++i) {
      ReelSegment s;
      s.id = "seg" + std::to_string(i);
      s.assetId = "asset";
      s.startMs = 0;
      s.endMs = 5000;
      segments.push_back(s);
    }
    reel.segments = SharedList<ReelSegment>(std::move(segments));
    ReelComposition c;
    std::vector<Track> tracks;
    const TrackKind kinds[] = {TrackKind::video, TrackKind::sticker, TrackKind::text,
                               TrackKind::audio, TrackKind::effect};
    for (int t = 0; t < 30; ++t) tracks.push_back(trackOf("t" + std::to_string(t), kinds[t % 5]));
    c.tracks = SharedList<Track>(std::move(tracks));
    c.captions.enabled = true;
    std::vector<CaptionLine> lines;
    for (int i = 0; i < 60; ++i) {
      CaptionLine line;
      line.id = "line" + std::to_string(i);
      line.start = int64_t{i} * 1500;
      line.end = line.start + 1200;
      std::vector<CaptionWord> words;
      for (int w = 0; w < 3; ++w) {
        words.push_back({.text = "word" + std::to_string(i + w),
                         .start = int64_t{w} * 400,
                         .end = int64_t{w} * 400 + 350});
      }
      line.words = SharedList<CaptionWord>(std::move(words));
      line.trackKey = i % 3 == 0 ? "cap-2" : "";
      lines.push_back(std::move(line));
    }
    c.captions.lines = SharedList<CaptionLine>(std::move(lines));
    controller = std::make_unique<TimelineController>(
        std::make_shared<NullReelStore>(), EditorSnapshot{std::move(reel), std::move(c)});
    controller->addListener([this] { configure(); });
    view = Gtk::make_managed<TimelineView>();
    window.add(*view);
    window.set_default_size(TrackHeader::kWidth + 1200, 1400);
    window.show_all();
    configure();
    pump();
    tandrel::bench::countPaints(window, &paints);
  }

  void configure() {
    TimelineViewConfig config;
    config.controller = controller.get();
    config.assetsById = assets;
    config.captionCues = std::make_shared<const CaptionCueList>(
        buildCaptionCues(controller->layout(), controller->composition().captions, {}).first);
    config.setTool = [](TrimTool) {};
    config.setSnapping = [](bool) {};
    config.setMainMagnet = [](bool) {};
    config.splitAtPlayhead = [](std::optional<bool>) {};
    view->setConfig(std::move(config));
  }

  void waitForPaint() {
    const int target = paints + 1;
    while (paints < target) Gtk::Main::iteration(true);
    pump();
  }
};

HeaderReel& headerReel() {
  static HeaderReel* shared = new HeaderReel;
  return *shared;
}

// Every widget below the root, the root included.
int widgetCount(Gtk::Widget& root) {
  int n = 1;
  if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
    for (Gtk::Widget* child : container->get_children()) n += widgetCount(*child);
  }
  return n;
}

void BM_TrackSwitchInPlace(benchmark::State& state) {
  HeaderReel& r = headerReel();
  // The first video track's row (the column's rows follow the lanes).
  TrackHeader* header = nullptr;
  const auto& lanes = r.view->lanes();
  const auto rows = r.view->headerColumn().get_children();
  for (std::size_t i = 0; i < lanes.size(); ++i) {
    if (lanes[i].track && lanes[i].track->kind == TrackKind::video) {
      header = dynamic_cast<TrackHeader*>(rows[i + 1]);  // after the ruler's spacer
      break;
    }
  }
  if (!header || !header->hideButton()) {
    state.SkipWithError("no video track row");
    return;
  }
  const int rebuilds = r.view->headerRebuilds();
  const int widgets = widgetCount(r.view->headerColumn());
  for (auto _ : state) {
    header->hideButton()->clicked();
    r.waitForPaint();
  }
  state.counters["header_rebuilds"] = r.view->headerRebuilds() - rebuilds;
  state.counters["widgets_created"] = widgetCount(r.view->headerColumn()) - widgets;
}
TANDREL_WIDGET_BENCHMARK(BM_TrackSwitchInPlace, benchmark::kMillisecond);

void BM_AddTrackRebuildsHeaders(benchmark::State& state) {
  HeaderReel& r = headerReel();
  int n = 0;
  for (auto _ : state) {
    const std::string id = "added" + std::to_string(n++);
    addTrack(*r.controller, TrackKind::text, id);
    r.waitForPaint();
    state.PauseTiming();
    deleteTrack(*r.controller, id);
    r.waitForPaint();
    state.ResumeTiming();
  }
}
TANDREL_WIDGET_BENCHMARK(BM_AddTrackRebuildsHeaders, benchmark::kMillisecond);

void BM_ToolbarStatesPerCommit(benchmark::State& state) {
  HeaderReel& r = headerReel();
  TimelineToolbar& toolbar = r.view->toolbar();
  for (auto _ : state) toolbar.update();
}
TANDREL_WIDGET_BENCHMARK(BM_ToolbarStatesPerCommit, benchmark::kMicrosecond);

void BM_SecondClickToFocusedField(benchmark::State& state) {
  HeaderReel& r = headerReel();
  r.view->setScrollOffset(0);
  pump();
  const auto& lanes = r.view->lanes();
  std::optional<std::pair<double, double>> at;
  for (std::size_t i = 0; i < lanes.size() && !at; ++i) {
    if (!lanes[i].isCaption() || lanes[i].tiles.empty()) continue;
    const TimelineTile& tile = lanes[i].tiles[0];
    const double middle = double(tile.startMs + tile.endMs) / 2.0;
    at = {tg::xAt(int64_t(middle), r.view->pixelsPerSecond()),
          tg::laneTop(lanes, i) + lanes[i].height / 2};
  }
  if (!at) {
    state.SkipWithError("no caption line in view");
    return;
  }
  testing::PointerEvents pointer(r.view->canvas());
  Gtk::Entry& entry = r.view->inlineCaptionEntry();
  guint32 time = 100000;
  for (auto _ : state) {
    state.PauseTiming();
    pointer.click(at->first, at->second, time += 1000);
    pump();
    state.ResumeTiming();
    pointer.click(at->first, at->second, time += 100);
    while (!entry.is_focus()) Gtk::Main::iteration(true);
    state.PauseTiming();
    r.view->commitInlineCaption(false);
    pump();
    state.ResumeTiming();
  }
}
TANDREL_WIDGET_BENCHMARK(BM_SecondClickToFocusedField, benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tandrel

int main(int argc, char** argv) { return tandrel::bench::runWidgetBenchmarks(argc, argv); }
