/*
 * Runs the editor's selection commands by id and checks what they do to the reel, its composition,
 * the clipboard and the undo history. The fixture's openReel stores a fresh reel, opens an editor
 * state on it and keeps that state's command map, which run then calls as a shortcut or menu
 * would. Tests select through the controller, move the playhead with seekTo and compare results
 * from the controller. A refused edit is recognised by two things: the current snapshot is still
 * the same one, and a notice was recorded.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "edit_fixtures.h"
#include "editor/editor_screen_state.h"
#include "editor_screen_fixture.h"
#include "l10n/current_texts.h"
#include "timeline/editor_snapshot.h"
#include "timeline/ops/selection.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"

namespace tandrel {
namespace {

using testing::audioOn;
using testing::captionLineOf;
using testing::textOn;
using testing::trackOf;
using testing::videoOn;

SelectedItem sel(SelectionKind kind, const std::string& id) { return {kind, id}; }

// The editor's edits on the selection, run through its command map on a real
// database with fake players on the manual clock. Reel "r1": segments a1
// 0..4 s and a2 0..4 s; sounds x at 2 s, y at 3 s, z at 5 s (500 ms each) on
// "au"; a text t 0..1 s on "tx"; a video v 1..4 s on "vid"; a video w on
// the locked "lk"; caption line "one" 1..4 s with the words a, b and c.
class SelectionEdits : public testing::EditorScreenFixture {
 protected:
  // adjust runs last, on the finished default composition and before the reel is stored, so a test
  // can replace just the part it cares about. Each call also replaces actions_, so run always acts
  // on the state opened most recently.
  std::unique_ptr<EditorScreenState> openReel(
      const std::function<void(ReelComposition&)>& adjust = {}, const std::string& reelId = "r1") {
    ReelComposition comp;
    comp.tracks =
        std::vector<Track>{trackOf("au", TrackKind::audio), trackOf("tx", TrackKind::text),
                           trackOf("vid", TrackKind::video), trackOf("lk", TrackKind::video, true)};
    comp.audioClips =
        std::vector<AudioClip>{audioOn("au", "x", 2000, 500), audioOn("au", "y", 3000, 500),
                               audioOn("au", "z", 5000, 500)};
    comp.texts = std::vector<TextOverlay>{textOn("tx", "t", 0, 1000)};
    comp.videos =
        std::vector<VideoClip>{videoOn("vid", "v", 1000, 3000), videoOn("lk", "w", 0, 3000)};
    comp.captions.enabled = true;
    std::vector<CaptionWord> words;
    // Word times count from the start of their line: they span 0 to 3000 for a line from 1000 to
    // 4000 ms. The word c therefore begins at 2600 ms on the timeline.
    for (auto [text, start, end] : {std::tuple{"a", 0, 500}, {"b", 600, 1500}, {"c", 1600, 3000}}) {
      CaptionWord word;
      word.text = text;
      word.start = start;
      word.end = end;
      words.push_back(word);
    }
    comp.captions.lines = SharedList<CaptionLine>{captionLineOf("one", 1000, 4000, words)};
    if (adjust) adjust(comp);
    addReel(reelId, "reel", {{"a1", 0, 4000}, {"a2", 0, 4000}}, comp);
    auto state = open(reelId);
    settle(*state);
    const auto list = state->commandActions();
    actions_ = {list.begin(), list.end()};
    return state;
  }
  // Commands at the playhead need its final position, so opening and seeking both wait until no
  // seek is pending.
  void settle(EditorScreenState& state) {
    EXPECT_TRUE(waitFor([&] { return !state.playback().seekPending(); }));
  }
  void seekTo(EditorScreenState& state, int64_t ms) {
    state.seekPreview(ms, false);
    settle(state);
  }
  // at throws for an unknown id, so a renamed command fails the test instead of being skipped.
  void run(const std::string& id) { actions_.at(id)(); }
  // Null means that no sound has this id, which the tests use as proof of a delete. They look the
  // clip up again after each edit instead of holding on to the pointer.
  static const AudioClip* sound(TimelineController& c, const std::string& id) {
    for (const AudioClip& clip : c.composition().audioClips) {
      if (clip.id == id) return &clip;
    }
    return nullptr;
  }
  // Only messages not marked as errors count. The record keeps growing, so tests clear it before a
  // step whose own notice matters.
  bool noticeShown(const std::string& text) const {
    for (const auto& [shown, error] : recorded_.messages) {
      if (shown == text && !error) return true;
    }
    return false;
  }

  std::map<std::string, std::function<void()>> actions_;
};

// ---- clipboard

TEST_F(SelectionEdits, CopyAndCutOfOnlySegmentsKeepTheClipboard) {
  auto state = openReel();
  TimelineController& c = *state->controller();
  c.select(sel(SelectionKind::audio, "x"));
  run("edit.copy");
  ASSERT_EQ(state->clipboardItems().size(), 1u);

  // Segments do not go to the clipboard, so neither command may empty or replace it; x must still
  // be there afterwards. Cut nevertheless does its deleting half.
  c.select(sel(SelectionKind::segment, "r1-s0"));
  run("edit.copy");
  run("edit.cut");
  EXPECT_EQ(c.reel().segments.size(), 1u) << "cut deletes the segment";
  ASSERT_EQ(state->clipboardItems().size(), 1u);
  EXPECT_EQ(idOf(state->clipboardItems()[0]), "x");
}

TEST_F(SelectionEdits, PastedItemsKeepTheirSpacingFromThePlayheadAndTheClipboardOutlivesUndo) {
  auto state = openReel();
  TimelineController& c = *state->controller();
  // x is the primary item and the others follow it. The starts are 2000, 3000 and 5000 ms, uneven
  // so that lost spacing would show.
  c.setSelection(sel(SelectionKind::audio, "x"),
                 {sel(SelectionKind::audio, "y"), sel(SelectionKind::audio, "z")});
  run("edit.copy");
  run("edit.delete");
  ASSERT_EQ(sound(c, "x"), nullptr);
  seekTo(*state, 6000);
  // Counted after the delete, so that undoing the three copies leads back to exactly this point
  // and the second pass starts like the first.
  const std::size_t undoBefore = c.undoCount();
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    run("edit.paste");
    const auto selected = selectedItems(c);
    ASSERT_EQ(selected.size(), 3u);
    std::vector<int64_t> starts;
    for (const SelectedItem& item : selected) {
      EXPECT_EQ(item.kind, SelectionKind::audio);
      const AudioClip* copy = sound(c, *item.id);
      ASSERT_NE(copy, nullptr);
      EXPECT_NE(copy->id, "x");
      starts.push_back(copy->start);
    }
    // The earliest item lands on the playhead and the rest shift by the same 6000 - 2000 = 4000
    // ms: 3000 becomes 7000 and 5000 becomes 9000.
    EXPECT_EQ(starts, (std::vector<int64_t>{6000, 7000, 9000})) << "the first is the primary";
    EXPECT_EQ(c.undoCount(), undoBefore + 3) << "one undo step per copy";
    for (int i = 0; i < 3; ++i) c.undo();
    EXPECT_EQ(state->clipboardItems().size(), 3u);
  }
  c.undo();  // the delete
  EXPECT_NE(sound(c, "x"), nullptr);
  EXPECT_EQ(state->clipboardItems().size(), 3u);
}

TEST_F(SelectionEdits, ADuplicateFollowsItsOriginal) {
  auto state = openReel();
  TimelineController& c = *state->controller();
  c.select(sel(SelectionKind::video, "v"));
  run("edit.duplicate");
  ASSERT_EQ(c.composition().videos.size(), 3u);
  const VideoClip copy = c.composition().videos.toVector().back();
  // v covers 1000 to 4000 ms, so its copy starts where it ends. The playhead plays no part, and
  // the clipboard stays empty.
  EXPECT_EQ(copy.start, 4000);
  EXPECT_EQ(c.primarySelection(), sel(SelectionKind::video, copy.id));
  EXPECT_TRUE(state->clipboardItems().empty());
}

// ---- attributes

TEST_F(SelectionEdits, AttributesGoOnlyToTheSameKind) {
  SegmentSettings source;
  source.speed = 2;
  source.saturation = 0.5;
  source.transition = TransitionType::fade;
  source.volume = 0.2;
  // Each field that must survive the paste differs from the source's, so a wrongly copied value
  // cannot go unnoticed. The keyframe is there to be removed.
  SegmentSettings target;
  target.transition = TransitionType::dissolve;
  target.transitionMs = 700;
  target.volume = 0.5;
  target.linkId = "L";
  target.keyframes = KeyframeList{Keyframe{}};
  auto state = openReel([&](ReelComposition& comp) {
    comp = comp.withSegmentSettings("r1-s0", source).withSegmentSettings("r1-s1", target);
  });
  TimelineController& c = *state->controller();
  const std::string sameKind = currentTexts().pasteAttributesSameKindOnly();

  // Segment settings onto a segment: its transition, volume and link stay,
  // its keyframes go.
  c.select(sel(SelectionKind::segment, "r1-s0"));
  run("edit.copyAttributes");
  c.select(sel(SelectionKind::segment, "r1-s1"));
  run("edit.pasteAttributes");
  // Start from the source, which brings speed 2 and saturation 0.5, then put back the fields that
  // belong to the target's place in the reel.
  SegmentSettings expected = source;
  expected.transition = target.transition;
  expected.transitionMs = 700;
  expected.volume = 0.5;
  expected.linkId = "L";
  expected.keyframes = {};
  EXPECT_EQ(c.composition().segmentSettings("r1-s1"), expected);

  // A look onto a segment: the notice, nothing changes.
  c.select(sel(SelectionKind::video, "v"));
  run("edit.copyAttributes");
  c.select(sel(SelectionKind::segment, "r1-s0"));
  // Selecting does not make a new snapshot, so this one also serves the text case below, after
  // further selection changes.
  SnapshotPtr before = c.currentSnapshot();
  run("edit.pasteAttributes");
  EXPECT_EQ(c.currentSnapshot(), before);
  EXPECT_TRUE(noticeShown(sameKind));

  // Copying from a text clears what was copied: the paste does nothing.
  c.select(sel(SelectionKind::text, "t"));
  run("edit.copyAttributes");
  EXPECT_FALSE(state->copiedSettings().has_value());
  // Removes the notice of the refused paste above; the next paste must be silent, not refused.
  recorded_.messages.clear();
  c.select(sel(SelectionKind::video, "v"));
  run("edit.pasteAttributes");
  EXPECT_EQ(c.currentSnapshot(), before);
  EXPECT_TRUE(recorded_.messages.empty());
}

// ---- nudges

TEST_F(SelectionEdits, NudgesMoveItemsByFramesInOneUndoStep) {
  // A single sound at 10 ms, close enough to zero for the left nudges to reach the limit.
  auto state =
      openReel([](ReelComposition& comp) { comp.audioClips = {audioOn("au", "e", 10, 500)}; });
  TimelineController& c = *state->controller();
  c.select(sel(SelectionKind::audio, "e"));
  run("edit.nudgeRight");
  // One frame moves the item 33 ms: 10 + 33 = 43. Ten more give 43 + 330 = 373.
  EXPECT_EQ(sound(c, "e")->start, 43);
  const std::size_t undo = c.undoCount();
  // The test does not advance the manual clock between these nudges, so they count as quick ones
  // and join the undo step of the first.
  for (int i = 0; i < 10; ++i) run("edit.nudgeRight");
  EXPECT_EQ(sound(c, "e")->start, 373);
  EXPECT_LE(c.undoCount(), undo) << "quick nudges coalesce";
  run("edit.nudgeLeft10");
  // The first ten frames left take 373 to roughly 40 ms; the second would go below zero and is
  // held at 0.
  run("edit.nudgeLeft10");
  EXPECT_EQ(sound(c, "e")->start, 0) << "stops at the start";

  c.select(sel(SelectionKind::segment, "r1-s1"));
  const SnapshotPtr before = c.currentSnapshot();
  run("edit.nudgeRight10");
  EXPECT_EQ(c.currentSnapshot(), before) << "segments never move";
}

// ---- splits and trims at the playhead

TEST_F(SelectionEdits, SplitsAndTrimsAtThePlayhead) {
  using Check = std::function<void(TimelineController&)>;
  struct Case {
    const char* name;
    const char* command;
    std::optional<SelectedItem> selection;
    int64_t playheadMs;
    bool magnet;
    bool refused;
    Check check;
  };
  // The spans are source times within each asset, while mainEnd is a timeline time, so the two
  // together tell a trimmed segment from a closed gap. The check captures its values by copy
  // because it runs long after this call has returned.
  auto segmentsAre = [](std::vector<std::pair<int64_t, int64_t>> spans, int64_t mainEnd) {
    return [=](TimelineController& c) {
      std::vector<std::pair<int64_t, int64_t>> shown;
      for (const ReelSegment& s : c.reel().segments) shown.emplace_back(s.startMs, s.endMs);
      EXPECT_EQ(shown, spans);
      EXPECT_EQ(c.layout().mainEnd(), mainEnd);
    };
  };
  // Without a selection the command acts on the main segment under the playhead. Trimming a1 at
  // 1000 ms removes 3000 ms: with the magnet on a2 moves up and the reel ends at 5000, with it off
  // the gap stays and the end remains 8000. At 5000 ms the playhead is 1000 ms into a2, so
  // trimming its start leaves 4000 + 3000 = 7000. At 3800 ms only 200 ms of a1 are left, which is
  // refused.
  const std::vector<Case> cases{
      {"trim end, magnet on", "cut.trimEnd", std::nullopt, 1000, true, false,
       segmentsAre({{0, 1000}, {0, 4000}}, 5000)},
      {"trim end, magnet off", "cut.trimEnd", std::nullopt, 1000, false, false,
       segmentsAre({{0, 1000}, {0, 4000}}, 8000)},
      {"trim start", "cut.trimStart", std::nullopt, 5000, true, false,
       segmentsAre({{0, 4000}, {1000, 4000}}, 7000)},
      {"split", "cut.split", std::nullopt, 1000, true, false,
       segmentsAre({{0, 1000}, {1000, 4000}, {0, 4000}}, 8000)},
      {"near the segment's end", "cut.trimEnd", std::nullopt, 3800, true, true, {}},
      {"an item on a locked track",
       "cut.split",
       sel(SelectionKind::video, "w"),
       1000,
       true,
       true,
       {}},
      {"an item", "cut.trimEnd", sel(SelectionKind::audio, "x"), 2200, true, false,
       [](TimelineController& c) {
         ASSERT_EQ(c.composition().audioClips.size(), 3u);
         EXPECT_EQ(sound(c, "x")->end(), 2200);
       }},
      {"a caption line", "cut.trimStart", sel(SelectionKind::captions, "one"), 2600, true, false,
       [](TimelineController& c) {
         ASSERT_TRUE(c.composition().captions.lines.has_value());
         const auto lines = c.composition().captions.lines->toVector();
         ASSERT_EQ(lines.size(), 1u);
         EXPECT_NE(lines[0].id, "one");
         EXPECT_EQ(lines[0].start, 2600);
         std::vector<std::string> words;
         for (const CaptionWord& w : lines[0].words) words.push_back(w.text);
         EXPECT_EQ(words, std::vector<std::string>{"c"});
       }},
  };
  int reel = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A reel of its own for every case, so no edit carries over into the next one.
    auto state = openReel({}, "r" + std::to_string(++reel));
    TimelineController& c = *state->controller();
    c.setMainMagnet(k.magnet);
    c.select(k.selection);
    seekTo(*state, k.playheadMs);
    recorded_.messages.clear();
    // Taken after the magnet, selection and seek are set, so only the command itself can make a
    // difference.
    const SnapshotPtr before = c.currentSnapshot();
    run(k.command);
    EXPECT_EQ(noticeShown(currentTexts().cannotSplitHere()), k.refused);
    // Refused rows have an empty check, and calling an empty std::function throws, so they compare
    // snapshots instead.
    if (k.refused) {
      EXPECT_EQ(c.currentSnapshot(), before);
    } else {
      k.check(c);
    }
    state->close();
  }
}

TEST_F(SelectionEdits, TheSourcePathOfTheSelection) {
  const std::string videoPath = testing::assetPath("a1");
  auto state = openReel([&](ReelComposition& comp) {
    comp.videos = std::vector<VideoClip>{videoOn("vid", "v", 1000, 3000)};
    // The list is changed by copying it to a vector, setting the path there and assigning it back.
    auto videos = comp.videos.toVector();
    videos[0].path = videoPath;
    comp.videos = videos;
  });
  TimelineController& c = *state->controller();
  // Only a segment or video that exists has a source path: a segment takes its asset's, a video
  // its own. An id that matches nothing gives no path instead of failing.
  const std::vector<std::pair<std::optional<SelectedItem>, std::optional<std::string>>> cases{
      {std::nullopt, std::nullopt},
      {sel(SelectionKind::segment, "r1-s1"), testing::assetPath("a2")},
      {sel(SelectionKind::segment, "gone"), std::nullopt},
      {sel(SelectionKind::video, "v"), videoPath},
      {sel(SelectionKind::text, "t"), std::nullopt},
      {sel(SelectionKind::captions, "one"), std::nullopt},
  };
  for (const auto& [selection, path] : cases) {
    c.setSelection(selection, {});
    EXPECT_EQ(state->sourcePathOfSelection(), path) << (selection ? *selection->id : "none");
  }
}

TEST_F(SelectionEdits, ABladeClickSplitsThereWithThePlayheadThere) {
  auto state = openReel();
  TimelineController& c = *state->controller();
  // y covers 3000 to 3500 ms. The first part keeps the id and now ends at 3200, and the new part
  // raises the count from three to four.
  state->bladeAt(sel(SelectionKind::audio, "y"), 3200);
  EXPECT_EQ(state->playheadMs(), 3200) << "at once, before the preview follows";
  EXPECT_EQ(sound(c, "y")->end(), 3200);
  EXPECT_EQ(c.composition().audioClips.size(), 4u);
}

}  // namespace
}  // namespace tandrel
