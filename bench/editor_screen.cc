// The editor screen on a long reel (200 segments, 300 overlays, 2,000
// caption lines; ten sources with ten-minute transcripts), on the current X
// display (make bench runs it under Xvfb) with the real players:
// - OpenToFirstFrame: from building the route's page to the end of the
//   first frame drawn with the loaded editor; first_video_ms: to the first
//   window frame that shows the video's picture in the preview (no_picture:
//   the share of openings where it did not show); stall_ms: the longest the main loop was
//   held meanwhile and in the second after (the bench's own looks at the
//   pixels left out); stalls_over_20ms, cpu_stalls_over_20ms: the turns
//   over 20 ms of wall and of main-thread CPU time; main_cpu_ms: the main thread's
//   CPU time to the first frame (libmpv is loaded first, as the
//   application's start-up does); frames_to_*, frame_cpu_to_*: the window's
//   frames to the first frame, the first video frame and the end of the
//   second after it, and the main thread's CPU time in them;
// - PlayheadUpdate: the main thread's CPU time of one playhead step while
//   playing (the listeners and the layer sync), and the widgets it made;
// - the saves: the main loop's share of one save (the composition is
//   encoded on the database's worker), the whole save until its answer,
//   and, as the anchor in the same run, what encoding on the main loop cost;
// - a drop of ten pictures and ten clips, automatic captions from the
//   transcripts and the colour studio's eyedropper;
// - the edits on the selection: a split at the playhead (its CPU counters
//   leave the preview's reload out; reload_cpu_ms is the reload's own), a
//   paste of fifty overlay items (fifty commits) and the context menu from
//   the call to its mapping (call_cpu_ms: the main thread's CPU time in it; first_call_cpu_ms:
//   the first opening's; alternating_call_cpu_ms: openings on a segment and
//   a text in turn, whose rows change state; prepare_cpu_ms: making the menu
//   ahead, which the editor does in an idle turn once its panes are filled;
//   window_widgets, mapped_widgets: the editor window's widgets, all and the
//   mapped ones, which the menu's grab walks; BENCH_WIDGETS=n prints each
//   subtree of at least n widgets).
#include <benchmark/benchmark.h>
#include <gtkmm.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/routes.h"
#include "app/ui/route_pages.h"
#include "bench_saved_reel.h"
#include "color/grade_graph.h"
#include "controls/ui/font_warm_up.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/db/db_session.h"
#include "core/ffmpeg_service.h"
#include "core/job_queue.h"
#include "core/main_loop.h"
#include "core/method_channel.h"
#include "core/reel_repository.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "core/transcript_repository.h"
#include "core/uuid.h"
#include "core/work_cpu.h"
#include "editor/editor_screen_state.h"
#include "editor/ui/reel_editor_screen.h"
#include "editor/ui/selection_context_menu.h"
#include "gtk_bench_main.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "l10n/ui/texts_scope.h"
#include "long_reel.h"
#include "media/project_providers.h"
#include "preview/editor_playback_state.h"
#include "preview/mpv_library.h"
#include "preview/preview_layers.h"
#include "preview/ui/preview_canvas_area.h"
#include "timeline/color_studio_controller.h"
#include "timeline/editor_snapshot.h"
#include "timeline/ops/selection.h"
#include "timeline/placed_segment.h"
#include "timeline/reel_records.h"
#include "timeline/repository_reel_store.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"
#include "transcribe/transcript.h"
#include "transcribe/transcript_store.h"

namespace tandrel {
namespace {

// The main loop's share of one save: the call, timed alone (a fixed
// number of saves: the manual time is so short that the library would ask
// for thousands).
void BM_SaveOnMainLoop(benchmark::State& state) {
  SavedReel reel;
  for (auto _ : state) {
    auto answer = std::make_shared<std::optional<Result<void>>>();
    const auto start = std::chrono::steady_clock::now();
    saveSnapshot(*reel.store, reel.snapshot, [answer](Result<void> r) { answer->emplace(r); });
    const auto took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(std::chrono::duration<double>(took).count());
    if (!SavedReel::waitForAnswer(answer)) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SaveOnMainLoop)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

// One save from the call to its answer on the main loop.
void BM_SaveUntilAnswered(benchmark::State& state) {
  SavedReel reel;
  for (auto _ : state) {
    auto answer = std::make_shared<std::optional<Result<void>>>();
    saveSnapshot(*reel.store, reel.snapshot, [answer](Result<void> r) { answer->emplace(r); });
    if (!SavedReel::waitForAnswer(answer)) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SaveUntilAnswered)->Iterations(40)->Unit(benchmark::kMillisecond);

// Anchor: the rows and text a save writes, made on the calling thread.
void BM_EncodeOnCallingThread(benchmark::State& state) {
  SavedReel reel;
  for (auto _ : state) {
    benchmark::DoNotOptimize(reelToSave(reel.snapshot->reel));
    benchmark::DoNotOptimize(encode(reel.snapshot->composition));
  }
}
BENCHMARK(BM_EncodeOnCallingThread)->Unit(benchmark::kMillisecond);

// ---- the screen

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// One 20-second 360x640 clip with sound at 30 fps, a key frame a second,
// shared by the ten sources; removed at exit.
const std::filesystem::path& benchClip() {
  struct Clip {
    Clip() {
      file = std::filesystem::temp_directory_path() / ("bench-editor-clip-" + newUuidV4() + ".mp4");
      const std::string command =
          "ffmpeg -v error -y -f lavfi -i testsrc2=size=360x640:rate=30:duration=20 -f lavfi -i "
          "sine=duration=20 -c:v libx264 -preset ultrafast -g 30 -pix_fmt yuv420p -c:a aac "
          "-shortest '" +
          file.string() + "'";
      if (std::system(command.c_str()) != 0) throw std::runtime_error("ffmpeg failed");
    }
    ~Clip() { std::filesystem::remove(file); }
    std::filesystem::path file;
  };
  static const Clip clip;
  return clip.file;
}

// Ten minutes of speech: 150 segments of ten words, a word every 400 ms.
Transcript tenMinuteTranscript() {
  std::vector<TranscriptSegment> segments;
  for (int64_t s = 0; s < 150; ++s) {
    std::vector<TranscriptWord> words;
    for (int64_t w = 0; w < 10; ++w) {
      const int64_t start = (s * 10 + w) * 400;
      words.push_back({start, start + 350, "word", 0.9});
    }
    segments.push_back(TranscriptSegment{s * 4000, s * 4000 + 3950, std::move(words)});
  }
  return Transcript{TranscriptSource::whisper, "en", SharedList<TranscriptSegment>(segments)};
}

// A data folder whose project "p" holds ten transcribed sources "a0".."a9"
// (the shared clip) and the long reel "r", its 200 segments cut from them.
struct LongReelProject {
  LongReelProject() {
    dir = std::filesystem::temp_directory_path() / ("bench-editor-screen-" + newUuidV4());
    std::filesystem::create_directories(dir / "project");
    db = AppDatabase::open(dir / "tandrel.sqlite");
    const DateTime now = DateTime::now();
    db->run([&](DbSession& s) {
      s.insert(Project{"p", "Bench", (dir / "project").string(), "local", now, now});
      for (int i = 0; i < 10; ++i) {
        MediaAsset asset;
        asset.id = "a" + std::to_string(i);
        asset.projectId = "p";
        asset.sourceType = "local";
        asset.sourceRef = asset.localPath = benchClip().string();
        asset.title = "Source " + std::to_string(i);
        asset.durationMs = 600'000;
        asset.width = 360;
        asset.height = 640;
        asset.createdAt = now;
        s.insert(asset);
      }
      s.insert(reelsInsert("r", "p", "Reel", "portrait9x16", "center", now, now));
    });
    const TranscriptRepository transcripts(db);
    const Transcript transcript = tenMinuteTranscript();
    for (int i = 0; i < 10; ++i)
      saveTranscript(transcripts, "a" + std::to_string(i), transcript).get();
    const Reel reel = longReelRow([](int i) {
      return std::pair{"a" + std::to_string(i % 10), (i % 19) * 1000};
    });
    auto store = std::make_shared<RepositoryReelStore>(std::make_shared<ReelRepository>(db));
    auto answer = std::make_shared<std::optional<Result<void>>>();
    saveSnapshot(*store, std::make_shared<const EditorSnapshot>(EditorSnapshot{reel, longReel()}),
                 [answer](Result<void> r) { answer->emplace(r); });
    if (!SavedReel::waitForAnswer(answer)) throw std::runtime_error("the reel was not saved");
  }
  ~LongReelProject() {
    db.reset();
    std::filesystem::remove_all(dir);
  }

  std::vector<ProviderOverride> overrides() {
    ToolLocator locator;
    locator.environment = {{"PATH", "/usr/bin:/bin"}};
    return {appPathsProvider.overrideWithValue(AppPaths(dir, dir / "work")),
            databaseProvider.overrideWithValue(db), messengerProvider.overrideWithValue(&messenger),
            initialSettingsProvider.overrideWithValue(
                std::map<std::string, std::string>{{"locale", "en"}}),
            toolLocatorProvider.overrideWithValue(locator)};
  }

  std::filesystem::path dir;
  std::shared_ptr<AppDatabase> db;
  Messenger messenger;
};

template <class T>
T* findWidget(Gtk::Widget& widget) {
  if (auto* found = dynamic_cast<T*>(&widget)) return found;
  auto* container = dynamic_cast<Gtk::Container*>(&widget);
  if (!container) return nullptr;
  T* found = nullptr;
  container->forall([&](Gtk::Widget& child) {
    if (!found) found = findWidget<T>(child);
  });
  return found;
}

int countWidgets(Gtk::Widget& widget) {
  int count = 1;
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    container->forall([&](Gtk::Widget& child) { count += countWidgets(child); });
  }
  return count;
}

// With BENCH_WIDGETS set: the widgets under each subtree of at least
// `least` widgets (all, and the mapped ones), as a tree on stderr.
struct WidgetTally {
  int all = 0;
  int mapped = 0;
};

WidgetTally tallyWidgets(GtkWidget* widget) {
  WidgetTally tally{1, gtk_widget_get_mapped(widget) ? 1 : 0};
  if (GTK_IS_CONTAINER(widget)) {
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer data) {
          const WidgetTally sub = tallyWidgets(child);
          static_cast<WidgetTally*>(data)->all += sub.all;
          static_cast<WidgetTally*>(data)->mapped += sub.mapped;
        },
        &tally);
  }
  return tally;
}

void printWidgetTree(GtkWidget* widget, int depth, int least) {
  const WidgetTally tally = tallyWidgets(widget);
  if (tally.all < least) return;
  std::fprintf(stderr, "%*s%s %s: %d (%d mapped)%s\n", depth * 2, "", G_OBJECT_TYPE_NAME(widget),
               gtk_widget_get_name(widget), tally.all, tally.mapped,
               gtk_widget_get_visible(widget) ? "" : " hidden");
  if (!GTK_IS_CONTAINER(widget)) return;
  struct Walk {
    int depth;
    int least;
  } walk{depth + 1, least};
  gtk_container_forall(
      GTK_CONTAINER(widget),
      [](GtkWidget* child, gpointer data) {
        const auto* w = static_cast<Walk*>(data);
        printWidgetTree(child, w->depth, w->least);
      },
      &walk);
}

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The bench's own work between turns of the main loop (looking at the
// window's pixels), which the watches below leave out of the turns.
struct OwnTime {
  double wallMs = 0;
  double cpuMs = 0;
};

OwnTime& benchOwnTime() {
  static OwnTime total;
  return total;
}

// Adds the time from its making to its end to the bench's own.
class OwnTimeScope {
 public:
  OwnTimeScope() = default;
  OwnTimeScope(const OwnTimeScope&) = delete;
  OwnTimeScope& operator=(const OwnTimeScope&) = delete;
  ~OwnTimeScope() {
    benchOwnTime().wallMs += msBetween(start_, Clock::now());
    benchOwnTime().cpuMs += threadCpuMs() - startCpu_;
  }

 private:
  Clock::time_point start_ = Clock::now();
  double startCpu_ = threadCpuMs();
};

// The longest gap between turns of a 2 ms timeout at high priority, less
// the 2 ms and the bench's own work: how long the main loop was held.
class StallWatch {
 public:
  StallWatch() {
    last_ = Clock::now();
    source_ = g_timeout_add_full(G_PRIORITY_HIGH, 2, &StallWatch::tick, this, nullptr);
  }
  ~StallWatch() { g_source_remove(source_); }
  double longestMs() const { return std::max(0.0, longest_ - 2); }
  // The most main-thread CPU time between two turns of the timeout: less
  // bound to the machine's load than the wall time.
  double longestCpuMs() const { return longestCpu_; }

 private:
  static gboolean tick(gpointer self) {
    auto* watch = static_cast<StallWatch*>(self);
    const auto now = Clock::now();
    const double cpu = threadCpuMs();
    const OwnTime own = benchOwnTime();
    watch->longest_ =
        std::max(watch->longest_, msBetween(watch->last_, now) - (own.wallMs - watch->own_.wallMs));
    watch->longestCpu_ =
        std::max(watch->longestCpu_, cpu - watch->lastCpu_ - (own.cpuMs - watch->own_.cpuMs));
    watch->last_ = now;
    watch->lastCpu_ = cpu;
    watch->own_ = own;
    return G_SOURCE_CONTINUE;
  }
  guint source_ = 0;
  Clock::time_point last_;
  double longest_ = 0;
  double lastCpu_ = threadCpuMs();
  double longestCpu_ = 0;
  OwnTime own_ = benchOwnTime();
};

// The window's frames and the main thread's CPU time in them (from the
// frame clock's start of a frame to its end: layout, drawing the widgets
// and putting the window on the screen).
class FrameWatch {
 public:
  struct Totals {
    int frames = 0;
    double cpuMs = 0;
  };

  explicit FrameWatch(Gtk::Window& window) {
    window.signal_realize().connect([this, &window] { watch(window.get_frame_clock()); });
  }
  ~FrameWatch() {
    for (gulong id : handlers_) g_signal_handler_disconnect(clock_, id);
  }
  const Totals& totals() const { return totals_; }

 private:
  void watch(const Glib::RefPtr<Gdk::FrameClock>& clock) {
    if (!clock || clock_) return;
    clock_ = clock->gobj();
    const auto on = [this](const char* signal, void (*handler)(GdkFrameClock*, FrameWatch*)) {
      handlers_.push_back(
          g_signal_connect(clock_, signal, G_CALLBACK(+handler), static_cast<gpointer>(this)));
    };
    on("before-paint", [](GdkFrameClock*, FrameWatch* self) { self->start_ = threadCpuMs(); });
    on("after-paint", [](GdkFrameClock*, FrameWatch* self) {
      ++self->totals_.frames;
      self->totals_.cpuMs += threadCpuMs() - self->start_;
    });
  }

  GdkFrameClock* clock_ = nullptr;
  std::vector<gulong> handlers_;
  double start_ = 0;
  Totals totals_;
};

// The turns that held the main loop over 20 ms (gaps between turns of a
// 2 ms timeout at high priority, less the 2 ms), from the watch's start,
// and those in which the main thread itself ran over 20 ms of CPU (less
// bound to the machine's load), the bench's own work left out;
// BENCH_STALLS=1 lists them at the end.
class LongTurnWatch {
 public:
  LongTurnWatch() {
    started_ = last_ = Clock::now();
    lastCpu_ = threadCpuMs();
    source_ = g_timeout_add_full(G_PRIORITY_HIGH, 2, &LongTurnWatch::tick, this, nullptr);
  }
  ~LongTurnWatch() {
    g_source_remove(source_);
    if (!std::getenv("BENCH_STALLS")) return;
    for (const Turn& turn : turns_) {
      std::fprintf(stderr, "turn at %7.1f ms held the loop %6.1f ms (CPU %6.1f ms)\n", turn.at,
                   turn.heldMs, turn.cpuMs);
    }
  }
  int count() const {
    return int(std::count_if(turns_.begin(), turns_.end(),
                             [](const Turn& turn) { return turn.heldMs > 20; }));
  }
  int countOverCpu() const {
    return int(std::count_if(turns_.begin(), turns_.end(),
                             [](const Turn& turn) { return turn.cpuMs > 20; }));
  }

 private:
  struct Turn {
    double at;
    double heldMs;
    double cpuMs;
  };

  static gboolean tick(gpointer self) {
    auto* watch = static_cast<LongTurnWatch*>(self);
    const auto now = Clock::now();
    const double cpu = threadCpuMs();
    const OwnTime own = benchOwnTime();
    const double held = msBetween(watch->last_, now) - 2 - (own.wallMs - watch->own_.wallMs);
    const double used = cpu - watch->lastCpu_ - (own.cpuMs - watch->own_.cpuMs);
    if (held > 20 || used > 20) {
      watch->turns_.push_back({msBetween(watch->started_, watch->last_), held, used});
    }
    watch->last_ = now;
    watch->lastCpu_ = cpu;
    watch->own_ = own;
    return G_SOURCE_CONTINUE;
  }
  guint source_ = 0;
  Clock::time_point started_, last_;
  double lastCpu_ = 0;
  OwnTime own_ = benchOwnTime();
  std::vector<Turn> turns_;
};

// The long reel's editor opened through its route in a 1600 x 1000 window.
class OpenEditor {
 public:
  OpenEditor()
      : container_(std::make_unique<Container>(project_.overrides())), frameWatch_(window_) {
    window_.set_default_size(1600, 1000);
    const auto texts = AppLocalizations::forLocale("en");
    setCurrentTexts(texts);
    setScopeTexts(window_, texts);
    window_.signal_draw().connect(
        [this](const Cairo::RefPtr<Cairo::Context>&) {
          ++draws_;
          return false;
        },
        true);
  }
  ~OpenEditor() {
    window_.remove();
    pump(300);  // the players let go
    container_->read(jobQueueProvider)->dispose();
    container_.reset();
  }

  // Builds the page and runs the main loop until the loaded editor was
  // drawn (the route's first frame) and the preview drew its first video
  // texture; false when either took over a minute (a loaded machine or a
  // profiler slows the opening many times over).
  bool open() {
    started_ = Clock::now();
    startCpu_ = threadCpuMs();
    auto* page = buildRoutePage(*container_, *matchRoute(reelEditRoute("p", "r")));
    screen_ = dynamic_cast<ReelEditorScreen*>(page);
    if (!screen_) return false;
    window_.add(*page);
    window_.show_all();
    const auto limit = started_ + std::chrono::seconds(60);
    // The loaded page is built (its keyboard scope made) after the reel loads.
    while (!screen_->shortcutsScope() && Clock::now() < limit) Gtk::Main::iteration(true);
    const int drawsBefore = draws_;
    while (draws_ == drawsBefore && Clock::now() < limit) Gtk::Main::iteration(true);
    firstFrame_ = Clock::now();
    firstFrameCpu_ = threadCpuMs() - startCpu_;
    framesAtFirstFrame_ = frameWatch_.totals();
    canvas_ = findWidget<PreviewCanvasArea>(*screen_);
    while ((!canvas_ || canvas_->framesRendered() == 0) && Clock::now() < limit) {
      Gtk::Main::iteration(true);
      if (!canvas_) canvas_ = findWidget<PreviewCanvasArea>(*screen_);
    }
    firstVideoFrame_ = Clock::now();
    return firstVideoFrame_ < limit;
  }

  // After open(): runs the main loop until the window's frame that shows the
  // video's picture (the preview's first texture can be drawn before libmpv
  // has a picture for it, black), each new frame looked at once; false when
  // none did within ten seconds. The first video frame is then that frame
  // (or the time it gave up).
  bool waitForPicture() {
    const auto limit = Clock::now() + std::chrono::seconds(10);
    int framesLookedAt = -1;
    while (Clock::now() < limit) {
      if (draws_ != framesLookedAt) {
        framesLookedAt = draws_;
        if (previewShowsPicture()) {
          firstVideoFrame_ = Clock::now();
          return true;
        }
      }
      Gtk::Main::iteration(true);
    }
    firstVideoFrame_ = Clock::now();
    return false;
  }

  // Whether the preview on the window shows the video's picture: the
  // clip's bright colours on some of a grid of points over the canvas.
  // Before the picture the canvas is black but for the overlays' and the
  // captions' white text.
  bool previewShowsPicture() {
    const OwnTimeScope own;
    int x = 0;
    int y = 0;
    if (!canvas_->get_mapped() || !canvas_->translate_coordinates(window_, 0, 0, x, y)) {
      return false;
    }
    const int width = canvas_->get_allocated_width();
    const int height = canvas_->get_allocated_height();
    if (width < 8 || height < 8) return false;
    const auto shown = Gdk::Pixbuf::create(window_.get_window(), x, y, width, height);
    if (!shown) return false;
    const guint8* pixels = shown->get_pixels();
    int points = 0;
    int coloured = 0;
    for (int row = 0; row < height; row += 4) {
      for (int column = 0; column < width; column += 4) {
        const guint8* p = pixels + std::ptrdiff_t(row) * shown->get_rowstride() +
                          std::ptrdiff_t(column) * shown->get_n_channels();
        ++points;
        if (std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 96) ++coloured;
      }
    }
    return coloured * 50 > points;
  }

  static void pump(int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) {
      while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
      g_usleep(1000);
    }
  }

  double firstFrameMs() const { return msBetween(started_, firstFrame_); }
  double firstVideoFrameMs() const { return msBetween(started_, firstVideoFrame_); }
  // The main thread's CPU time from the call to the first frame.
  double firstFrameCpuMs() const { return firstFrameCpu_; }
  // The window's frames to the first frame, and so far.
  const FrameWatch::Totals& framesAtFirstFrame() const { return framesAtFirstFrame_; }
  const FrameWatch::Totals& framesSoFar() const { return frameWatch_.totals(); }
  EditorScreenState& state() { return screen_->state(); }
  ReelEditorScreen& screen() { return *screen_; }
  Gtk::Window& window() { return window_; }
  Container& container() { return *container_; }

 private:
  LongReelProject project_;
  std::unique_ptr<Container> container_;
  Gtk::Window window_;
  FrameWatch frameWatch_;
  FrameWatch::Totals framesAtFirstFrame_;
  ReelEditorScreen* screen_ = nullptr;
  PreviewCanvasArea* canvas_ = nullptr;
  int draws_ = 0;
  Clock::time_point started_, firstFrame_, firstVideoFrame_;
  double startCpu_ = 0;
  double firstFrameCpu_ = 0;
};

void addFrames(FrameWatch::Totals& sum, const FrameWatch::Totals& more) {
  sum.frames += more.frames;
  sum.cpuMs += more.cpuMs;
}

// The window's frames to a point of the opening, per opening: how many, and
// the main thread's CPU time in them.
void reportFrames(benchmark::State& state, const std::string& to, const FrameWatch::Totals& sum) {
  const double n = double(state.iterations());
  state.counters["frames_to_" + to] = sum.frames / n;
  state.counters["frame_cpu_to_" + to] = sum.cpuMs / n;
}

void BM_OpenToFirstFrame(benchmark::State& state) {
  benchClip();
  // The application loads libmpv at start-up, and its fonts in idle turns
  // after its first frame, long before an editor opens.
  (void)mpvLibrary();
  bool fontsLoaded = false;
  warmUpFontsAndIcons([&fontsLoaded] { fontsLoaded = true; });
  while (!fontsLoaded) Gtk::Main::iteration(true);
  double firstVideo = 0;
  double stall = 0;
  double stallCpu = 0;
  double cpu = 0;
  FrameWatch::Totals toFirst, toVideo, toSettled;
  int longTurns = 0;
  int longCpuTurns = 0;
  int withoutPicture = 0;
  for (auto _ : state) {
    OpenEditor editor;
    StallWatch watch;
    LongTurnWatch turns;
    if (!editor.open()) state.SkipWithError("the editor did not show its first video frame");
    if (!editor.waitForPicture()) ++withoutPicture;
    addFrames(toFirst, editor.framesAtFirstFrame());
    addFrames(toVideo, editor.framesSoFar());
    OpenEditor::pump(1000);
    addFrames(toSettled, editor.framesSoFar());
    state.SetIterationTime(editor.firstFrameMs() / 1000);
    firstVideo += editor.firstVideoFrameMs();
    cpu += editor.firstFrameCpuMs();
    stall = std::max(stall, watch.longestMs());
    stallCpu = std::max(stallCpu, watch.longestCpuMs());
    longTurns += turns.count();
    longCpuTurns += turns.countOverCpu();
  }
  // Turns over 20 ms per opening, and those over 20 ms of the main thread's
  // CPU time.
  state.counters["stalls_over_20ms"] = double(longTurns) / double(state.iterations());
  state.counters["cpu_stalls_over_20ms"] = double(longCpuTurns) / double(state.iterations());
  // To the frame that shows the video's picture; an opening whose picture
  // did not show counts the ten seconds waited, and no_picture says so.
  state.counters["first_video_ms"] = firstVideo / double(state.iterations());
  state.counters["no_picture"] = double(withoutPicture) / double(state.iterations());
  state.counters["stall_ms"] = stall;
  state.counters["stall_cpu_ms"] = stallCpu;
  // Less bound to the machine's load than the wall times.
  state.counters["main_cpu_ms"] = cpu / double(state.iterations());
  reportFrames(state, "first", toFirst);
  reportFrames(state, "video", toVideo);
  // With the second after the first video frame, where the rest of the
  // page and the preview settle.
  reportFrames(state, "settled", toSettled);
}
BENCHMARK(BM_OpenToFirstFrame)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// One step of the playhead while playing, as the player's position moves
// it: the playhead's listeners and the layer sync, on the main thread's CPU
// clock; the frames it asks for are drawn untimed between steps.
void BM_PlayheadUpdate(benchmark::State& state) {
  benchClip();
  OpenEditor editor;
  if (!editor.open()) {
    state.SkipWithError("the editor did not open");
    return;
  }
  EditorScreenState& screen = editor.state();
  EditorPlaybackState& playback = screen.playback();
  screen.togglePlay();
  OpenEditor::pump(300);
  const int64_t length = std::max<int64_t>(screen.timelineLength(), 1);
  int widgetsMade = 0;
  double listeners = 0;
  for (auto _ : state) {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
    const int before = countWidgets(editor.window());
    const int64_t next = (playback.playheadMs + 33) % length;
    const double start = threadCpuMs();
    playback.playheadMs = next;
    if (playback.onPlayhead) playback.onPlayhead();
    const double heard = threadCpuMs();
    syncPreviewLayers(playback);
    state.SetIterationTime((threadCpuMs() - start) / 1000);
    listeners += heard - start;
    widgetsMade += std::max(0, countWidgets(editor.window()) - before);
  }
  state.counters["widgets_made"] = widgetsMade;
  // The listeners' share; the rest is the layer plan and sync.
  state.counters["listeners_us"] = listeners * 1000 / double(state.iterations());
  screen.togglePlay();
}
BENCHMARK(BM_PlayheadUpdate)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

// ---- what comes in from outside the timeline

// Ten 64x64 pictures and ten 2-second 360x640 clips with sound, fresh
// copies in a folder of their own.
std::vector<std::string> dropFiles(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  const auto made = [&](const std::string& name, const std::string& args) {
    const auto file = folder / name;
    const std::string command = "ffmpeg -v error -y " + args + " '" + file.string() + "'";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("ffmpeg failed");
    return file;
  };
  const auto picture = made("p.png", "-f lavfi -i color=c=red:s=64x64 -frames:v 1");
  const auto clip = made("c.mp4",
                         "-f lavfi -i testsrc2=size=360x640:rate=30:duration=2 -f lavfi -i "
                         "sine=duration=2 -c:v libx264 -preset ultrafast -pix_fmt yuv420p "
                         "-c:a aac -shortest");
  std::vector<std::string> files;
  for (int i = 0; i < 10; ++i) {
    const auto to = folder / ("picture" + std::to_string(i) + ".png");
    std::filesystem::copy_file(picture, to);
    files.push_back(to.string());
  }
  for (int i = 0; i < 10; ++i) {
    const auto to = folder / ("clip" + std::to_string(i) + ".mp4");
    std::filesystem::copy_file(clip, to);
    files.push_back(to.string());
  }
  return files;
}

// A drop of ten pictures and ten clips on the long reel: the wall time until
// all twenty are on the timeline; stall_ms: the longest the main loop was
// held meanwhile; duration_to_item_ms: the longest time from a source's
// row showing its duration (the project's watched list) to its clip on the
// timeline.
void BM_DropPicturesAndClips(benchmark::State& state) {
  benchClip();
  double stall = 0;
  double latency = 0;
  for (auto _ : state) {
    OpenEditor editor;
    if (!editor.open()) {
      state.SkipWithError("the editor did not open");
      return;
    }
    EditorScreenState& screen = editor.state();
    TimelineController& controller = *screen.controller();
    const auto folder =
        std::filesystem::temp_directory_path() / ("bench-editor-drop-" + newUuidV4());
    const auto files = dropFiles(folder);
    const std::size_t images = controller.composition().images.size();
    const std::size_t videos = controller.composition().videos.size();
    std::map<std::string, Clock::time_point> withDuration;
    std::map<std::string, Clock::time_point> placed;
    auto rows = editor.container().read(projectAssetsProvider("p"));
    auto listening = rows->listen([&](const Result<std::vector<MediaAsset>>& listed) {
      if (!listed.ok()) return;
      for (const auto& asset : listed.value()) {
        if (asset.durationMs > 0) withDuration.try_emplace(asset.id, Clock::now());
      }
    });
    const auto listener = controller.addListener([&] {
      for (const VideoClip& video : controller.composition().videos) {
        if (video.assetId) placed.try_emplace(*video.assetId, Clock::now());
      }
    });
    OpenEditor::pump(300);
    StallWatch watch;
    const auto started = Clock::now();
    screen.insertDroppedFiles(files, 0, std::nullopt);
    const auto limit = started + std::chrono::seconds(120);
    while (controller.composition().images.size() < images + 10 ||
           controller.composition().videos.size() < videos + 10) {
      if (Clock::now() > limit) {
        state.SkipWithError("the drop did not land in 120 s");
        break;
      }
      Gtk::Main::iteration(true);
    }
    state.SetIterationTime(msBetween(started, Clock::now()) / 1000);
    stall = std::max(stall, watch.longestMs());
    for (const auto& [id, at] : placed) {
      if (const auto seen = withDuration.find(id); seen != withDuration.end()) {
        latency = std::max(latency, msBetween(seen->second, at));
      }
    }
    controller.removeListener(listener);
    listening.cancel();
    std::filesystem::remove_all(folder);
  }
  state.counters["stall_ms"] = stall;
  state.counters["duration_to_item_ms"] = latency;
}
BENCHMARK(BM_DropPicturesAndClips)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Automatic captions of the long reel from nothing (its 200 segments over
// ten transcripts of 1,500 words): the main loop's time of the call.
void BM_AutoCaptions(benchmark::State& state) {
  benchClip();
  OpenEditor editor;
  if (!editor.open()) {
    state.SkipWithError("the editor did not open");
    return;
  }
  EditorScreenState& screen = editor.state();
  TimelineController& controller = *screen.controller();
  for (auto _ : state) {
    ReelComposition cleared = controller.composition();
    cleared.captions.lines.reset();
    controller.commit(std::move(cleared));
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
    const auto start = Clock::now();
    screen.addAutoCaptions();
    state.SetIterationTime(msBetween(start, Clock::now()) / 1000);
  }
  const auto& lines = controller.composition().captions.lines;
  state.counters["lines"] = lines ? double(lines->size()) : 0;
}
BENCHMARK(BM_AutoCaptions)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// The eyedropper on the long reel, from the click to the changed node; the
// anchor in the same run is the plain 480-pixel frame grab it makes.
void BM_ColorPick(benchmark::State& state) {
  benchClip();
  OpenEditor editor;
  if (!editor.open()) {
    state.SkipWithError("the editor did not open");
    return;
  }
  EditorScreenState& screen = editor.state();
  TimelineController& controller = *screen.controller();
  ColorStudioController* studio = screen.colorStudioOf();
  const PlacedSegment& first = controller.layout().placements.front();
  controller.select(SelectedItem{SelectionKind::segment, first.segment.id});
  GradeNode node;
  node.id = "pick";
  studio->setGrade(0, GradeGraph{{node}});
  studio->selectNode("pick");
  const auto ffmpeg = editor.container().read(ffmpegServiceProvider);
  double grab = 0;
  for (auto _ : state) {
    studio->setPickingColor(true);
    const auto start = Clock::now();
    screen.pickColorFromPreview({0.5, 0.5});
    const auto limit = start + std::chrono::seconds(20);
    while (studio->pickingColor() && Clock::now() < limit) Gtk::Main::iteration(true);
    state.SetIterationTime(msBetween(start, Clock::now()) / 1000);
    state.PauseTiming();
    const auto grabStart = Clock::now();
    (void)ffmpeg->grabRgbFrame(benchClip().string(), first.timelineToSource(0), 480);
    grab += msBetween(grabStart, Clock::now());
    state.ResumeTiming();
  }
  state.counters["plain_grab_ms"] = grab / double(state.iterations());
}
BENCHMARK(BM_ColorPick)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// ---- edits on the selection

void drainMainLoop() {
  while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// The same, for the work an edit left queued: a frame of its own for
// profiles.
[[gnu::noinline]] void drainQueuedWork() { drainMainLoop(); }

// The main thread's CPU time in the paint phase of the window's frame clock
// (drawing the window, which on Xvfb runs through the software GL of the
// preview): from the end of the layout phase to the end of the paint phase.
class PaintCpu {
 public:
  explicit PaintCpu(Gtk::Window& window) {
    clock_ = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
    // Connected after the toolkit's own handlers, so they run after them.
    layout_ = g_signal_connect(clock_, "layout", G_CALLBACK(&PaintCpu::layoutEnded), this);
    paint_ = g_signal_connect(clock_, "paint", G_CALLBACK(&PaintCpu::paintEnded), this);
  }
  ~PaintCpu() {
    g_signal_handler_disconnect(clock_, layout_);
    g_signal_handler_disconnect(clock_, paint_);
  }
  PaintCpu(const PaintCpu&) = delete;
  PaintCpu& operator=(const PaintCpu&) = delete;
  double ms() const { return ms_; }

 private:
  static void layoutEnded(GdkFrameClock*, gpointer self) {
    static_cast<PaintCpu*>(self)->start_ = threadCpuMs();
  }
  static void paintEnded(GdkFrameClock*, gpointer self) {
    auto* watch = static_cast<PaintCpu*>(self);
    if (watch->start_ >= 0) watch->ms_ += threadCpuMs() - watch->start_;
    watch->start_ = -1;
  }
  GdkFrameClock* clock_ = nullptr;
  gulong layout_ = 0;
  gulong paint_ = 0;
  double start_ = -1;
  double ms_ = 0;
};

// The main thread's CPU time counted to the preview's reload so far: the
// preview player's loading and reports, the preview's scene sent and its
// frames taken (work_cpu.h; its paint is in the window's paint phase).
double previewReloadCpuMs() {
  return workCpuMs(WorkKind::previewPlayer) + workCpuMs(WorkKind::previewFrame);
}

// A split of the segment under the playhead (nothing selected): the call
// with the screen's listeners, and the main-loop work it leaves queued; the
// preview's reload (a new playlist loaded at the playhead, a new frame)
// starts in the call and runs on its own afterwards. Undone between splits.
void BM_SplitAtPlayhead(benchmark::State& state) {
  benchClip();
  OpenEditor editor;
  if (!editor.open()) {
    state.SkipWithError("the editor did not open");
    return;
  }
  EditorScreenState& screen = editor.state();
  TimelineController& controller = *screen.controller();
  const PlacedSegment& middle = controller.layout().placements[100];
  screen.seekPreview(middle.startMs + middle.playingMs() / 2, false);
  OpenEditor::pump(300);
  const PaintCpu paint(editor.window());
  // BENCH_NO_WORK_CPU=1 leaves the counting off (the reload then reads 0), to
  // compare what counting costs.
  if (!std::getenv("BENCH_NO_WORK_CPU")) countWorkCpu(true);
  double callMs = 0;
  double callCpu = 0;
  double cpu = 0;
  double paintCpu = 0;
  double firstCallCpu = -1;
  double callReload = 0;
  double reload = 0;
  double reloadFrame = 0;
  double firstCallReload = 0;
  // The first split's main loop, less its paint and its reload.
  double firstMainLoop = -1;
  for (auto _ : state) {
    controller.select(std::nullopt);
    drainMainLoop();
    const double paintBefore = paint.ms();
    const double reloadBefore = previewReloadCpuMs();
    const double frameBefore = workCpuMs(WorkKind::previewFrame);
    const auto start = Clock::now();
    const double cpuStart = threadCpuMs();
    screen.splitAtPlayhead();
    const auto called = Clock::now();
    const double callSpent = threadCpuMs() - cpuStart;
    const double callReloadSpent = previewReloadCpuMs() - reloadBefore;
    callCpu += callSpent;
    callReload += callReloadSpent;
    if (firstCallCpu < 0) {
      firstCallCpu = callSpent;
      firstCallReload = callReloadSpent;
    }
    drainQueuedWork();
    const double spent = threadCpuMs() - cpuStart;
    cpu += spent;
    state.SetIterationTime(msBetween(start, Clock::now()) / 1000);
    if (firstMainLoop < 0) {
      firstMainLoop = spent - (paint.ms() - paintBefore) - (previewReloadCpuMs() - reloadBefore);
    }
    reload += previewReloadCpuMs() - reloadBefore;
    reloadFrame += workCpuMs(WorkKind::previewFrame) - frameBefore;
    callMs += msBetween(start, called);
    paintCpu += paint.ms() - paintBefore;
    state.PauseTiming();
    controller.undo();
    OpenEditor::pump(50);
    state.ResumeTiming();
  }
  countWorkCpu(false);
  const double n = double(state.iterations());
  // The call alone: the commit and the screen's listeners.
  state.counters["call_ms"] = callMs / n;
  // On the main thread's CPU clock (what load changes least), less the
  // preview's reload: the call, and the call with the work it left queued
  // less the window's paint.
  state.counters["call_cpu_ms"] = (callCpu - callReload) / n;
  // The splits after the first, which also builds the clip inspector that
  // the split's selection shows for the first time.
  if (n > 1) {
    state.counters["later_call_cpu_ms"] =
        (callCpu - firstCallCpu - (callReload - firstCallReload)) / (n - 1);
  }
  state.counters["main_loop_cpu_ms"] = (cpu - paintCpu - reload) / n;
  // The same for the splits after the first: the figure the target is about.
  if (n > 1) {
    state.counters["later_main_loop_cpu_ms"] = (cpu - paintCpu - reload - firstMainLoop) / (n - 1);
  }
  // The preview's reload on the main thread's CPU clock, in the call and the
  // work queued: the playlist built and loaded, the player's answers and
  // reports that came meanwhile and what they started, the scene sent to
  // the preview's render thread and its frames taken back (reload_frame_cpu_ms).
  // What comes after the queued work is left out.
  state.counters["reload_cpu_ms"] = reload / n;
  state.counters["reload_frame_cpu_ms"] = reloadFrame / n;
  // The counters as they read before the reload was told apart: with it.
  state.counters["call_with_reload_cpu_ms"] = callCpu / n;
  if (n > 1) {
    state.counters["later_call_with_reload_cpu_ms"] = (callCpu - firstCallCpu) / (n - 1);
  }
  state.counters["main_loop_with_reload_cpu_ms"] = (cpu - paintCpu) / n;
  state.counters["paint_cpu_ms"] = paintCpu / n;
}
BENCHMARK(BM_SplitAtPlayhead)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// Fifty text overlays pasted at the playhead past the reel's overlays:
// fifty commits with the screen's listeners, and the main-loop work they
// leave queued (the layer syncs). Undone between pastes, with the first
// original selected again.
void BM_PasteFiftyOverlays(benchmark::State& state) {
  benchClip();
  OpenEditor editor;
  if (!editor.open()) {
    state.SkipWithError("the editor did not open");
    return;
  }
  EditorScreenState& screen = editor.state();
  TimelineController& controller = *screen.controller();
  controller.select(SelectedItem{SelectionKind::text, std::string("text-0")});
  for (int i = 1; i < 50; ++i) {
    toggleSelection(controller, SelectedItem{SelectionKind::text, "text-" + std::to_string(i)});
  }
  screen.copySelection();
  if (screen.clipboardItems().size() != 50) {
    state.SkipWithError("the clipboard does not hold fifty items");
    return;
  }
  screen.seekPreview(120'000, false);
  OpenEditor::pump(300);
  const std::size_t texts = controller.composition().texts.size();
  const PaintCpu paint(editor.window());
  double callMs = 0;
  double callCpu = 0;
  double cpu = 0;
  double paintCpu = 0;
  for (auto _ : state) {
    drainMainLoop();
    const double paintBefore = paint.ms();
    const auto start = Clock::now();
    const double cpuStart = threadCpuMs();
    screen.pasteClipboard();
    const auto called = Clock::now();
    callCpu += threadCpuMs() - cpuStart;
    drainQueuedWork();
    cpu += threadCpuMs() - cpuStart;
    state.SetIterationTime(msBetween(start, Clock::now()) / 1000);
    callMs += msBetween(start, called);
    paintCpu += paint.ms() - paintBefore;
    state.PauseTiming();
    if (controller.composition().texts.size() != texts + 50) state.SkipWithError("not pasted");
    for (int i = 0; i < 60 && controller.composition().texts.size() > texts; ++i) controller.undo();
    // The originals selected again, as when they were copied.
    controller.select(SelectedItem{SelectionKind::text, std::string("text-0")});
    OpenEditor::pump(50);
    state.ResumeTiming();
  }
  const double n = double(state.iterations());
  // The fifty calls alone: the commits and the screen's listeners.
  state.counters["call_ms"] = callMs / n;
  // On the main thread's CPU clock, as for the split.
  state.counters["call_cpu_ms"] = callCpu / n;
  state.counters["main_loop_cpu_ms"] = (cpu - paintCpu) / n;
  state.counters["paint_cpu_ms"] = paintCpu / n;
}
BENCHMARK(BM_PasteFiftyOverlays)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The selection's context menu from the call (as a secondary click makes
// it) to the menu mapped on the screen.
void BM_ContextMenuMapped(benchmark::State& state) {
  benchClip();
  OpenEditor editor;
  if (!editor.open()) {
    state.SkipWithError("the editor did not open");
    return;
  }
  EditorScreenState& screen = editor.state();
  screen.controller()->select(SelectedItem{SelectionKind::text, std::string("text-5")});
  OpenEditor::pump(300);
  if (const char* least = std::getenv("BENCH_WIDGETS")) {
    printWidgetTree(GTK_WIDGET(editor.window().gobj()), 0, std::max(1, std::atoi(least)));
  }
  const WidgetTally windowWidgets = tallyWidgets(GTK_WIDGET(editor.window().gobj()));
  // What making the menu ahead costs the idle turn that does it, on an
  // anchor of its own.
  double prepareCpu = 0;
  {
    Gtk::Label anchor;
    const double before = threadCpuMs();
    prepareSelectionContextMenu(anchor, screen);
    prepareCpu = threadCpuMs() - before;
  }
  double callCpu = 0;
  double firstCpu = -1;
  for (auto _ : state) {
    drainMainLoop();
    const auto start = Clock::now();
    const double cpuStart = threadCpuMs();
    screen.ui().showSelectionContextMenu(200, 200);
    GList* menus = gtk_menu_get_for_attach_widget(GTK_WIDGET(editor.screen().gobj()));
    Gtk::Menu* menu = menus ? Glib::wrap(GTK_MENU(menus->data)) : nullptr;
    const auto limit = start + std::chrono::seconds(5);
    while (menu && !menu->get_mapped() && Clock::now() < limit) Gtk::Main::iteration(true);
    state.SetIterationTime(msBetween(start, Clock::now()) / 1000);
    const double cpu = threadCpuMs() - cpuStart;
    callCpu += cpu;
    if (firstCpu < 0) firstCpu = cpu;
    if (!menu || !menu->get_mapped()) {
      state.SkipWithError("the menu did not map");
      return;
    }
    state.PauseTiming();
    menu->popdown();
    OpenEditor::pump(30);
    state.ResumeTiming();
  }
  // Openings that alternate between a segment and the text, after the
  // timed ones: rows that change state each time, as when a user opens the
  // menu on one kind of item and then on another.
  const std::string segmentId = screen.controller()->reel().segments[3].id;
  double alternateCpu = 0;
  constexpr int kAlternations = 10;
  for (int i = 0; i < kAlternations; ++i) {
    screen.controller()->select(i % 2 == 0 ? SelectedItem{SelectionKind::segment, segmentId}
                                           : SelectedItem{SelectionKind::text, "text-5"});
    OpenEditor::pump(30);
    drainMainLoop();
    const double before = threadCpuMs();
    screen.ui().showSelectionContextMenu(200, 200);
    GList* menus = gtk_menu_get_for_attach_widget(GTK_WIDGET(editor.screen().gobj()));
    Gtk::Menu* menu = menus ? Glib::wrap(GTK_MENU(menus->data)) : nullptr;
    const auto limit = Clock::now() + std::chrono::seconds(5);
    while (menu && !menu->get_mapped() && Clock::now() < limit) Gtk::Main::iteration(true);
    alternateCpu += threadCpuMs() - before;
    if (menu) menu->popdown();
    OpenEditor::pump(30);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["alternating_call_cpu_ms"] = alternateCpu / kAlternations;
  state.counters["call_cpu_ms"] = callCpu / n;
  state.counters["first_call_cpu_ms"] = firstCpu;
  state.counters["prepare_cpu_ms"] = prepareCpu;
  // What the menu's grab walks: the editor window's widgets, and the mapped ones.
  state.counters["window_widgets"] = windowWidgets.all;
  state.counters["mapped_widgets"] = windowWidgets.mapped;
}
BENCHMARK(BM_ContextMenuMapped)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tandrel

int main(int argc, char** argv) { return tandrel::bench::runWidgetBenchmarks(argc, argv); }
