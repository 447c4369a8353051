/*
 * Checks where items taken from a library land on the timeline, through addLibraryItem,
 * insertClipSegment, placeItemCopy and previewLibraryItem. The fixture opens an editor on a small
 * reel with known times, a test calls one of these functions, and the outcome is read back from
 * the editor's reel, composition and undo count. Tables that commit open a fresh editor for each
 * case, while the preview table shares one because previews commit nothing. A counting id
 * generator makes the ids in the expected values predictable.
 */
#include <gtest/gtest.h>

#include "edit_fixtures.h"
#include "timeline/item_lookup.h"
#include "timeline/ops/library_items.h"
#include "timeline/timeline_layout.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

using namespace testing;

// The count sits behind a shared_ptr, so copies of the returned function continue one sequence,
// whereas each new counter() starts again at "id1". Expected ids depend on how many are drawn: an
// item placed on the existing track "a1" is already "id2", because the first id is set aside for a
// new track whether or not one is made.
MakeId counter() {
  auto n = std::make_shared<int>(0);
  return [n] { return "id" + std::to_string(++*n); };
}

AssetDropItem sound(int64_t duration) {
  return {.assetId = "snd", .title = "Boom", .localPath = "/m/boom.wav", .durationMs = duration};
}

AssetDropItem film(int64_t duration, bool hasAudio = true) {
  return {.assetId = "film",
          .title = "Walk",
          .localPath = "/m/walk.mp4",
          .durationMs = duration,
          .width = 1080,
          .hasAudio = hasAudio};
}

// Hook h 0..1000, clips c1 1000..3000 and c2 3000..9000. Video track "v1"
// with the overlay video "ov" at 1000..2000; empty tracks "a1" (audio),
// "tx" (text) and "st" (sticker).
class LibraryItems : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hook is passed second, yet the tests expect the reel to run h, c1, c2, so this list is
    // not in timeline order. The number pairs are source ranges: c2 uses 0..6000 and, with 3000 ms
    // before it, plays at 3000..9000.
    open({seg("c1", 0, 2000), seg("h", 0, 1000, SegmentType::hook), seg("c2", 0, 6000)});
  }

  void open(std::vector<ReelSegment> segments) {
    ReelComposition c;
    c.tracks =
        std::vector<Track>{trackOf("v1", TrackKind::video), trackOf("a1", TrackKind::audio),
                           trackOf("tx", TrackKind::text), trackOf("st", TrackKind::sticker)};
    c.videos = std::vector<VideoClip>{videoOn("v1", "ov", 1000, 1000)};
    editor = openEditor(std::move(segments), c);
  }

  std::vector<std::string> segmentIds() const {
    std::vector<std::string> ids;
    for (const ReelSegment& s : editor->reel().segments) ids.push_back(s.id);
    return ids;
  }

  std::unique_ptr<TimelineController> editor;
};

// The room runs to the end of the timeline, 9000, but counts as at least 3000 ms. A sound at 7000
// has 2000 ms left and gets 3000; one at -50 is moved to 0 and gets 9000. The role depends on the
// asset's own length, before clipping: 30000 ms is still sfx, 30001 ms is music.
TEST_F(LibraryItems, MediaAssetsBecomeSoundsClipsOrOverlayVideos) {
  struct Case {
    const char* name;
    AssetDropItem asset;
    int64_t time;
    std::optional<std::string> track;
    bool atPlayhead;
    std::string expected;  // itemsText of the new item, or "segment"
    int64_t duration;
    std::optional<AudioRole> role;
  } cases[] = {
      {"30 s of sound is an effect, clipped to the room", sound(30000), 7000, "a1", false,
       "a:id2@a1:7000", 3000, AudioRole::sfx},
      {"longer sound is music whatever the room", sound(30001), -50, std::nullopt, false,
       "a:id2@a1:0", 9000, AudioRole::music},
      {"a sound without duration lasts 3 s", sound(0), 0, std::nullopt, false, "a:id2@a1:0", 3000,
       AudioRole::sfx},
      {"a sound dropped on the main track goes to an audio track", sound(500), 100, "__main__",
       false, "a:id2@a1:100", 500, AudioRole::sfx},
      {"room is at least 3 s after the end", film(10000), 9500, "v1", false, "v:id2@v1:9500", 3000,
       std::nullopt},
      {"a busy aimed track gives a new one", film(500), 1200, "v1", false, "v:id2@id1:1200", 500,
       std::nullopt},
      {"a video on the main track is a clip even without sound", film(4000, false), 0, "__main__",
       false, "segment", 0, std::nullopt},
      {"at the playhead into a reel with segments: an overlay", film(4000), 3000, std::nullopt,
       true, "v:id2@v1:3000", 4000, std::nullopt},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // GoogleTest has already run SetUp once. Running it again gives each case a new editor;
    // otherwise items of earlier cases would occupy the tracks and push later ones elsewhere.
    SetUp();
    const auto before = editor->composition();
    const auto result = addLibraryItem(*editor, k.asset, k.time, counter(), k.atPlayhead, k.track);
    ASSERT_TRUE(result);
    if (k.expected == "segment") {
      EXPECT_EQ(result->kind, SelectionKind::segment);
      EXPECT_EQ(editor->composition(), before);
      EXPECT_EQ(segmentIds(), (std::vector<std::string>{"h", "id1", "c1", "c2"}));
      const ReelSegment& added = editor->reel().segments[1];
      EXPECT_EQ((std::tuple(added.assetId, added.startMs, added.endMs, added.label)),
                (std::tuple(std::string("film"), 0, 4000, std::string("Walk"))));
      continue;
    }
    ReelComposition added = editor->composition();
    // Drops the fixture's overlay "ov", which sits first, so that itemsText describes the new item
    // alone.
    added.videos = std::vector<VideoClip>(added.videos.begin() + 1, added.videos.end());
    EXPECT_EQ(itemsText(added), k.expected);
    const auto item = findItemById(editor->composition(), *result->id);
    ASSERT_TRUE(item);
    EXPECT_EQ(itemEnd(*item) - itemStart(*item), k.duration);
    if (k.role) {
      const AudioClip& clip = *std::get<const AudioClip*>(*item);
      EXPECT_EQ(clip.role, *k.role);
      EXPECT_EQ(std::tuple(clip.label, clip.path, clip.volume, clip.sourceOffset),
                std::tuple(std::string("Boom"), std::string("/m/boom.wav"), 1.0, int64_t(0)));
    } else {
      const VideoClip& clip = *std::get<const VideoClip*>(*item);
      EXPECT_EQ(clip.keepAudio, k.asset.hasAudio);
      EXPECT_EQ(clip.assetId, "film");
    }
  }
}

// Without segments the playhead flag decides: set, the video becomes the first segment; clear, it
// becomes an overlay and the reel stays empty. In the second half "v1" is filled from 0 to 5000,
// so a 2000 ms film at 0 finds no room there and gets a new video track.
TEST_F(LibraryItems, AnEmptyReelTakesAVideoIntoTheMainSequenceOnlyAtThePlayhead) {
  open({});
  auto at = addLibraryItem(*editor, film(2000), 0, counter(), true);
  EXPECT_EQ(at->kind, SelectionKind::segment);
  EXPECT_EQ(segmentIds(), (std::vector<std::string>{"id1"}));

  open({});
  ReelComposition busy = editor->composition();
  busy.videos = std::vector<VideoClip>{videoOn("v1", "ov", 0, 5000)};
  editor->commit(busy);
  const auto before = editor->currentSnapshot();
  auto dropped = addLibraryItem(*editor, film(2000), 0, counter(), false);
  EXPECT_EQ(dropped->kind, SelectionKind::video);
  EXPECT_TRUE(segmentIds().empty());
  EXPECT_EQ(editor->composition().tracks.back().id, "id1");
  EXPECT_EQ(editor->composition().tracks.back().name, "Video 2");
  // The new track is its own undo step, before the clip's.
  editor->undo();
  EXPECT_TRUE(editor->composition().trackById("id1"));
  EXPECT_FALSE(findItemById(editor->composition(), *dropped->id));
  editor->undo();
  EXPECT_EQ(editor->current(), *before);
}

// The half of the clip under the time decides the side. The middle of c1, 2000, still counts as
// the first half and 2001 as the second. The hook is an exception: 500 is its middle, yet the new
// clip goes after it, which keeps the hook first. The end of the timeline, 9000, appends.
TEST_F(LibraryItems, ClipSegmentsGoBeforeOrAfterTheClipUnderTheTime) {
  struct Case {
    int64_t time;
    std::vector<std::string> order;
  } cases[] = {
      {2000, {"h", "new", "c1", "c2"}},  // the middle of c1 (1000..3000)
      {2001, {"h", "c1", "new", "c2"}},
      {500, {"h", "new", "c1", "c2"}},  // on the hook
      {8999, {"h", "c1", "c2", "new"}},
      {9000, {"h", "c1", "c2", "new"}},  // the end of the timeline
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.time);
    SetUp();
    insertClipSegment(*editor, film(1000), k.time, [] { return "new"; });
    EXPECT_EQ(segmentIds(), k.order);
    EXPECT_EQ(editor->undoCount(), 1u);
  }
}

// The expected ends give the default lengths: a text from 400 to 2900 lasts 2500 ms, a sticker
// from 400 to 3400 lasts 3000 ms. The picture starts at 2000, exactly where "ov" ends, and still
// fits on "v1", so touching items do not collide. With room on every track no new one is made,
// hence one undo step per add.
TEST_F(LibraryItems, TextsAndImagesTakeTheirDefaults) {
  // One generator for all three adds keeps their ids distinct; a new counter() for each would
  // repeat them and make the lookups by id ambiguous.
  const MakeId ids = counter();
  auto text = addLibraryItem(*editor, TextDropItem{"Hello", std::nullopt}, 400, ids, false);
  auto sticker = addLibraryItem(*editor, ImageDropItem{"/s.png", true}, 400, ids, false);
  auto picture = addLibraryItem(*editor, ImageDropItem{"/p.jpg", false}, 2000, ids, false);
  const auto* t = std::get<const TextOverlay*>(*findItemById(editor->composition(), *text->id));
  EXPECT_EQ(std::tuple(t->trackId, t->start, t->end, t->text),
            std::tuple(std::string("tx"), int64_t(400), int64_t(2900), std::string("Hello")));
  EXPECT_EQ(t->style, CaptionStyle{});
  EXPECT_EQ(std::tuple(t->x, t->y, t->animation, t->loop),
            std::tuple(0.5, 0.2, TextAnimation::pop, TextLoop::none));
  const auto* s = std::get<const ImageOverlay*>(*findItemById(editor->composition(), *sticker->id));
  EXPECT_EQ(std::tuple(s->trackId, s->end, s->width),
            std::tuple(std::string("st"), int64_t(3400), 0.3));
  const auto* p = std::get<const ImageOverlay*>(*findItemById(editor->composition(), *picture->id));
  EXPECT_EQ(std::tuple(p->trackId, p->width), std::tuple(std::string("v1"), 0.5));
  EXPECT_EQ(editor->undoCount(), 3u);
}

// A transition belongs to the segment after its cut: 2000 is equally far from the cuts at 1000 and
// 3000, the earlier wins, and c1 is the result. Away from the playhead an effect goes by track and
// time: at 1500 "ov" covers "v1", at 2500 nothing does and the segment c1 gets it. At the playhead
// the selection wins over both. A look goes to the selected segment, or to the one at the time if
// a video is selected.
TEST_F(LibraryItems, EffectsLooksAndTransitionsFindTheirTarget) {
  struct Case {
    const char* name;
    LibraryDropItem item;
    int64_t time;
    std::optional<std::string> track;
    bool atPlayhead;
    std::optional<SelectedItem> selected;
    std::optional<SelectedItem> result;
  } cases[] = {
      {"a transition between equally near cuts goes to the earlier",
       TransitionDropItem{TransitionType::fade}, 2000, std::nullopt, false, std::nullopt,
       SelectedItem{SelectionKind::segment, "c1"}},
      {"an effect on a covered part of a video track", EffectDropItem{EffectType::glitch}, 1500,
       "v1", false, std::nullopt, SelectedItem{SelectionKind::video, "ov"}},
      {"an effect on an empty part of a video track", EffectDropItem{EffectType::glitch}, 2500,
       "v1", false, std::nullopt, SelectedItem{SelectionKind::segment, "c1"}},
      {"at the playhead an effect follows the selected video", EffectDropItem{EffectType::glitch},
       5000, std::nullopt, true, SelectedItem{SelectionKind::video, "ov"},
       SelectedItem{SelectionKind::video, "ov"}},
      {"at the playhead an effect follows the selected segment", EffectDropItem{EffectType::glitch},
       1500, "v1", true, SelectedItem{SelectionKind::segment, "c2"},
       SelectedItem{SelectionKind::segment, "c2"}},
      {"a look goes to the selected segment", LookDropItem{FilterPreset::vintage}, 500,
       std::nullopt, false, SelectedItem{SelectionKind::segment, "c2"},
       SelectedItem{SelectionKind::segment, "c2"}},
      {"without a selected segment a look goes to the one at the time",
       LookDropItem{FilterPreset::vintage}, 0, std::nullopt, false,
       SelectedItem{SelectionKind::video, "ov"}, SelectedItem{SelectionKind::segment, "h"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    SetUp();
    editor->setSelection(k.selected, {});
    EXPECT_EQ(addLibraryItem(*editor, k.item, k.time, counter(), k.atPlayhead, k.track), k.result);
    EXPECT_EQ(editor->undoCount(), 1u);
    const ReelComposition& c = editor->composition();
    if (k.result->kind == SelectionKind::video) {
      EXPECT_EQ(c.videos[0].clipEffects, (SharedList<ClipEffect>{{EffectType::glitch, 1}}));
      continue;
    }
    const SegmentSettings& s = c.segmentSettings(*k.result->id);
    if (const auto* look = std::get_if<LookDropItem>(&k.item)) {
      EXPECT_EQ(s.filter, look->preset);
    }
    if (std::holds_alternative<TransitionDropItem>(k.item)) {
      EXPECT_EQ(s.transition, TransitionType::fade);
    }
    if (std::holds_alternative<EffectDropItem>(k.item)) {
      EXPECT_EQ(s.effects, (SharedList<ClipEffect>{{EffectType::glitch, 1}}));
    }
  }
}

// A reel of one segment has no cut for a transition, and an empty reel has no segment for a look
// or an effect, even at the playhead. The empty result tells the caller that nothing was placed.
TEST_F(LibraryItems, SegmentItemsWithoutTargetCommitNothing) {
  open({seg("only", 0, 1000)});
  EXPECT_FALSE(
      addLibraryItem(*editor, TransitionDropItem{TransitionType::fade}, 900, counter(), false));
  open({});
  EXPECT_FALSE(addLibraryItem(*editor, LookDropItem{FilterPreset::vintage}, 0, counter(), true));
  EXPECT_FALSE(addLibraryItem(*editor, EffectDropItem{EffectType::glitch}, 0, counter(), true));
  EXPECT_EQ(editor->undoCount(), 0u);
}

// Effects and looks play a window of 2500 ms held inside the changed item. In c2 (3000..9000) a
// look at 8000 would run to 10500, so the window moves back to 6500..9000; for a time of 100 it
// moves forward to 3000..5500. An item shorter than the window plays whole, as "ov" does at
// 1000..2000.
TEST_F(LibraryItems, PreviewWindows) {
  struct Case {
    const char* name;
    LibraryDropItem item;
    int64_t time;
    std::optional<SelectedItem> selected;
    std::string segment;
    int64_t start;
    int64_t end;  // -1: the changed segment's start + its overlap + 1000
  } cases[] = {
      {"a transition on the first cut starts at 0", TransitionDropItem{TransitionType::fade}, 900,
       std::nullopt, "c1", 0, -1},
      {"an effect on a short segment covers it", EffectDropItem{EffectType::glitch}, 500,
       std::nullopt, "h", 0, 1000},
      {"a look ends 2500 ms before the segment's end at the latest",
       LookDropItem{FilterPreset::vintage}, 8000, std::nullopt, "c2", 6500, 9000},
      {"before the segment the window starts at its start", LookDropItem{FilterPreset::vintage},
       100, SelectedItem{SelectionKind::segment, "c2"}, "c2", 3000, 5500},
      {"an effect on the selected video plays the video", EffectDropItem{EffectType::glitch}, 1800,
       SelectedItem{SelectionKind::video, "ov"}, "", 1000, 2000},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    editor->setSelection(k.selected, {});
    const auto preview = previewLibraryItem(*editor, k.item, k.time);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->startMs, k.start);
    int64_t end = k.end;
    if (end < 0) {
      // The layout comes from the preview's own composition, because the transition exists only
      // there and its overlap changes where the segment is placed.
      const auto layout = TimelineLayout::compute(editor->reel(), preview->composition);
      const PlacedSegment* placed = layout.placementOf(k.segment);
      end = placed->startMs + placed->overlapMs + 1000;
      EXPECT_GT(placed->overlapMs, 0);
    }
    EXPECT_EQ(preview->endMs, end);
    EXPECT_NE(preview->composition, editor->composition());
  }
  EXPECT_FALSE(previewLibraryItem(*editor, TextDropItem{"x", std::nullopt}, 0));
  EXPECT_EQ(editor->undoCount(), 0u) << "a preview commits nothing";
}

TEST_F(LibraryItems, CopiesKeepTheirLookAndLeaveTheirPlaceBehind) {
  VideoClip original = videoOn("v1", "ov", 1000, 1000);
  original.path = "/v.mp4";
  original.sourceIn = 700;
  original.keyframes = KeyframeList{Keyframe{.time = 100}};
  original.clipEffects = SharedList<ClipEffect>{{EffectType::glitch, 0.5}};
  original.speed = 2;
  original.filter = FilterPreset::vintage;
  original.animationIn = OverlayAnimation::fade;
  original.chromaKey = ChromaKey{};
  original.reframe = ReframeSettings{};
  original.linkId = "L";
  original.keepAudio = false;
  ReelComposition c = editor->composition();
  c.videos = std::vector<VideoClip>{original};
  c.texts = std::vector<TextOverlay>{textOn("tx", "tt", 0, 700)};
  editor->commit(c);

  const MakeId ids = counter();
  // Duplicate: at the end of the original, on its own track.
  const auto copy = placeItemCopy(*editor, *findItemById(editor->composition(), "ov"), 2000, ids);
  EXPECT_EQ(copy, (SelectedItem{SelectionKind::video, "id2"}));
  // Starts from a plain videoOn clip and takes over only path, sourceIn, keyframes, clip effects
  // and keepAudio. Speed, filter, entry animation, chroma key, reframing and link id must
  // therefore come out as videoOn leaves them, not as set on the original.
  VideoClip expected = videoOn("v1", "id2", 2000, 1000);
  expected.path = "/v.mp4";
  expected.sourceIn = 700;
  expected.keyframes = original.keyframes;
  expected.clipEffects = original.clipEffects;
  expected.keepAudio = false;
  EXPECT_EQ(editor->composition().videos.back(), expected);

  // Pasted over the original: its track is busy, so a new track is made.
  placeItemCopy(*editor, *findItemById(editor->composition(), "ov"), 1500, ids);
  EXPECT_EQ(editor->composition().videos.back().trackId, "id3");
  EXPECT_EQ(editor->composition().tracks.back().id, "id3");

  // Overlays keep their length.
  const auto text = placeItemCopy(*editor, *findItemById(editor->composition(), "tt"), 5000, ids);
  const auto* t = std::get<const TextOverlay*>(*findItemById(editor->composition(), *text.id));
  EXPECT_EQ(std::tuple(t->start, t->end, t->trackId),
            std::tuple(int64_t(5000), int64_t(5700), std::string("tx")));
  // The commit of the prepared composition, the duplicate and the text are one step each; the
  // paste is two, its new track and then the clip.
  EXPECT_EQ(editor->undoCount(), 5u);
}

}  // namespace
}  // namespace tandrel
