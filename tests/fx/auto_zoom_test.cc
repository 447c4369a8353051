// Auto-zoom planning: the zoom moves, the cut points, the face centres and
// the plan of a whole reel.
#include "fx/auto_zoom.h"

#include <gtest/gtest.h>

#include <set>

#include "fx/scene_changes.h"
#include "timeline/reel_composition.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

using testing::seg;

// Differs from 1, so a zoomed piece cannot be mistaken for the unzoomed move {1, 1, 0}.
constexpr double kZ = 1.15;

// The fixed styles give the same move to every zoomed piece; with the second argument true, every
// fourth piece from piece 0 stays unzoomed.
TEST(ZoomMovesFor, FixedStylesAndUnzoomedPieces) {
  const auto punched = zoomMovesFor(10, true, 400, 7, AutoZoomStyle::punchIn, kZ);
  ASSERT_EQ(punched.size(), 10u);
  for (std::size_t j = 0; j < punched.size(); ++j) {
    // Of the ten pieces, 0, 4 and 8 are unzoomed. The ramp of 400 passed in does not show up in a
    // punch-in, which starts and ends at the same zoom.
    const ZoomMove expected = j % 4 == 0 ? ZoomMove{1, 1, 0} : ZoomMove{kZ, kZ, 0};
    EXPECT_EQ(punched[j], expected) << j;
  }
  for (const ZoomMove& move : zoomMovesFor(6, false, 400, 7, AutoZoomStyle::punchIn, kZ))
    EXPECT_EQ(move, (ZoomMove{kZ, kZ, 0}));
  // Of the styles checked here, quickIn is the one that carries the ramp passed in (300); slowIn
  // and zoomOut have rampMs 0 and differ in direction.
  EXPECT_EQ(zoomMovesFor(2, false, 300, 1, AutoZoomStyle::quickIn, 1.25)[0],
            (ZoomMove{1, 1.25, 300}));
  EXPECT_EQ(zoomMovesFor(2, false, 300, 1, AutoZoomStyle::slowIn, 1.25)[1], (ZoomMove{1, 1.25, 0}));
  EXPECT_EQ(zoomMovesFor(1, false, 300, 1, AutoZoomStyle::zoomOut, 1.25)[0],
            (ZoomMove{1.25, 1, 0}));
  // A single piece with leaveUnzoomed is piece 0: unzoomed.
  EXPECT_EQ(zoomMovesFor(1, true, 300, 1, AutoZoomStyle::zoomOut, 1.25)[0], (ZoomMove{1, 1, 0}));
  EXPECT_TRUE(zoomMovesFor(0, true, 300, 1, AutoZoomStyle::mix, 1.25).empty());
}

// Mix picks moves by seed, so the rule about neighbours is tried over many seeds, with and without
// unzoomed pieces.
TEST(ZoomMovesFor, MixNeverRepeatsANeighbourAndFollowsTheSeed) {
  std::set<std::pair<double, double>> seen;
  for (int64_t seed = 0; seed < 1000; ++seed) {
    for (const bool leave : {false, true}) {
      const auto moves = zoomMovesFor(12, leave, 400, seed, AutoZoomStyle::mix, kZ);
      for (std::size_t j = 1; j < moves.size(); ++j) {
        const bool zoomed = moves[j] != ZoomMove{1, 1, 0};
        // With leave set, pieces 0, 4 and 8 are unzoomed, so pieces 1, 5 and 9 have no zoomed
        // piece before them and are not compared.
        const bool previousZoomed = !(leave && (j - 1) % 4 == 0);
        if (zoomed && previousZoomed) {
          EXPECT_NE(moves[j], moves[j - 1]) << seed << " " << j;
        }
        // Adding the ramp to the end zoom keeps two moves with equal zooms apart: {1, 1.15, 400}
        // is stored as (1, 401.15), {1, 1.15, 0} as (1, 1.15).
        seen.insert({moves[j].z0, moves[j].z1 + double(moves[j].rampMs)});
      }
    }
  }
  // All four moves occur.
  EXPECT_GE(seen.size(), 4u);
  // Equal arguments and an equal seed must give the same moves, so a plan can be repeated.
  EXPECT_EQ(zoomMovesFor(20, true, 400, 1234, AutoZoomStyle::mix, kZ),
            zoomMovesFor(20, true, 400, 1234, AutoZoomStyle::mix, kZ));
}

TEST(AutoZoomCutPoints, IntervalAndInsideTimes) {
  // Cuts are source times counted from the segment's start, not from 0: a start of 1000 and an
  // interval of 4000 give 5000, and the next one, 9000, is the segment's end and is left out.
  EXPECT_EQ(intervalCuts(seg("s", 0, 10000), 4000), (std::vector<int64_t>{4000, 8000}));
  EXPECT_EQ(intervalCuts(seg("s", 1000, 9000), 4000), (std::vector<int64_t>{5000}));
  EXPECT_EQ(intervalCuts(seg("s", 0, 1000), 100).size(), 4u);  // 100, then every 250 ms
  // The pieces are 0-4000, 4000-8000 and 8000-10000; the last is 2000 ms long, still above the
  // minimum of 1500, so both cuts stay.
  EXPECT_EQ(
      splitSegmentAtCuts(seg("s", 0, 10000), intervalCuts(seg("s", 0, 10000), 4000), 1500).size(),
      3u);
  // Times at the segment's own start or end are dropped, since they would make empty pieces, and
  // the rest come back sorted.
  EXPECT_EQ(cutsInside(seg("s", 1000, 5000), {4000, 1000, 2500, 5000, 7000, 300}),
            (std::vector<int64_t>{2500, 4000}));
}

// A 1920x1080 source in the portrait reel's centred crop: a source x lands
// at (x - 0.341796875) / 0.31640625 on the canvas, y stays.
double canvasX(double x) { return (x - 0.341796875) / 0.31640625; }

FaceTrackSample sample(int64_t t, std::vector<FaceBox> faces) { return {t, std::move(faces)}; }

// The piece "p" has no track under its own id: its track is found through a chosen segment with
// the same asset whose span holds the piece.
TEST(FaceCentreOf, MedianOfTheMainFacesInThePiece) {
  EditorSnapshot snapshot{testing::reelOf({seg("s", 0, 10000, SegmentType::clip, "a"),
                                           seg("o", 0, 10000, SegmentType::clip, "b")}),
                          {}};
  MediaAsset asset;
  asset.id = "a";
  // A 9:16 crop of full height is 607.5 of the 1920 columns wide, which is where canvasX gets its
  // factor 0.31640625; centring it leaves 0.341796875 of the width on the left.
  asset.width = 1920;
  asset.height = 1080;
  FaceTrackData track;
  track.samples = std::vector<FaceTrackSample>{
      // Before the piece.
      sample(1000, {FaceBox{0.1, 0.1, 0.2, 0.2, 0.9}}),
      // The larger face counts; a weak one never does.
      sample(2000, {FaceBox{0.40, 0.2, 0.05, 0.05, 0.9}, FaceBox{0.45, 0.3, 0.1, 0.2, 0.8},
                    FaceBox{0.0, 0.0, 0.5, 0.5, 0.59}}),
      // A tie: the earlier face.
      sample(2500, {FaceBox{0.50, 0.4, 0.1, 0.1, 0.7}, FaceBox{0.6, 0.1, 0.1, 0.1, 0.7}}),
      sample(3000, {}),
      sample(3500, {FaceBox{0.55, 0.1, 0.1, 0.1, 0.95}}),
      // At the piece's end: outside.
      sample(4000, {FaceBox{0.9, 0.9, 0.1, 0.1, 0.9}}),
  };
  // Tracks are keyed by segment id and assets by asset id. Only "s" is chosen here, so the
  // snapshot's other segment has no track to offer.
  AutoZoomFaces faces{{seg("s", 0, 10000, SegmentType::clip, "a")}, {{"s", track}}, {{"a", asset}}};

  const auto centre = faceCentreOf(seg("p", 2000, 4000, SegmentType::clip, "a"), snapshot, faces);
  ASSERT_TRUE(centre.has_value());
  // Points x 0.50, 0.55, 0.60 and y 0.38, 0.44, 0.14: the middle of each.
  EXPECT_NEAR(centre->x, canvasX(0.55), 1e-9);
  // A face's point is the middle of its width and 40% down its height: 0.3 + 0.4 * 0.2 = 0.38. The
  // medians are taken separately, so x comes from the sample at 3500 or 2500 order of values and y
  // from the one at 2000.
  EXPECT_NEAR(centre->y, 0.38, 1e-9);

  // An even count takes the upper middle; values are clamped.
  track.samples = std::vector<FaceTrackSample>{sample(2000, {FaceBox{0.0, 0.9, 0.1, 0.3, 0.9}}),
                                               sample(2100, {FaceBox{0.9, 0.0, 0.1, 0.1, 0.9}})};
  // The map holds its own copy of the track, so a changed track has to be stored again before the
  // next call.
  faces.tracks["s"] = track;
  const auto clamped = faceCentreOf(seg("p", 2000, 4000, SegmentType::clip, "a"), snapshot, faces);
  ASSERT_TRUE(clamped.has_value());
  // The upper middle of x 0.05 and 0.95 is 0.95, about 1.92 on the canvas because it lies right of
  // the crop; y takes 0.9 + 0.4 * 0.3 = 1.02. Both are clamped to 1.
  EXPECT_EQ(clamped->x, 1.0);
  EXPECT_NEAR(clamped->y, 1.0, 1e-9);

  // Only weak faces, another asset, or a piece outside every chosen span.
  track.samples = std::vector<FaceTrackSample>{sample(2000, {FaceBox{0.5, 0.5, 0.1, 0.1, 0.5}})};
  faces.tracks["s"] = track;
  EXPECT_FALSE(faceCentreOf(seg("p", 2000, 4000, SegmentType::clip, "a"), snapshot, faces));
  EXPECT_FALSE(faceCentreOf(seg("p", 2000, 4000, SegmentType::clip, "b"), snapshot, faces));
  // The piece starts inside "s" but ends at 11000, past its end at 10000; overlapping the chosen
  // span is not enough.
  EXPECT_FALSE(faceCentreOf(seg("p", 9000, 11000, SegmentType::clip, "a"), snapshot, faces));
}

// Punch-in gives moves that do not depend on the seed, so the tests can state exact zooms. Tests
// change options_ before they call plan.
class PlanAutoZoomTest : public ::testing::Test {
 protected:
  PlanAutoZoomTest() {
    options_.style = AutoZoomStyle::punchIn;
    options_.minPieceMs = 1500;
  }

  // Without a centre argument the finder is empty, and zoomed pieces stay at the middle of the
  // canvas.
  EditorSnapshot plan(const EditorSnapshot& snapshot, const SegmentCuts& cuts,
                      const FaceCentreFinder& centre = {}) {
    return planAutoZoom(snapshot, cuts, options_, centre, 42);
  }

  AutoZoomOptions options_;
};

// Having an entry in the cuts is what chooses a segment: "keep" has none and must come out
// untouched, settings included.
TEST_F(PlanAutoZoomTest, CutsTheChosenSegmentsAndLeavesTheOthers) {
  ReelComposition composition;
  composition = testing::withSettings(composition, "keep", [](SegmentSettings& s) {
    s.holdMs = 300;
    s.zoomStart = 1.5;
  });
  composition = testing::withSettings(composition, "cut", [](SegmentSettings& s) {
    s.transition = TransitionType::dissolve;
    s.holdMs = 900;
    s.speedCurve = SpeedCurve::montage;
    s.stabilization = StabilizationData{};
  });
  const EditorSnapshot snapshot{
      testing::reelOf({seg("keep", 0, 3000), seg("cut", 0, 10000), seg("short", 0, 2000)}),
      composition};
  // Cutting "short" at 1000 would leave two pieces of 1000 ms, below the minimum of 1500, so it
  // stays whole: 1 + 3 + 1 segments result.
  const auto next =
      plan(snapshot, {{"cut", {4000, 8000}}, {"short", {1000}}}, [](const ReelSegment&) {
        return CanvasFraction{0.2, 0.7};
      });

  const auto& segments = next.reel.segments;
  ASSERT_EQ(segments.size(), 5u);
  EXPECT_EQ(segments[0], snapshot.reel.segments[0]);
  EXPECT_EQ(next.composition.segmentSettings("keep"), composition.segmentSettings("keep"));
  EXPECT_EQ(segments[1].id, "cut");
  EXPECT_EQ(segments[4].id, "short");

  // Pieces 0, 1, 2 of "cut": piece 0 unzoomed and centred, the others at
  // the face.
  const SegmentSettings& first = next.composition.segmentSettings(segments[1].id);
  // The first piece keeps the id "cut"; the later pieces have new ids, so their settings are
  // looked up through the planned reel.
  const SegmentSettings& second = next.composition.segmentSettings(segments[2].id);
  const SegmentSettings& third = next.composition.segmentSettings(segments[3].id);
  EXPECT_EQ(std::tie(first.zoomStart, first.zoomEnd, first.zoomX, first.zoomY),
            std::tuple(1.0, 1.0, 0.5, 0.5));
  EXPECT_EQ(std::tie(second.zoomStart, second.zoomEnd, second.zoomX, second.zoomY),
            std::tuple(options_.zoom, options_.zoom, 0.2, 0.7));
  EXPECT_EQ(third.zoomX, 0.2);
  // The transition into the segment belongs to the piece that plays first and the hold to the one
  // that plays last; repeated on every piece, they would show at the new cuts.
  EXPECT_EQ(first.transition, TransitionType::dissolve);
  EXPECT_EQ(second.transition, TransitionType::cut);
  EXPECT_EQ(std::tuple(first.holdMs, second.holdMs, third.holdMs), std::tuple(0, 0, 900));
  // The speed curve and stabilization were set for the whole segment, and no piece may inherit
  // them.
  for (const auto* piece : {&first, &second, &third}) {
    EXPECT_EQ(piece->speedCurve, SpeedCurve::none);
    EXPECT_FALSE(piece->stabilization.has_value());
  }
  // A segment too short to cut is one unzoomed piece (piece 0).
  const SegmentSettings& shortOne = next.composition.segmentSettings("short");
  EXPECT_EQ(std::tie(shortOne.zoomStart, shortOne.zoomEnd), std::tuple(1.0, 1.0));
  // Only entries are added.
  EXPECT_EQ(next.composition.settingsBySegment.size(), 5u);
}

// The cut at 4000 gives source pieces 0-4000 and 4000-10000. Played backwards, the later one has
// to come first in the reel, while the id "r" stays with the piece that starts the source span.
TEST_F(PlanAutoZoomTest, AReversedSegmentPlaysItsPiecesLastFirst) {
  const ReelComposition composition = testing::withSettings({}, "r", [](SegmentSettings& s) {
    s.reversed = true;
    s.reversedPath = "/cache/reversed/r.mp4";
    s.transition = TransitionType::fade;
    s.holdMs = 500;
  });
  // Otherwise piece 0 would be unzoomed, and this test expects zoomed pieces.
  options_.leaveUnzoomed = false;
  const auto next = plan({testing::reelOf({seg("r", 0, 10000)}), composition}, {{"r", {4000}}});
  const auto& segments = next.reel.segments;
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_EQ(segments[0].startMs, 4000);
  EXPECT_EQ(segments[0].endMs, 10000);
  EXPECT_EQ(segments[1].id, "r");
  const SegmentSettings& playsFirst = next.composition.segmentSettings(segments[0].id);
  const SegmentSettings& playsLast = next.composition.segmentSettings("r");
  // Transition and hold follow playing order, not source order: the fade goes to 4000-10000 and
  // the hold of 500 to "r", which plays last.
  EXPECT_EQ(playsFirst.transition, TransitionType::fade);
  EXPECT_EQ(playsLast.transition, TransitionType::cut);
  EXPECT_EQ(playsFirst.holdMs, 0);
  EXPECT_EQ(playsLast.holdMs, 500);
  // The reversed file was set for the whole segment, so neither piece may keep its path; the
  // reversed flag itself stays.
  EXPECT_FALSE(playsFirst.reversedPath.has_value());
  EXPECT_FALSE(playsLast.reversedPath.has_value());
  EXPECT_TRUE(playsFirst.reversed);
  // Zoomed pieces without a face finder stay centred.
  EXPECT_EQ(std::pair(playsFirst.zoomX, playsFirst.zoomY), std::pair(0.5, 0.5));
  EXPECT_EQ(playsFirst.zoomStart, options_.zoom);
}

// A segment can be cut when its asset is known and has a width above 0, and the segment is no
// compound clip; its type may be clip or hook.
TEST(CuttableSegments, PictureAndNoCompoundClip) {
  MediaAsset video;
  video.id = "v";
  video.width = 1920;
  MediaAsset audio;
  audio.id = "m";
  MediaAsset zero;
  zero.id = "z";
  zero.width = 0;
  ReelComposition composition;
  // Compound clips are keyed by segment id, so "c" is left out although its asset "v" has a
  // picture.
  composition.compoundClips = std::map<std::string, CompoundClip>{{"c", CompoundClip{}}};
  const EditorSnapshot snapshot{
      testing::reelOf(
          {seg("a", 0, 5000, SegmentType::clip, "v"), seg("b", 0, 5000, SegmentType::clip, "m"),
           seg("c", 0, 5000, SegmentType::clip, "v"), seg("d", 0, 5000, SegmentType::clip, "z"),
           seg("e", 0, 5000, SegmentType::clip, "gone"),
           seg("f", 0, 5000, SegmentType::hook, "v")}),
      composition};
  std::vector<std::string> ids;
  for (const auto& s : cuttableSegments(snapshot, assetsById({video, audio, zero})))
    ids.push_back(s.id);
  // "b" has an asset without a width, "d" one of width 0, and "e" names an asset that is not in
  // the map; the remaining ids keep the reel's order.
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "f"}));
}

}  // namespace
}  // namespace tandrel
