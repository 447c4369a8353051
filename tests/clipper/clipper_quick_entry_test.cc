/*
 * Tests changes to a reel's segments through typed text, suggestions and the strip. Each test
 * stores a reel, opens the model on it and calls the model as the widgets would. "Replace" has two
 * meanings here: typed text swaps the segments of the current source, a suggestion swaps the whole
 * reel. An edit to the reel first only makes a save pending, and the manual clock must advance
 * before it is written.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "ai/reel_suggestion.h"
#include "clipper/quick_clip_text.h"
#include "clipper_fixture.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

namespace tandrel::testing {
namespace {

class ClipperQuickEntryTest : public ClipperFixture {
 protected:
  using Model = ClipperScreenModel;
  bool hasMessage(const std::string& text, bool error) const {
    return std::find(recorded_.messages.begin(), recorded_.messages.end(),
                     std::pair{text, error}) != recorded_.messages.end();
  }
  // Leaves out ids and labels so that segments made by the model can be compared with literals;
  // tests check those separately where they matter.
  static std::vector<std::tuple<std::string, SegmentType, int64_t, int64_t>> shape(
      const Reel& reel) {
    std::vector<std::tuple<std::string, SegmentType, int64_t, int64_t>> out;
    for (const ReelSegment& s : reel.segments) {
      out.emplace_back(s.assetId, s.type, s.startMs, s.endMs);
    }
    return out;
  }
  // The id must belong to a source the model holds, as the lookup result is dereferenced directly.
  static const MediaAsset& source(Model& model, const std::string& id) {
    return *model.sourceById(id);
  }
};

ReelSuggestion twoClipSuggestion() {
  // All three ranges fit in the 10 s of a1 and a2, so the suggestion can be used on either.
  ReelSuggestion s;
  s.title = "Found";
  s.hook = {4000, 5000};
  s.clips = {{6000, 7000}, {8000, 9000}};
  s.hookText = "Look";
  return s;
}

constexpr auto H = SegmentType::hook;
constexpr auto C = SegmentType::clip;

// The reel holds a hook and a clip of a1 and a clip of a2; a1 is current.
TEST_F(ClipperQuickEntryTest, ApplyingQuickTextStopsOnErrorsAndAppendsOrReplaces) {
  struct Case {
    const char* name;
    std::string text;
    bool replace;
    // Expected: the reel's segments, the box's text afterwards, the message.
    std::vector<std::tuple<std::string, SegmentType, int64_t, int64_t>> segments;
    // Without a box text the box is not compared; without a message, however, none may appear.
    std::optional<std::string> boxText;
    std::optional<std::pair<std::string, bool>> message;
    std::vector<int> errorLines;
  };
  const auto before = std::vector<std::tuple<std::string, SegmentType, int64_t, int64_t>>{
      {"a1", H, 0, 1000}, {"a1", C, 1000, 2000}, {"a2", C, 0, 500}};
  const std::vector<Case> cases = {
      {"parse errors show and change nothing",
       "Hook 5 - 10\nnot a line\n# note\n1:00 - 1:00",
       false,
       before,
       std::nullopt,
       std::nullopt,
       {2, 4}},
      {"a source beyond the two refuses the whole text",
       "Clip 1 @3 1:00 - 1:10",
       true,
       before,
       std::nullopt,
       std::pair{currentTexts().bulkLineUnknownSource(1, 3, 2), true},
       {}},
      {"replace swaps the current source's segments and rewrites the box",
       "Clip 3 - 4\nHook 1 - 2 intro",
       true,
       {{"a1", C, 3000, 4000}, {"a1", H, 1000, 2000}, {"a2", C, 0, 500}},
       "Hook 00:01.000 - 00:02.000 intro\nClip 1 00:03.000 - 00:04.000",
       std::pair{currentTexts().segmentsAdded(2), false},
       {}},
      {"append adds at the end",
       "5 - 6\n@2 7 - 8",
       false,
       {{"a1", H, 0, 1000},
        {"a1", C, 1000, 2000},
        {"a2", C, 0, 500},
        {"a1", C, 5000, 6000},
        {"a2", C, 7000, 8000}},
       "5 - 6\n@2 7 - 8",
       std::pair{currentTexts().segmentsAdded(2), false},
       {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one database, so each needs its own reel id.
    const std::string id = "q" + std::to_string(n++);
    addReel(id, {{"a1", "hook", 0, 1000}, {"a1", "clip", 1000, 2000}, {"a2", "clip", 0, 500}});
    recorded_.messages.clear();
    auto model = open(id);
    ASSERT_EQ(model->sourceAssetId(), "a1");
    model->setQuickText(c.text);
    model->applyQuickText(c.replace);
    EXPECT_EQ(shape(*model->reel()), c.segments);
    // A save is pending exactly when the segments changed; refused text leaves nothing to store.
    EXPECT_EQ(model->savePending(), c.segments != before);
    if (c.boxText) {
      EXPECT_EQ(model->quickText(), *c.boxText);
    }
    if (c.message) {
      EXPECT_EQ(recorded_.messages, (std::vector{*c.message}));
    } else {
      EXPECT_TRUE(recorded_.messages.empty());
    }
    std::vector<int> lines;
    if (model->quickParse()) {
      for (const auto& error : model->quickParse()->errors) lines.push_back(error.lineNumber);
    }
    EXPECT_EQ(lines, c.errorLines);
    // An edit clears the shown parse.
    model->setQuickText(c.text + " ");
    EXPECT_FALSE(model->quickParse());
  }
}

TEST_F(ClipperQuickEntryTest, TheBoxOpensWithTheSourcesLinesAndFollowsASourceChoiceUntilEdited) {
  // Stored with a2 first and a1's clip before its hook. The box still shows a1 alone, hook first,
  // with clips numbered within that source.
  addReel("r1", {{"a2", "clip", 0, 500}, {"a1", "clip", 1000, 2000}, {"a1", "hook", 0, 1000}});
  auto model = open("r1");
  ASSERT_EQ(model->sourceAssetId(), "a1");
  model->toggleQuickBox();
  EXPECT_TRUE(model->quickBoxOpen());
  EXPECT_EQ(model->quickText(), "Hook 00:00.000 - 00:01.000\nClip 1 00:01.000 - 00:02.000");
  EXPECT_EQ(model->lastQuickText(), model->quickText());
  // Untouched, it follows another source.
  model->chooseSource("a2");
  EXPECT_EQ(model->quickTargetAssetId(), "a2");
  EXPECT_EQ(model->quickText(), "Clip 1 00:00.000 - 00:00.500");
  // Edited, it is kept, also through closing and opening.
  model->setQuickText("Hook 1 - 2");
  model->chooseSource("a1");
  // Closes the box and opens it again; refilling it on opening would lose the typed line.
  model->toggleQuickBox();
  model->toggleQuickBox();
  EXPECT_EQ(model->quickText(), "Hook 1 - 2");
}

TEST_F(ClipperQuickEntryTest, SuggestionsAddOrReplaceSelectTheHookAndRewriteOnlyAnUntouchedBox) {
  addReel("r1", {{"a1", "hook", 0, 1000}, {"a1", "clip", 1000, 2000}});
  auto model = open("r1");
  model->toggleQuickBox();

  // Added to a reel with a hook: two hooks, and the check warns.
  model->useSuggestion(source(*model, "a2"), twoClipSuggestion(), false);
  EXPECT_EQ(
      shape(*model->reel()),
      (std::vector<std::tuple<std::string, SegmentType, int64_t, int64_t>>{{"a1", H, 0, 1000},
                                                                           {"a1", C, 1000, 2000},
                                                                           {"a2", H, 4000, 5000},
                                                                           {"a2", C, 6000, 7000},
                                                                           {"a2", C, 8000, 9000}}));
  EXPECT_EQ(model->sourceAssetId(), "a2");
  // The two old segments keep indexes 0 and 1, so the suggestion's hook is at 2.
  EXPECT_EQ(model->selectedSegmentId(), model->reel()->segments[2].id);
  EXPECT_EQ(model->reel()->segments[2].label, "Look");
  EXPECT_TRUE(std::any_of(model->issues().begin(), model->issues().end(), [](const ReelIssue& i) {
    return i.message == currentTexts().reelMoreThanOneHook() && i.level == IssueLevel::warning;
  }));
  EXPECT_TRUE(hasMessage(currentTexts().aiSegmentsUsed(3), false));
  // The box was untouched: it shows the new source's lines. The quick
  // source was never chosen, so it follows the current one.
  EXPECT_EQ(model->quickText(),
            "Hook 00:04.000 - 00:05.000 Look\nClip 1 00:06.000 - 00:07.000\n"
            "Clip 2 00:08.000 - 00:09.000");

  // Hand-edited text stays; replace leaves the suggestion's segments alone.
  model->setQuickText("Clip 1 - 2 mine");
  // Drops all five held segments, those of a2 included, although the suggestion is for a1.
  model->useSuggestion(source(*model, "a1"), twoClipSuggestion(), true);
  EXPECT_EQ(shape(*model->reel()),
            (std::vector<std::tuple<std::string, SegmentType, int64_t, int64_t>>{
                {"a1", H, 4000, 5000}, {"a1", C, 6000, 7000}, {"a1", C, 8000, 9000}}));
  EXPECT_EQ(model->sourceAssetId(), "a1");
  EXPECT_EQ(model->quickText(), "Clip 1 - 2 mine");

  // Stored once, 500 ms after the last change.
  clock_->advance(499);
  settle();
  EXPECT_EQ(recorded_.saveCalls, 0);
  clock_->advance(1);
  ASSERT_TRUE(waitFor([&] { return recorded_.savesDone == 1; }));
  EXPECT_EQ(shape(storedReel("r1")), shape(*model->reel()));
}

TEST_F(ClipperQuickEntryTest, StripCallbacksSelectAloneAndTrimOnlyHeldSegments) {
  addReel("r1", {{"a1", "hook", 0, 1000}, {"a1", "clip", 2000, 3000}});
  auto model = open("r1");
  // The segment selected next starts at 2000 ms; the position staying at 700 shows that selecting
  // on the strip does not seek.
  model->player().positionMs().set(700);
  model->selectFromStrip("r1-s1");
  EXPECT_EQ(model->selectedSegmentId(), "r1-s1");
  EXPECT_EQ(model->player().positionMs().state(), 700);
  EXPECT_FALSE(model->savePending());

  // An id the reel does not hold is ignored, so no save becomes pending.
  model->trimSegment("gone", 0, 500);
  EXPECT_FALSE(model->savePending());
  // The new ends are times in the source, not offsets from the old ones, and the segment keeps its
  // id.
  model->trimSegment("r1-s1", 2200, 2900);
  ASSERT_TRUE(model->savePending());
  EXPECT_EQ(model->reel()->segments[1].startMs, 2200);
  EXPECT_EQ(model->reel()->segments[1].endMs, 2900);
  EXPECT_EQ(model->reel()->segments[1].id, "r1-s1");
}

}  // namespace
}  // namespace tandrel::testing
