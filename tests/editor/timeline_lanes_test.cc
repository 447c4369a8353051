/*
 * Checks how a composition and its caption cues become the lanes and tiles of the timeline, and
 * how clicks, zoom and trim tool names are worked out. The lane tests build a controller, run it
 * through one helper that holds a cache between calls, and compare the result with literal values.
 * The cache tests then edit or swap the input, build again, and compare with a build from an empty
 * cache, so reuse must not change the outcome. They also look at list identity, and where tracks
 * or main tiles are concerned at the cache's counters, to see how much was reused. Steps in those
 * tables run in order on one controller, except where a loop resets the cache first. The geometry
 * and tool tests need no fixture and work on plain values.
 */
#include "editor/timeline/timeline_lanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "captions/caption_cue.h"
#include "core/db/row_records.h"
#include "editor/timeline/timeline_geometry.h"
#include "editor/timeline/trim_tool.h"
#include "l10n/current_texts.h"
#include "timeline/model_helpers.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

namespace tg = timeline_geometry;
using testing::makeController;
using testing::seg;

// Texts in English for the whole suite.
class TimelineLanesTest : public ::testing::Test {
 protected:
  // The texts are shared by the whole process, and lane labels are read from them, so the expected
  // strings hold only while English is set.
  void SetUp() override {
    before_ = currentTexts();
    setCurrentTexts(AppLocalizations::forLocale("en"));
  }
  // Runs after a failed ASSERT too, so a test that stops early, or one that switches to French,
  // does not leak its language into the next.
  void TearDown() override { setCurrentTexts(before_); }

  // Reads magnet and linkage from the controller at the time of the call, so a test can flip
  // either and simply call again. Passing no cues yields no caption lanes, even when captions are
  // enabled.
  std::vector<TimelineLane> lanesOf(const TimelineController& controller,
                                    std::shared_ptr<const CaptionCueList> cues = nullptr) {
    return timelineLanes(controller, assets, cues, cache,
                         {controller.mainMagnet(), controller.linkage()});
  }

  // Keyed by asset id. The path set here becomes the waveform source of main tiles, so a test that
  // checks it fills the map before building.
  std::map<std::string, MediaAsset> assets;
  // Carries tiles from one lanesOf call to the next within a test. GoogleTest makes a new fixture
  // for each test, so nothing is carried between tests.
  CaptionTileCache cache;

 private:
  AppLocalizations before_ = currentTexts();
};

// With the name left empty the lane label falls back to the kind, as "Sticker" does in the order
// test.
Track namedLaneTrack(std::string id, TrackKind kind, std::string name = {}) {
  Track t;
  t.id = std::move(id);
  t.kind = kind;
  t.name = std::move(name);
  return t;
}

// Lays the words end to end from start, 100 ms each, without regard to end. Three words from 100
// take 100..200, 200..300 and 300..400 even if the cue ends at 900. An empty key puts the cue on
// the first caption lane, and a missing id makes a cue that belongs to no stored line.
CaptionCue cue(std::optional<std::string> id, std::string key, int64_t start, int64_t end,
               std::vector<std::string> words = {"hi"}) {
  CaptionCue c;
  int64_t at = start;
  for (auto& word : words) {
    c.words.push_back({.start = at, .end = at + 100, .text = std::move(word)});
    at += 100;
  }
  c.start = start;
  c.end = end;
  c.lineId = std::move(id);
  c.trackKey = std::move(key);
  return c;
}

// The stored side of a caption. It matches a cue through the same id and key; without such a cue
// its lane does not show, except for the first caption lane.
CaptionLine line(std::string id, std::string key) {
  CaptionLine l;
  l.id = std::move(id);
  l.trackKey = std::move(key);
  return l;
}

std::vector<std::string> labels(const std::vector<TimelineLane>& lanes) {
  std::vector<std::string> out;
  for (const auto& lane : lanes) out.push_back(lane.label);
  return out;
}

// Tracks other than audio appear in reverse of their stored order: a, b, d are stored and d, b, a
// come out. Caption lanes follow, sorted by number and not as text, so "cap-2" precedes "cap-10".
// Then come the main lane and the audio track.
TEST_F(TimelineLanesTest, LanesComeInTrackCaptionMainAudioOrder) {
  ReelComposition c;
  c.tracks = SharedList<Track>(
      {namedLaneTrack("a", TrackKind::video, "A"), namedLaneTrack("b", TrackKind::text, "B"),
       namedLaneTrack("c", TrackKind::audio, "C"), namedLaneTrack("d", TrackKind::sticker)});
  c.captions.enabled = true;
  c.captions.lines =
      SharedList<CaptionLine>({line("l1", ""), line("l2", "cap-10"), line("l3", "cap-x"),
                               line("l4", "cap-2"), line("l5", "cap-7")});
  const auto controller = makeController({seg("s", 0, 2000)}, c);
  // cap-7 has a stored line but no cue on the timeline: no lane.
  const auto cues = std::make_shared<const CaptionCueList>(CaptionCueList{
      cue("l2", "cap-10", 0, 500), cue("l3", "cap-x", 0, 500), cue("l4", "cap-2", 0, 500)});
  const auto lanes = lanesOf(*controller, cues);
  EXPECT_EQ(labels(lanes),
            (std::vector<std::string>{"Sticker", "B", "A", "Captions", "Caption 2", "Caption 10",
                                      "Caption 1048576", "Main video", "C"}));
  ASSERT_EQ(lanes.size(), 9U);
  EXPECT_EQ(lanes[0].icon, "emoji_emotions");
  // The first caption lane stays without cues of its own.
  EXPECT_EQ(lanes[3].captionKey, "");
  // Line l1 has the empty key but no cue was passed for it, so the lane is there with nothing on
  // it.
  EXPECT_TRUE(lanes[3].tiles.empty());
  EXPECT_EQ(lanes[5].captionKey, "cap-10");
  EXPECT_EQ(lanes[7].height, TimelineLane::kMainHeight);
  EXPECT_TRUE(lanes[7].isMain);
  EXPECT_EQ(lanes[8].height, TimelineLane::kTrackHeight);
  // The key "cap-x" has no number and counts as 1048576, which sorts it last. The next free id is
  // one above the highest number among the stored lines, hence 1048577.
  EXPECT_EQ(nextCaptionLaneId(controller->composition().captions), "cap-1048577");

  // Captions off, or no cues: no caption lanes.
  EXPECT_EQ(lanesOf(*controller).size(), 5U);
  // The cues are still passed in here, so the flag alone has to remove the four caption lanes:
  // nine lanes become five.
  c.captions.enabled = false;
  EXPECT_EQ(lanesOf(*makeController({seg("s", 0, 2000)}, c), cues).size(), 5U);
}

TEST_F(TimelineLanesTest, CaptionTilesAreKeptWhileTheCuesAreTheSameList) {
  ReelComposition c;
  c.captions.enabled = true;
  const auto controller = makeController({seg("s", 0, 2000)}, c);
  const auto cues = std::make_shared<const CaptionCueList>(
      CaptionCueList{cue("l1", "", 100, 900, {"one", "two", "three"}),
                     cue(std::nullopt, "", 1000, 1500, {"four"})});
  // Must outlive the checks below, since tiles is a reference into it and later builds are
  // compared with that same list.
  const auto first = lanesOf(*controller, cues);
  ASSERT_EQ(first.size(), 2U);
  const auto& tiles = first[0].tiles;
  ASSERT_EQ(tiles.size(), 2U);
  EXPECT_EQ(tiles[0].label, "one two three");
  EXPECT_EQ(tiles[0].id, "l1");
  EXPECT_EQ(tiles[0].kind, SelectionKind::captions);
  EXPECT_EQ(tiles[0].startMs, 100);
  EXPECT_EQ(tiles[0].endMs, 900);
  EXPECT_EQ(tiles[0].color, 0x009688U);
  // The first cue has a line id and its tile can be dragged and trimmed; the second has none and
  // offers neither.
  EXPECT_TRUE(tiles[0].draggable && tiles[0].trimmable);
  EXPECT_FALSE(tiles[1].draggable || tiles[1].trimmable);

  // A commit that leaves the cue list alone builds no caption tile.
  controller->commit(controller->composition(), std::nullopt);
  // sharesWith asks for the very same list, not an equal one, so a rebuild with identical tiles
  // would fail here.
  EXPECT_TRUE(lanesOf(*controller, cues)[0].tiles.sharesWith(tiles));
  // Another list keeps them too while they show its cues as they are (the
  // editor hands its list out anew each time it changes it in place).
  const auto copy = std::make_shared<const CaptionCueList>(*cues);
  EXPECT_TRUE(lanesOf(*controller, copy)[0].tiles.sharesWith(tiles));

  // Anything else a tile shows makes the lanes anew, as a build from
  // nothing makes them.
  const auto second = cue(std::nullopt, "", 1000, 1500, {"four"});
  struct Case {
    std::string name;
    CaptionCueList cues;
  };
  // Each case differs from the base cues in one respect: times, a word's text, the word count, the
  // id, the cue count or the lane key. The last one leaves only the cue "four" on the first lane
  // and adds a second caption lane.
  const std::vector<Case> cases{
      {"moved", {cue("l1", "", 110, 910, {"one", "two", "three"}), second}},
      {"reworded", {cue("l1", "", 100, 900, {"one", "two", "tree"}), second}},
      {"a word fewer", {cue("l1", "", 100, 900, {"one", "two"}), second}},
      {"another id", {cue("l9", "", 100, 900, {"one", "two", "three"}), second}},
      {"a cue fewer", {cue("l1", "", 100, 900, {"one", "two", "three"})}},
      {"another lane", {cue("l1", "cap-2", 100, 900, {"one", "two", "three"}), second}},
  };
  for (const auto& c : cases) {
    // Puts the base cues back into the cache, so each case is a step from them and not from the
    // case before.
    lanesOf(*controller, cues);
    const auto next = std::make_shared<const CaptionCueList>(c.cues);
    const auto lanes = lanesOf(*controller, next);
    // An empty cache has nothing to reuse, which makes its result the reference for the cached
    // build.
    CaptionTileCache fresh;
    EXPECT_EQ(lanes, timelineLanes(*controller, assets, next, fresh,
                                   {controller->mainMagnet(), controller->linkage()}))
        << c.name;
    EXPECT_FALSE(lanes[0].tiles.sharesWith(tiles)) << c.name;
  }
}

// Cues that only moved (as after a split shifts the later lines) keep
// their tiles' labels, and a lane none of whose cues moved keeps its list;
// the lanes are what a build from nothing makes.
TEST_F(TimelineLanesTest, CaptionTilesOfCuesThatOnlyMovedShareTheirLabels) {
  // Both caption lanes have cues, so a move on one can be checked to leave the other's list alone.
  ReelComposition c;
  c.captions.enabled = true;
  c.captions.lines = SharedList<CaptionLine>({line("l1", ""), line("l2", "cap-2")});
  const auto controller = makeController({seg("s", 0, 9000)}, c);
  // Takes the start times of l3, of the cue without an id, and of l2. Lengths and words stay fixed
  // and l1 stays at 100, so cases can differ in position only. The call with 1000, 2000, 500 is
  // the starting state.
  const auto cuesAt = [](int64_t l3, int64_t l4, int64_t l2) {
    return std::make_shared<const CaptionCueList>(
        CaptionCueList{cue("l1", "", 100, 900, {"one", "two"}), cue("l2", "cap-2", l2, l2 + 400),
                       cue("l3", "", l3, l3 + 500, {"three"}),
                       cue(std::nullopt, "", l4, l4 + 500, {"four", "five"})});
  };
  // movedLanes holds the caption keys whose tile list must be replaced; the empty string is the
  // key of the first lane.
  struct Case {
    std::string name;
    int64_t l3, l4, l2;
    std::set<std::string> movedLanes;
  };
  // The second case puts l3 at 3000, behind its neighbour at 2000, so the cues trade places in
  // time. In "both lanes" a shift of a single millisecond is enough to count as moved. "none"
  // passes a new list with equal cues and must keep both lanes' tiles.
  const std::vector<Case> cases{
      {"later cues by 300 ms", 1300, 2300, 500, {""}},
      {"a cue past its neighbour", 3000, 2000, 500, {""}},
      {"the other lane's cue", 1000, 2000, 700, {"cap-2"}},
      {"both lanes", 1001, 2001, 499, {"", "cap-2"}},
      {"none", 1000, 2000, 500, {}},
  };
  for (const Case& m : cases) {
    // Drops the tiles of the previous case, so the build of before fills the cache and is the one
    // that next is measured against.
    cache = {};
    const auto before = lanesOf(*controller, cuesAt(1000, 2000, 500));
    const auto next = cuesAt(m.l3, m.l4, m.l2);
    const auto lanes = lanesOf(*controller, next);
    CaptionTileCache fresh;
    ASSERT_EQ(lanes, timelineLanes(*controller, assets, next, fresh,
                                   {controller->mainMagnet(), controller->linkage()}))
        << m.name;
    ASSERT_EQ(lanes.size(), before.size()) << m.name;
    for (std::size_t i = 0; i < lanes.size(); ++i) {
      // The main lane has no key. The first caption lane has an empty but present key, so the test
      // is for presence and not for emptiness.
      if (!lanes[i].captionKey) continue;
      const bool moved = m.movedLanes.contains(*lanes[i].captionKey);
      EXPECT_EQ(lanes[i].tiles.sharesWith(before[i].tiles), !moved) << m.name << " " << i;
      for (const TimelineTile& tile : lanes[i].tiles) {
        // Looks tiles up by id because a moved cue may change its place in the list. This also
        // requires the cue without a line id to keep its tile id when its start changes.
        const auto old = std::find_if(before[i].tiles.begin(), before[i].tiles.end(),
                                      [&](const TimelineTile& t) { return t.id == tile.id; });
        ASSERT_NE(old, before[i].tiles.end()) << m.name;
        // Compares the addresses of the strings: equal text would also come from a label joined
        // anew, while the same address shows that the old one was kept.
        EXPECT_EQ(&old->label.str(), &tile.label.str()) << m.name << " " << tile.label;
      }
    }
  }
}

TEST_F(TimelineLanesTest, TilesFollowTheTable) {
  // Main tiles take their waveform from the asset's file, unlike overlay videos and audio clips,
  // which use their own path.
  assets["asset"].localPath = "/media/talk.mp4";
  ReelComposition c;
  c.tracks = SharedList<Track>(
      {namedLaneTrack("v", TrackKind::video), namedLaneTrack("au", TrackKind::audio)});
  // Gives the hook's label its speed suffix, "2.0x"; the tiles at normal speed have none.
  c = testing::withSettings(c, "hook", [](SegmentSettings& s) { s.speed = 2; });
  c = testing::withSettings(c, "fx", [](SegmentSettings& s) {
    s.effects = SharedList<ClipEffect>({{EffectType::rgbSplit, 1}, {EffectType::sepia, 1}});
    // Source 1000..3000: the key at source 500 lies outside and is not marked.
    s.keyframes = KeyframeList({Keyframe{.time = 500}, Keyframe{.time = 2000}});
  });
  c.compoundClips = SharedMap<std::string, CompoundClip>({{"compound", CompoundClip{}}});
  VideoClip quiet;
  quiet.id = "quiet";
  quiet.trackId = "v";
  // A path with backslashes, from which the label must still come out as the bare file name
  // "quiet.mov".
  quiet.path = "C:\\clips\\quiet.mov";
  quiet.start = 0;
  quiet.duration = 1000;
  // Silence at volume 0 means no waveform source. The copy below sets the volume to 1 and gets its
  // own path as the source.
  quiet.volume = 0;
  VideoClip loud = quiet;
  loud.id = "loud";
  loud.path = "/clips/loud.mp4";
  loud.start = 2000;
  loud.volume = 1;
  c.videos = SharedList<VideoClip>({quiet, loud});
  AudioClip music;
  music.id = "music";
  music.trackId = "au";
  music.path = "/music/song.mp3";
  music.start = 500;
  music.duration = 2000;
  music.sourceOffset = 750;
  // The key's time counts from the clip's start, not from the source offset: 500 + 1000 puts the
  // mark at 1500, and the 750 affects only sourceInMs.
  music.volumeKeyframes = SharedList<VolumeKeyframe>({{1000, 0.5}});
  c.audioClips = SharedList<AudioClip>({music});
  // Its id is the key used in compoundClips above, and its own label, "Intro", takes the place of
  // the default "Clip".
  auto compound = seg("compound", 0, 1000);
  compound.label = "Intro";
  const auto controller = makeController({seg("hook", 0, 1000, SegmentType::hook),
                                          seg("plain", 0, 1000), seg("fx", 1000, 3000), compound},
                                         c);

  auto lanes = lanesOf(*controller);
  ASSERT_EQ(lanes.size(), 3U);
  const auto& main = lanes[1].tiles;
  ASSERT_EQ(main.size(), 4U);
  EXPECT_EQ(main[0].label, "HOOK \u00B7 2.0x");
  EXPECT_EQ(main[0].color, 0xFFB020U);
  EXPECT_EQ(main[1].label, "Clip");
  EXPECT_EQ(main[1].color, 0x3DA5F4U);
  EXPECT_EQ(main[2].label, "Clip \u2022 \u2728 RGB split, Sepia");
  EXPECT_EQ(main[2].keyframeTimesMs, std::vector<int64_t>{main[2].startMs + 1000});
  EXPECT_EQ(main[3].label, "Intro");
  EXPECT_EQ(main[0].waveformSource, "/media/talk.mp4");
  EXPECT_EQ(main[2].sourceInMs, 1000);
  EXPECT_EQ(main[2].sourceOutMs, 3000);
  // While the magnet is on, main tiles can be neither dragged nor trimmed; overlay videos are not
  // bound by it.
  for (const auto& tile : main) {
    EXPECT_FALSE(tile.draggable);
    EXPECT_FALSE(tile.trimmable) << "magnet on";
  }

  const auto& videos = lanes[0].tiles;
  ASSERT_EQ(videos.size(), 2U);
  EXPECT_EQ(videos[0].label, "quiet.mov");
  EXPECT_EQ(videos[0].waveformSource, std::nullopt);
  EXPECT_EQ(videos[1].waveformSource, "/clips/loud.mp4");
  EXPECT_TRUE(videos[1].draggable && videos[1].trimmable);

  const auto& audio = lanes[2].tiles;
  ASSERT_EQ(audio.size(), 1U);
  EXPECT_EQ(audio[0].label, "song.mp3");
  EXPECT_EQ(audio[0].color, 0x388E3CU);
  EXPECT_TRUE(audio[0].isAudio);
  EXPECT_EQ(audio[0].sourceInMs, 750);
  EXPECT_EQ(audio[0].keyframeTimesMs, std::vector<int64_t>{1500});

  // Magnet off: main tiles trimmable. Main sound muted: no main waveform.
  controller->setMainMagnet(false);
  ReelComposition muted = controller->composition();
  muted.audioMix.muteMain = true;
  controller->commit(muted);
  lanes = lanesOf(*controller);
  for (const auto& tile : lanes[1].tiles) {
    EXPECT_TRUE(tile.trimmable);
    EXPECT_EQ(tile.waveformSource, std::nullopt);
  }
  // Clears the mix flag before muting the track, so the missing waveform can come from the track's
  // own flag alone.
  muted.audioMix.muteMain = false;
  muted.mainTrack.muted = true;
  controller->commit(muted);
  EXPECT_EQ(lanesOf(*controller)[1].tiles[0].waveformSource, std::nullopt);
}

// The video and the audio clip carry the same link id, which marks the video's tile as linked
// while linkage is on.
TEST_F(TimelineLanesTest, LockedLanesOfferNoHandlesAndLinkedItemsAreMarked) {
  ReelComposition c;
  Track locked = namedLaneTrack("v", TrackKind::video);
  locked.locked = true;
  c.tracks = SharedList<Track>({locked});
  VideoClip a;
  a.id = "a";
  a.trackId = "v";
  a.duration = 1000;
  a.linkId = "link";
  AudioClip b;
  b.id = "b";
  b.duration = 1000;
  b.linkId = "link";
  c.videos = SharedList<VideoClip>({a});
  c.audioClips = SharedList<AudioClip>({b});
  const auto controller = makeController({seg("s", 0, 1000)}, c.withDefaultTracks());
  auto lanes = lanesOf(*controller);
  ASSERT_FALSE(lanes.empty());
  ASSERT_EQ(lanes[0].tiles.size(), 1U);
  EXPECT_TRUE(lanes[0].locked);
  EXPECT_FALSE(tileOffersHandles(lanes[0].tiles[0], lanes[0]));
  // The same tile on an unlocked lane does offer handles: the lock is read from the lane and
  // leaves the tile's own flags as they are.
  EXPECT_TRUE(tileOffersHandles(lanes[0].tiles[0], TimelineLane{}));
  EXPECT_TRUE(lanes[0].tiles[0].linked);
  // The link ids stay in the composition; switching linkage off just stops the tiles from showing
  // it.
  controller->setLinkage(false);
  EXPECT_FALSE(lanesOf(*controller)[0].tiles[0].linked);
}

// Each edit of a table in turn: the lanes equal those of a build from
// nothing, and only the tracks whose items are in a changed list are made
// anew; the others keep their tile lists.
TEST_F(TimelineLanesTest, TrackTilesAreMadeOnlyForTracksWhoseItemsChanged) {
  ReelComposition c;
  c.tracks = SharedList<Track>(
      {namedLaneTrack("v", TrackKind::video), namedLaneTrack("t1", TrackKind::text),
       namedLaneTrack("t2", TrackKind::text), namedLaneTrack("au", TrackKind::audio)});
  VideoClip video;
  video.id = "video";
  video.trackId = "v";
  video.duration = 1000;
  c.videos = SharedList<VideoClip>({video});
  TextOverlay text;
  text.id = "text";
  text.trackId = "t1";
  text.text = "Hello";
  text.end = 1000;
  c.texts = SharedList<TextOverlay>({text});
  AudioClip music;
  music.id = "music";
  music.trackId = "au";
  music.duration = 1000;
  c.audioClips = SharedList<AudioClip>({music});
  const auto controller = makeController({seg("s", 0, 2000)}, c);

  using Edit = std::function<void(ReelComposition&)>;
  // One edit and the ids of the tracks it may rebuild. The edits add no lane, so lanes can be
  // compared by index before and after.
  struct Case {
    const char* what;
    Edit edit;
    std::set<std::string> made;  // track ids whose tiles are made anew
  };
  // Copies the texts out, changes the copy and stores it as a new shared list, so the list held by
  // the previous composition is left as it was.
  const auto withText = [](ReelComposition& next, auto change) {
    std::vector<TextOverlay> texts = next.texts.toVector();
    change(texts);
    next.texts = SharedList<TextOverlay>(std::move(texts));
  };
  // The steps build on each other: the text moved to t2 leaves its pasted copy on t1, so both
  // tracks change. Pasting replaces the whole text list, yet t2 keeps its tiles because none of
  // its items differ. Renaming one track replaces the track list, and all four tracks are made
  // anew.
  const std::vector<Case> cases = {
      {"nothing changed", [](ReelComposition&) {}, {}},
      {"a segment's settings",
       [](ReelComposition& next) {
         next = testing::withSettings(next, "s", [](SegmentSettings& s) { s.speed = 2; });
       },
       {}},
      {"a text pasted",
       [&](ReelComposition& next) {
         withText(next, [](std::vector<TextOverlay>& texts) {
           TextOverlay copy = texts.front();
           copy.id = "copy";
           copy.start = 1000;
           copy.end = 1500;
           texts.push_back(copy);
         });
       },
       {"t1"}},
      {"a text moved to another track",
       [&](ReelComposition& next) {
         withText(next, [](std::vector<TextOverlay>& texts) { texts.front().trackId = "t2"; });
       },
       {"t1", "t2"}},
      {"another video",
       [](ReelComposition& next) {
         VideoClip more = next.videos.front();
         more.id = "more";
         more.start = 1000;
         next.videos = SharedList<VideoClip>({next.videos.front(), more});
       },
       {"v"}},
      {"a track renamed",
       [](ReelComposition& next) {
         std::vector<Track> tracks = next.tracks.toVector();
         tracks.front().name = "Renamed";
         next.tracks = SharedList<Track>(std::move(tracks));
       },
       {"v", "t1", "t2", "au"}},
  };
  auto lanes = lanesOf(*controller);
  // The first build starts from an empty cache and makes all four tracks. The counter covers the
  // latest build, not a running total.
  EXPECT_EQ(cache.trackLanesBuilt, 4U);
  for (const Case& step : cases) {
    SCOPED_TRACE(step.what);
    ReelComposition next = controller->composition();
    step.edit(next);
    controller->commit(std::move(next));
    // Keeps the old lanes alive past the assignment below, as the identity check needs both lists.
    const auto before = lanes;
    lanes = lanesOf(*controller);
    CaptionTileCache fresh;
    EXPECT_EQ(lanes, timelineLanes(*controller, assets, nullptr, fresh,
                                   {controller->mainMagnet(), controller->linkage()}));
    EXPECT_EQ(cache.trackLanesBuilt, step.made.size());
    ASSERT_EQ(lanes.size(), before.size());
    for (std::size_t i = 0; i < lanes.size(); ++i) {
      // Skips the main lane, which has no track.
      if (!lanes[i].track) continue;
      EXPECT_EQ(lanes[i].tiles.sharesWith(before[i].tiles), !step.made.contains(lanes[i].track->id))
          << lanes[i].track->id;
    }
  }
}

// Each edit of a table in turn, on a reel with fades: the lanes equal those
// of a build from nothing; the main lane makes only the tiles of the
// placements between the equal heads and tails of both layouts, and an
// unchanged main lane keeps its list.
TEST_F(TimelineLanesTest, MainTilesAreMadeOnlyForTheChangedRunOfPlacements) {
  // Fades make neighbouring placements depend on each other, so one edit can move the tiles after
  // it. Moved tiles may be reused and do not count as made.
  assets["asset"].localPath = "/media/talk.mp4";
  ReelComposition c;
  c.tracks = SharedList<Track>(
      {namedLaneTrack("t", TrackKind::text), namedLaneTrack("v", TrackKind::video)});
  // Linked to d once d has the link id.
  VideoClip linked;
  linked.id = "linked";
  linked.trackId = "v";
  linked.duration = 500;
  linked.linkId = "link";
  c.videos = SharedList<VideoClip>({linked});
  for (const char* id : {"b", "c", "d"}) {
    c = testing::withSettings(c, id, [](SegmentSettings& s) {
      s.transition = TransitionType::fade;
      s.transitionMs = 400;
    });
  }
  // Keyframe marks are times on the timeline, so a reused tile that shifts must shift its marks as
  // well. As e lies behind most edits, the comparison with a fresh build covers this.
  c = testing::withSettings(c, "e", [](SegmentSettings& s) {
    s.keyframes = KeyframeList({Keyframe{.time = 100}, Keyframe{.time = 700}});
  });
  const auto controller =
      makeController({seg("a", 0, 1000), seg("b", 0, 1000), seg("c", 0, 720), seg("d", 1000, 2000),
                      seg("e", 0, 1000), seg("f", 0, 1000)},
                     c);

  // Changes the segments through a whole snapshot, since they live in the reel; withComposition
  // below commits the composition alone.
  const auto withSegments = [](TimelineController& ctl, auto change) {
    EditorSnapshot next = ctl.current();
    std::vector<ReelSegment> segments = next.reel.segments.toVector();
    change(segments);
    next.reel.segments = SharedList<ReelSegment>(std::move(segments));
    ctl.commitSnapshot(std::move(next));
  };
  const auto withComposition = [](TimelineController& ctl, auto change) {
    ReelComposition next = ctl.composition();
    change(next);
    ctl.commit(std::move(next));
  };
  const auto settingsOf = [&](const char* id, auto change) {
    // Captures by copy, because the edit runs in the loop below, long after settingsOf has
    // returned and its parameters are gone.
    return [=](TimelineController& ctl) {
      withComposition(
          ctl, [&](ReelComposition& next) { next = testing::withSettings(next, id, change); });
    };
  };
  // The two expectations are independent. Removing b makes no tile yet replaces the list, and the
  // linked step makes one tile yet keeps it.
  struct Case {
    const char* what;
    std::function<void(TimelineController&)> edit;
    std::size_t made;  // main tiles made anew
    bool kept;         // the main lane keeps its list
  };
  const std::vector<Case> cases = {
      {"a text added, the main sequence as it was",
       [&](TimelineController& ctl) {
         withComposition(ctl, [](ReelComposition& next) {
           TextOverlay text;
           text.id = "x";
           text.trackId = "t";
           text.end = 500;
           next.texts = SharedList<TextOverlay>({text});
         });
       },
       0, true},
      // The halves shorten the fades around them: all later tiles move.
      {"c split in the middle",
       [&](TimelineController& ctl) {
         withSegments(ctl, [](std::vector<ReelSegment>& segments) {
           ReelSegment second = segments[2].withId("c2");
           // Source 0..720 becomes 0..360 and 360..720. Each half is shorter than the 400 ms set
           // for the fades.
           segments[2].endMs = second.startMs = 360;
           segments.insert(segments.begin() + 3, second);
         });
       },
       2, false},
      {"undone", [](TimelineController& ctl) { ctl.undo(); }, 1, false},
      {"redone", [](TimelineController& ctl) { ctl.redo(); }, 2, false},
      {"b trimmed",
       [&](TimelineController& ctl) {
         withSegments(ctl, [](std::vector<ReelSegment>& segments) { segments[1].endMs = 700; });
       },
       1, false},
      {"b removed",
       [&](TimelineController& ctl) {
         // The tiles left over are reused, some at new positions, so nothing is made although the
         // list differs.
         withSegments(
             ctl, [](std::vector<ReelSegment>& segments) { segments.erase(segments.begin() + 1); });
       },
       0, false},
      {"e and f swapped",
       [&](TimelineController& ctl) {
         // Both swapped placements lie between the equal head and tail, so two tiles are made.
         withSegments(ctl, [](std::vector<ReelSegment>& segments) {
           std::swap(segments[segments.size() - 2], segments.back());
         });
       },
       2, false},
      {"d at double speed", settingsOf("d", [](SegmentSettings& s) { s.speed = 2; }), 1, false},
      {"a with an effect",
       settingsOf("a",
                  [](SegmentSettings& s) {
                    s.effects = SharedList<ClipEffect>({{EffectType::sepia, 1}});
                  }),
       1, false},
      {"the first segment a hook",
       [&](TimelineController& ctl) {
         withSegments(ctl, [](std::vector<ReelSegment>& segments) {
           segments.front().type = SegmentType::hook;
         });
       },
       1, false},
      {"the main sound muted",
       [&](TimelineController& ctl) {
         // Sound affects the waveform source of all main tiles. There are six by now: the split
         // added one and the removal of b took one away.
         withComposition(ctl, [](ReelComposition& next) { next.audioMix.muteMain = true; });
       },
       6, false},
      {"the magnet off", [](TimelineController& ctl) { ctl.setMainMagnet(false); }, 6, false},
      {"d linked to the video", settingsOf("d", [](SegmentSettings& s) { s.linkId = "link"; }), 1,
       false},
      {"a linked segment is made on every build",
       [&](TimelineController& ctl) {
         // Nothing on the main lane changes here. The one tile made is that of d, linked since the
         // step before, and as it comes out equal the lane keeps its list.
         withComposition(ctl, [](ReelComposition& next) { next.texts = {}; });
       },
       1, true},
      {"linkage off", [](TimelineController& ctl) { ctl.setLinkage(false); }, 6, false},
      {"the main sound on again",
       [&](TimelineController& ctl) {
         // Has to precede the asset step: muted main tiles carry no waveform source, so a new file
         // path would not show on them.
         withComposition(ctl, [](ReelComposition& next) { next.audioMix.muteMain = false; });
       },
       6, false},
      {"the asset's file moved",
       [&](TimelineController&) { assets["asset"].localPath = "/media/moved.mp4"; }, 0, false},
      // The same word for a clip, another name for the effect.
      {"another language",
       [&](TimelineController&) { setCurrentTexts(AppLocalizations::forLocale("fr")); }, 6, false},
  };
  auto lanes = lanesOf(*controller);
  EXPECT_EQ(cache.mainTilesBuilt, 6U);
  // Returns a copy of the lane, so the tile list of the previous build stays available after lanes
  // is overwritten.
  const auto mainOf = [](const std::vector<TimelineLane>& of) {
    const auto main = std::find_if(of.begin(), of.end(), [](const auto& l) { return l.isMain; });
    return main == of.end() ? TimelineLane{} : *main;
  };
  // The order of the steps matters: undo and redo act on the split just before them, and later
  // counts rely on the segments that remain.
  for (const Case& step : cases) {
    SCOPED_TRACE(step.what);
    step.edit(*controller);
    const auto before = mainOf(lanes);
    lanes = lanesOf(*controller);
    CaptionTileCache fresh;
    // Stops at the first mismatch, since the following steps continue from this state. The fresh
    // cache keeps its own counters and does not disturb those checked below.
    ASSERT_EQ(lanes, timelineLanes(*controller, assets, nullptr, fresh,
                                   {controller->mainMagnet(), controller->linkage()}));
    EXPECT_EQ(cache.mainTilesBuilt, step.made);
    EXPECT_EQ(mainOf(lanes).tiles.sharesWith(before.tiles), step.kept);
  }
}

TEST(TimelineGeometry, SizesAndZoom) {
  const auto controller = makeController({});
  // An empty timeline still reports an end of 1000 ms. At 60 px per second that is 60 px, to which
  // contentWidth adds 400.
  const int64_t end = tg::timelineEnd(controller->layout());
  EXPECT_EQ(end, 1000);
  EXPECT_DOUBLE_EQ(tg::contentWidth(end, 60), 460);

  // Even at 300 px per second 10 ms is just 3 px, so the minimum width of 6 applies at all three
  // scales. The box is inset by 3 px above and below: y is 22 + 3 and the height 36 - 6.
  TimelineTile tenMs;
  tenMs.startMs = 5000;
  tenMs.endMs = 5010;
  for (double pps : {2.0, 60.0, 300.0}) {
    EXPECT_DOUBLE_EQ(tg::tileBox(tenMs, 22, 36, pps).width, 6) << pps;
  }
  EXPECT_DOUBLE_EQ(tg::tileBox(tenMs, 22, 36, 60).y, 25);
  EXPECT_DOUBLE_EQ(tg::tileBox(tenMs, 22, 36, 60).height, 30);

  // Leaves 48 px free: 600 px for 30 s gives 20. An hour in 1600 px would come out below 1 and is
  // raised to the lower limit of 2.
  EXPECT_DOUBLE_EQ(tg::zoomToFitScale(648, 30000), 20);
  EXPECT_DOUBLE_EQ(tg::zoomToFitScale(1600, 3600000), 2);
  EXPECT_DOUBLE_EQ(tg::zoomToFitScale(10, 100), 10);

  // The time under the anchor stays put; the clamp is 2..300.
  const auto change = tg::zoomAbout(60, 120, 300, 200);
  ASSERT_TRUE(change);
  EXPECT_DOUBLE_EQ(change->pixelsPerSecond, 120);
  EXPECT_DOUBLE_EQ(change->offset, 800);
  // 400 is clamped to 300, which is the current scale, so there is no change to return.
  EXPECT_EQ(tg::zoomAbout(300, 400, 0, 0), std::nullopt);
  // The target scale is clamped to 2 and the computed offset would be negative, so it stops at 0.
  EXPECT_DOUBLE_EQ(tg::zoomAbout(60, 1, 0, 500)->offset, 0);
  // The factor is 2 to the power of -delta / 200, so opposite deltas cancel out.
  EXPECT_DOUBLE_EQ(tg::wheelZoomFactor(-200), 2);
  EXPECT_DOUBLE_EQ(tg::wheelZoomFactor(50), std::exp2(-0.25));
  // The zoom anchor: given, the playhead in view, else the middle.
  EXPECT_DOUBLE_EQ(tg::zoomAnchor(12.0, 500, 0, 800), 12);
  // The playhead at 500 less the offset of 100 is 400. The next two lie past the right and left
  // edges of the view and give half its width, 400 and 300.
  EXPECT_DOUBLE_EQ(tg::zoomAnchor(std::nullopt, 500, 100, 800), 400);
  EXPECT_DOUBLE_EQ(tg::zoomAnchor(std::nullopt, 5000, 100, 800), 400);
  EXPECT_DOUBLE_EQ(tg::zoomAnchor(std::nullopt, 50, 100, 600), 300);
  EXPECT_EQ(tg::msAt(90, 60), 1500);
}

TEST(TimelineGeometry, TileAtFindsWhatALinearScanFinds) {
  // Overlapping tiles of all lengths on two lanes.
  std::vector<TimelineLane> lanes(2);
  for (std::size_t l = 0; l < lanes.size(); ++l) {
    std::vector<TimelineTile> tiles;
    // The latest end among the tiles up to each index. With overlaps an early long tile can
    // outlast later ones, so the end of a single tile does not tell how far those before it reach.
    std::vector<int64_t> reach;
    int64_t latest = 0;
    for (int i = 0; i < 60; ++i) {
      TimelineTile tile;
      tile.id = std::to_string(i);
      tile.startMs = int64_t{700} * i;
      // Starts are 700 ms apart and lengths go up to 3900 ms, so a tile can overlap the next five.
      // Each seventh tile lasts 5 ms and is drawn at the minimum width, which at 2 px per second
      // covers 3000 ms, far past its real end.
      tile.endMs = tile.startMs + (i % 7 == 0 ? 5 : 300 + (i % 5) * 900);
      latest = std::max(latest, tile.endMs);
      reach.push_back(latest);
      tiles.push_back(tile);
    }
    lanes[l].height = l == 0 ? 36 : 52;
    lanes[l].tiles = SharedList<TimelineTile>(tiles);
    lanes[l].reachMs = SharedList<int64_t>(reach);
  }
  for (double pps : {2.0, 60.0, 300.0}) {
    for (double y : {10.0, 30.0, 60.0, 70.0, 100.0, 140.0}) {
      // The step is 370 ms of timeline at each scale, so the number of samples does not grow with
      // the zoom.
      for (double x = 0; x < tg::xAt(45000, pps); x += 0.37 * pps) {
        std::optional<tg::TileHit> expected;
        const auto lane = tg::laneAt(lanes, y);
        if (lane) {
          const double top = tg::laneTop(lanes, *lane);
          for (std::size_t i = 0; i < lanes[*lane].tiles.size(); ++i) {
            const auto box = tg::tileBox(lanes[*lane].tiles[i], top, lanes[*lane].height, pps);
            // Left and top edges belong to the box, right and bottom edges do not. The loop does
            // not stop at a match, so of overlapping tiles the last in the list is the expected
            // one.
            if (x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height) {
              expected = tg::TileHit{*lane, i};
            }
          }
        }
        const auto hit = tg::tileAt(lanes, x, y, pps);
        // Has to be an ASSERT: the checks below read expected whenever hit has a value.
        ASSERT_EQ(hit.has_value(), expected.has_value()) << pps << " " << x << " " << y;
        if (hit) {
          EXPECT_EQ(hit->lane, expected->lane);
          EXPECT_EQ(hit->tile, expected->tile) << pps << " " << x << " " << y;
        }
      }
    }
  }
}

TEST(TrimTools, NamesLabelsAndShortcuts) {
  // This test has no fixture, so it saves the texts itself and puts them back at the end.
  const AppLocalizations before = currentTexts();
  setCurrentTexts(AppLocalizations::forLocale("en"));
  const struct {
    TrimTool tool;
    const char* text;
    const char* label;
    const char* shortcut;
  } cases[] = {
      {TrimTool::select, "TrimTool.select", "Select", "V"},
      {TrimTool::blade, "TrimTool.blade", "Blade", "B"},
      {TrimTool::ripple, "TrimTool.ripple", "Ripple", "R"},
      {TrimTool::roll, "TrimTool.roll", "Roll", "Shift+R"},
      {TrimTool::slip, "TrimTool.slip", "Slip", "Y"},
      {TrimTool::slide, "TrimTool.slide", "Slide", "U"},
  };
  // Guards the loop, which indexes both tables with the same i. The order of kTrimTools is part of
  // the check.
  ASSERT_EQ(std::size(cases), kTrimTools.size());
  for (std::size_t i = 0; i < kTrimTools.size(); ++i) {
    const auto& c = cases[i];
    EXPECT_EQ(kTrimTools[i], c.tool);
    EXPECT_EQ(textOf(c.tool), c.text);
    EXPECT_EQ(trimToolLabel(c.tool), c.label);
    EXPECT_EQ(shortcutText(c.tool), c.shortcut);
    EXPECT_FALSE(fallbackLabel(c.tool).empty());
  }
  // The label is looked up on each call, so a change of language takes effect at once.
  setCurrentTexts(AppLocalizations::forLocale("id"));
  EXPECT_EQ(trimToolLabel(TrimTool::select), "Pilih");
  setCurrentTexts(before);
}

}  // namespace
}  // namespace tandrel
