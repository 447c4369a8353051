/*
 * Exercises the functions that derive one composition, item or segment list from another. They
 * work on values: the source keeps its state and the caller gets a new object, while lists that an
 * edit leaves alone keep sharing storage with the source. The cases cover segment settings,
 * replacing and moving items, the solo rule, removal of disabled items and caption lines, track
 * lookup, and the order and copying of segments.
 */
#include <gtest/gtest.h>

#include "rich_composition.h"
#include "timeline/reel_composition.h"

namespace tandrel {
namespace {

TEST(CompositionModel, EditsShareWhatTheyLeaveUntouched) {
  const ReelComposition original = testing::richComposition();
  ReelComposition edited = original;
  edited.backgroundColor = 0xFF112233;
  // Equality would also hold after a deep copy, so the test asks for shared storage instead.
  EXPECT_TRUE(edited.videos.sharesWith(original.videos));
  EXPECT_TRUE(edited.settingsBySegment.sharesWith(original.settingsBySegment));

  SegmentSettings faster = original.segmentSettings("seg-1");
  faster.speed = 3;
  const ReelComposition withSpeed = original.withSegmentSettings("seg-1", faster);
  EXPECT_EQ(withSpeed.segmentSettings("seg-1").speed, 3);
  EXPECT_EQ(original.segmentSettings("seg-1").speed, 1.5);
  EXPECT_TRUE(withSpeed.texts.sharesWith(original.texts));
  // The addresses are compared: an unknown id yields a reference to the one default object, not to
  // a fresh copy.
  EXPECT_EQ(&original.segmentSettings("absent"), &defaultSegmentSettings());
  EXPECT_EQ(original.withSegmentSettings("new", {}).settingsBySegment.size(), 3u);

  // Placing items on default tracks keeps every list in which nothing moved.
  const ReelComposition placed = original.withDefaultTracks();
  EXPECT_TRUE(placed.tracks.sharesWith(original.tracks));
  EXPECT_TRUE(placed.videos.sharesWith(original.videos));
  EXPECT_TRUE(placed.audioClips.sharesWith(original.audioClips));
}

TEST(CompositionModel, ReplaceAndMoveItems) {
  ReelComposition c;
  // Both overlays have the same id on purpose, so replaceItemById has to replace both matches and
  // not stop at the first.
  TextOverlay a{.id = "same", .text = "a", .start = 0, .end = 100};
  TextOverlay b{.id = "same", .text = "b", .start = 200, .end = 300};
  c.texts = std::vector<TextOverlay>{a, b};
  TextOverlay replacement = a;
  replacement.text = "new";
  const ReelComposition replaced = replaceItemById(c, replacement);
  EXPECT_EQ(replaced.texts[0].text, "new");
  EXPECT_EQ(replaced.texts[1].text, "new");
  // An id that matches nothing leaves the composition equal; the item is not appended.
  const ReelComposition untouched = replaceItemById(c, TextOverlay{.id = "other"});
  EXPECT_EQ(untouched, c);

  // An image stores its end, so a move has to shift both times to keep the length: 4000 - 1000 =
  // 3000, and 2500 + 3000 = 5500.
  const ImageOverlay image{.id = "i", .trackId = "video-1", .start = 1000, .end = 4000};
  const ImageOverlay moved = moveItemTo(image, "sticker-1", 2500);
  EXPECT_EQ(moved.trackId, "sticker-1");
  EXPECT_EQ(moved.start, 2500);
  EXPECT_EQ(moved.end, 5500);
  // An audio clip stores a duration, so a move changes the start and leaves the 50 alone.
  const AudioClip clip = moveItemTo(AudioClip{.start = 10, .duration = 50}, "audio-sfx", 70);
  EXPECT_EQ(clip.start, 70);
  EXPECT_EQ(clip.duration, 50);
}

TEST(CompositionModel, SoloRule) {
  ReelComposition c;
  // v1 and a1 are the soloed tracks; the main track is not in this list but obeys the same rule.
  c.tracks = std::vector<Track>{{"v1", TrackKind::video, "", false, false, false, true},
                                {"v2", TrackKind::video},
                                {"a1", TrackKind::audio, "", false, false, false, true},
                                {"a2", TrackKind::audio},
                                {"t1", TrackKind::text}};
  const bool soundSolo = c.anySoundTrackSolo();
  EXPECT_TRUE(soundSolo);
  const auto apply = [&](const Track& t) { return withSoloApplied(t, soundSolo, true); };
  const Track main = apply(c.mainTrack);
  // While a sound track is soloed, the video tracks without solo are muted and hidden, the main
  // track among them. An audio track is just muted, and text tracks and soloed ones come back
  // unchanged.
  EXPECT_TRUE(main.muted && main.hidden);
  const Track v2 = apply(c.tracks[1]);
  EXPECT_TRUE(v2.muted && v2.hidden);
  const Track a2 = apply(c.tracks[3]);
  EXPECT_TRUE(a2.muted && !a2.hidden);
  EXPECT_EQ(apply(c.tracks[4]), c.tracks[4]);
  EXPECT_EQ(apply(c.tracks[0]), c.tracks[0]);
  // The main track counts too: one main, two video and two audio tracks make five, and the text
  // track is left out.
  EXPECT_EQ(c.soundTracks().size(), 5u);
}

TEST(CompositionModel, DisabledItemsCaptionsAndTrackLookup) {
  const ReelComposition rich = testing::richComposition();
  const ReelComposition enabled = rich.withoutDisabledItems();
  EXPECT_TRUE(enabled.texts.empty());
  EXPECT_TRUE(enabled.videos.empty());
  EXPECT_TRUE(enabled.audioClips.empty());
  EXPECT_TRUE(enabled.images.empty());
  // No effect is removed, so that list has to stay shared and not be rebuilt.
  EXPECT_TRUE(enabled.effects.sharesWith(rich.effects));

  // An empty result means there was nothing to remove, either because no line has that id or
  // because the track has no lines.
  EXPECT_FALSE(captionsWithoutLines(rich.captions, {"nope"}));
  EXPECT_FALSE(captionsWithoutLines(CaptionTrack{}, {"line-1"}));
  CaptionTrack unedited = rich.captions;
  // Cleared first, so that the check below proves the removal itself marks the captions as edited.
  unedited.edited = false;
  const auto without = captionsWithoutLines(unedited, {"line-1"});
  ASSERT_TRUE(without);
  // Removing the last line leaves a present but empty list, which is not the same as having no
  // list.
  EXPECT_TRUE(without->lines && without->lines->empty());
  EXPECT_TRUE(without->edited);

  ReelComposition shadowed = rich;
  // A listed track that reuses the main track's id must not hide the real one, so the lookup still
  // finds the video kind.
  shadowed.tracks = std::vector<Track>{{"__main__", TrackKind::audio}};
  EXPECT_EQ(shadowed.trackById("__main__")->kind, TrackKind::video);
  EXPECT_EQ(rich.trackById("sticker-1")->name, "Stickers");
  EXPECT_FALSE(rich.trackById("none"));
}

TEST(ReelSegments, OrderAndCopies) {
  const std::vector<ReelSegment> stored = {{.id = "A", .type = SegmentType::clip},
                                           {.id = "B", .type = SegmentType::hook},
                                           {.id = "C", .type = SegmentType::clip},
                                           {.id = "D", .type = SegmentType::hook}};
  std::string order;
  for (const auto& s : orderedSegments(stored)) order += s.id;
  // Hooks come before clips, and within each type the stored order holds: B and D, then A and C.
  EXPECT_EQ(order, "BDAC");

  const ReelSegment manual{.id = "x", .label = "Hook", .manualCrop = true};
  const ReelSegment copy = manual.withId("y");
  EXPECT_EQ(copy.id, "y");
  // The copy under a new id keeps the label but not the manual crop mark.
  EXPECT_FALSE(copy.manualCrop);
  EXPECT_EQ(copy.label, "Hook");

  const ReelSegment span{.startMs = 1000, .endMs = 2000};
  // Both bounds are inclusive: a range equal to the segment fits, and one millisecond earlier does
  // not.
  EXPECT_TRUE(rangeWithinSegment(span, {1000, 2000}));
  EXPECT_FALSE(rangeWithinSegment(span, {999, 2000}));
  EXPECT_NE(newId(), newId());

  ReelComposition c;
  SegmentSettings smooth;
  smooth.beauty.smooth = 30;
  c = c.withSegmentSettings("A", smooth).withSegmentSettings("empty", smooth);
  std::vector<ReelSegment> withEmpty = stored;
  // A needs a length to be kept. The segment added next has the same beauty settings but runs from
  // 5 to 5, so it is left out, and the others are left out for lack of beauty settings.
  withEmpty[0].endMs = 1000;
  withEmpty.push_back({.id = "empty", .type = SegmentType::hook, .startMs = 5, .endMs = 5});
  const auto beauty = segmentsWithBeauty(withEmpty, c);
  ASSERT_EQ(beauty.size(), 1u);
  EXPECT_EQ(beauty[0].id, "A");
  EXPECT_EQ(newId().size(), 36u);
}

}  // namespace
}  // namespace tandrel
