// Layout of long main sequences and one committed edit on a large composition.
#include <benchmark/benchmark.h>

#include "long_reel.h"
#include "null_reel_store.h"

#include "timeline/caption_cues.h"
#include "timeline/item_lookup.h"
#include "timeline/ops/library_items.h"
#include "timeline/ops/split_segment.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"

namespace tandrel {
namespace {

// Builds `segments` segments whose ids, "seg-0" upwards, are the keys the settings maps below use;
// another id format here would leave those settings without a segment.
Reel reelWith(int segments) {
  Reel reel;
  reel.id = "reel";
  std::vector<ReelSegment> list;
  for (int i = 0; i < segments; ++i) {
    ReelSegment s;
    s.id = "seg-" + std::to_string(i);
    s.assetId = "asset-" + std::to_string(i % 7);
    s.type = i < 3 ? SegmentType::hook : SegmentType::clip;
    s.startMs = int64_t{1000} * i;
    // Source length runs through eleven values from 2500 to 2870 ms: segment 13 starts at 13000
    // and ends at 13000 + 2500 + 37 * 2 = 15574. Neighbouring source ranges overlap.
    s.endMs = int64_t{1000} * i + 2500 + int64_t{37} * (i % 11);
    list.push_back(s);
  }
  reel.segments = std::move(list);
  return reel;
}

void BM_LayoutWithSpeedCurves(benchmark::State& state) {
  const Reel reel = reelWith(300);
  std::map<std::string, SegmentSettings> settings;
  const SpeedCurve curves[] = {SpeedCurve::montage, SpeedCurve::hero, SpeedCurve::bullet,
                               SpeedCurve::flashIn, SpeedCurve::flashOut};
  // The periods of 5 (curve), 4 (speed) and 3 (dissolve) share no factor, so 60 segments go
  // through every combination and 300 do so five times. Segment 7, for example, gets the bullet
  // curve at speed 2.0 and no dissolve.
  for (int i = 0; i < 300; ++i) {
    SegmentSettings s;
    s.speedCurve = curves[i % 5];
    s.speed = 0.5 + (i % 4) * 0.5;
    if (i % 3 == 0) s.transition = TransitionType::dissolve;
    settings["seg-" + std::to_string(i)] = s;
  }
  ReelComposition composition;
  composition.settingsBySegment = std::move(settings);
  for (auto _ : state) {
    auto layout = TimelineLayout::compute(reel, composition);
    benchmark::DoNotOptimize(layout);
  }
}
BENCHMARK(BM_LayoutWithSpeedCurves)->Unit(benchmark::kMicrosecond);

// 100 segments, a fifth of them with linked detached sound; 500 items;
// unsynced captions; one text field changed per commit.
ReelComposition largeComposition() {
  ReelComposition c;
  std::map<std::string, SegmentSettings> settings;
  std::vector<AudioClip> audio;
  for (int i = 0; i < 100; ++i) {
    SegmentSettings s;
    // The segment and its sound carry the same link id, which pairs them; 20 of the 100 segments
    // get one.
    if (i % 5 == 0) {
      s.linkId = "link-" + std::to_string(i);
      audio.push_back({.linkId = s.linkId,
                       .id = "snd-" + std::to_string(i),
                       .path = "/s.wav",
                       .start = int64_t{2500} * i,
                       .duration = 2500});
    }
    if (i % 4 == 1) s.transition = TransitionType::fade;
    settings["seg-" + std::to_string(i)] = s;
  }
  std::vector<TextOverlay> texts;
  std::vector<ImageOverlay> images;
  std::vector<VideoClip> videos;
  std::vector<EffectClip> effects;
  // These rounds make 100 texts, 100 images, 100 videos and 50 effects. With the 20 linked sounds
  // above and the 130 sounds below that comes to 500 items. Each length is shorter than the 2000
  // ms step, so items of one kind never overlap.
  for (int i = 0; i < 100; ++i) {
    const int64_t at = int64_t{2000} * i;
    texts.push_back({.id = "t" + std::to_string(i), .text = "Text", .start = at, .end = at + 1500});
    images.push_back(
        {.id = "i" + std::to_string(i), .path = "/i.png", .start = at, .end = at + 900});
    videos.push_back(
        {.id = "v" + std::to_string(i), .path = "/v.mp4", .start = at, .duration = 800});
    if (i < 50) effects.push_back({.id = "e" + std::to_string(i), .start = at, .duration = 500});
  }
  for (int i = 0; i < 130; ++i) {
    audio.push_back({.id = "m" + std::to_string(i),
                     .path = "/m.wav",
                     .start = int64_t{1500} * i,
                     .duration = 1400});
  }
  std::vector<CaptionLine> lines;
  for (int i = 0; i < 200; ++i)
    lines.push_back({.id = "l" + std::to_string(i),
                     .start = int64_t{1000} * i,
                     .end = int64_t{1000} * i + 900});
  c.settingsBySegment = std::move(settings);
  c.texts = std::move(texts);
  c.images = std::move(images);
  c.videos = std::move(videos);
  c.effects = std::move(effects);
  c.audioClips = std::move(audio);
  c.captions.enabled = true;
  c.captions.lines = SharedList<CaptionLine>(std::move(lines));
  return c.withDefaultTracks();
}

// Times a whole commit: copying the text, building the changed composition, committing it and
// reading the new layout.
void BM_OneFieldCommit(benchmark::State& state) {
  TimelineController controller(std::make_shared<NullReelStore>(),
                                EditorSnapshot{reelWith(100), largeComposition()});
  int step = 0;
  for (auto _ : state) {
    // A copy, so the controller's composition stays untouched until the commit; the unchanged id
    // tells replaceItemById which text to replace.
    TextOverlay text = controller.composition().texts[50];
    // x runs from 0.101 at step 1 to 0.599 at step 499, then returns to 0.1 at step 500, so
    // successive commits always differ in value.
    text.x = 0.1 + 0.001 * (++step % 500);
    controller.commit(replaceItemById(controller.composition(), text));
    // Reading the layout here keeps any layout work put off until it is asked for inside the
    // measured time.
    benchmark::DoNotOptimize(controller.layout().mainEnd());
  }
  controller.dispose();
}
BENCHMARK(BM_OneFieldCommit)->Unit(benchmark::kMicrosecond);

// The model's part of the editor's edits on its long reel (200 segments of
// 900 ms with fades, 300 overlays, 2,000 caption lines), no listeners.
EditorSnapshot longReelSnapshot() {
  return EditorSnapshot{longReelSegments(), longReel().withDefaultTracks()};
}

// A split in the middle of segment 100, undone between splits.
void BM_SplitOnLongReel(benchmark::State& state) {
  TimelineController controller(std::make_shared<NullReelStore>(), longReelSnapshot());
  const PlacedSegment& middle = controller.layout().placements[100];
  // Taken once, before the first split, as a plain number: each undo brings the same unsplit reel
  // back, so the time stays right, while the reference into the layout is not used again.
  const int64_t at = middle.startMs + middle.playingMs() / 2;
  for (auto _ : state) {
    if (!splitSegmentAt(controller, at)) state.SkipWithError("not split");
    benchmark::DoNotOptimize(controller.layout().mainEnd());
    state.PauseTiming();
    controller.undo();
    // Read while the clock is stopped, so that layout work left over from the undo is not charged
    // to the next split.
    benchmark::DoNotOptimize(controller.layout().mainEnd());
    state.ResumeTiming();
  }
  controller.dispose();
}
BENCHMARK(BM_SplitOnLongReel)->Unit(benchmark::kMicrosecond);

// The caption cues of the long reel following the split above, which moves
// the lines after it: the cues are moved along (what the editor's caption
// list does after such a commit).
void BM_CaptionCuesAfterSplitOnLongReel(benchmark::State& state) {
  TimelineController controller(std::make_shared<NullReelStore>(), longReelSnapshot());
  const CaptionTrack before = controller.composition().captions;
  const auto cues = buildCaptionCues(controller.layout(), before, {});
  const PlacedSegment& middle = controller.layout().placements[100];
  if (!splitSegmentAt(controller, middle.startMs + middle.playingMs() / 2)) {
    state.SkipWithError("not split");
  }
  const CaptionTrack after = controller.composition().captions;
  // A list still shared with the one before would mean that the split left the captions alone and
  // there is nothing to measure.
  if (!after.lines || after.lines->sharesWith(*before.lines)) state.SkipWithError("no line moved");
  for (auto _ : state) {
    state.PauseTiming();
    // moveCaptionCues changes the cues in place, so each round needs a fresh copy of those built
    // before the split; the copying is not timed.
    auto moved = cues;
    state.ResumeTiming();
    if (!moveCaptionCues(before, after, moved)) state.SkipWithError("not moved");
    benchmark::DoNotOptimize(moved);
  }
  controller.dispose();
}
BENCHMARK(BM_CaptionCuesAfterSplitOnLongReel)->Unit(benchmark::kMicrosecond);

// Fifty texts pasted past the reel's overlays (fifty commits under one
// hold), undone between pastes.
void BM_PasteFiftyTextsOnLongReel(benchmark::State& state) {
  TimelineController controller(std::make_shared<NullReelStore>(), longReelSnapshot());
  // Holding this snapshot keeps the source texts alive and unchanged while the pastes replace the
  // controller's current one.
  const SnapshotPtr keep = controller.currentSnapshot();
  const auto& texts = keep->composition.texts;
  // Counts on across iterations, so no id is handed out twice in a run.
  int ids = 0;
  const MakeId makeId = [&] { return "copy-" + std::to_string(++ids); };
  for (auto _ : state) {
    {
      // The hold ends with the inner block, before the clock stops, so releasing it is part of the
      // measured time.
      const auto hold = controller.holdNotifications();
      for (int i = 0; i < 50; ++i) {
        // The copies go one second apart, from 120000 ms for the first to 169000 ms for the
        // fiftieth.
        placeItemCopy(controller, &texts[std::size_t(i)], 120'000 + int64_t{1000} * i, makeId);
      }
    }
    benchmark::DoNotOptimize(controller.layout().mainEnd());
    // Undoing until nothing is left takes back every paste, however many history steps they made,
    // so each round starts from the same reel.
    state.PauseTiming();
    while (controller.canUndo()) controller.undo();
    state.ResumeTiming();
  }
  controller.dispose();
}
BENCHMARK(BM_PasteFiftyTextsOnLongReel)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
