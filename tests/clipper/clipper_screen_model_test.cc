#include <gtest/gtest.h>

#include <algorithm>

#include "clipper_fixture.h"
#include "core/db/db_session.h"
#include "core/reel_repository.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

#include "timeline/reel_records.h"

namespace tandrel::testing {
namespace {

using Model = ClipperScreenModel;

class ClipperModelTest : public ClipperFixture {
 protected:
  void setPosition(Model& model, int64_t ms) { model.player().positionMs().set(ms); }
  void mark(Model& model, std::optional<int64_t> in, std::optional<int64_t> out) {
    if (in) {
      setPosition(model, *in);
      model.markInAtPlayhead();
    }
    if (out) {
      setPosition(model, *out);
      model.markOutAtPlayhead();
    }
  }
  bool hasMessage(const std::string& text, bool error) const {
    return std::find(recorded_.messages.begin(), recorded_.messages.end(),
                     std::pair{text, error}) != recorded_.messages.end();
  }
  void setRendered(const std::string& reelId) {
    db_->run([&](DbSession& s) {
      s.customStatement(
          "UPDATE \"reels\" SET \"status\" = 'rendered', \"last_render_path\" = '/out/r.mp4' "
          "WHERE \"id\" = ?",
          {reelId});
    });
  }
};

// ---- saving

TEST_F(ClipperModelTest, FiveEditsWithinTheDelayWriteOnceAndTheNewestReel) {
  addReel("r1");
  auto model = open("r1");
  for (int i = 1; i <= 5; ++i) {
    model->rename("Title " + std::to_string(i));
    clock_->advance(100);
  }
  settle();
  EXPECT_EQ(recorded_.saveCalls, 0);
  clock_->advance(400);
  ASSERT_TRUE(waitFor([&] { return recorded_.savesDone == 1; }));
  settle();
  EXPECT_EQ(recorded_.saveCalls, 1);
  EXPECT_EQ(storedRow("r1").title, "Title 5");
  EXPECT_FALSE(model->savePending());
}

TEST_F(ClipperModelTest, ClosingSoonAfterAnEditStoresIt) {
  addReel("r1");
  auto model = open("r1");
  mark(*model, 1000, 3000);
  model->addFromMarks(SegmentType::clip);
  clock_->advance(100);
  model.reset();
  ASSERT_TRUE(waitFor([&] { return recorded_.savesDone == 1; }));
  const Reel stored = storedReel("r1");
  ASSERT_EQ(stored.segments.size(), 1U);
  EXPECT_EQ(stored.segments[0].startMs, 1000);
  EXPECT_EQ(stored.segments[0].endMs, 3000);
  EXPECT_EQ(clock_->pendingTimers(), 0U);
}

// Leaving or exporting a reel nobody changed must not make a rendered reel
// a draft again nor move it up the project's list.
TEST_F(ClipperModelTest, BackAndExportOnAnUntouchedRenderedReelWriteNothing) {
  addReel("r1", {{"a1", "hook", 0, 2000}});
  setRendered("r1");
  const ReelRow before = storedRow("r1");
  auto model = open("r1");
  model->exportReel();
  ASSERT_TRUE(waitFor([&] { return recorded_.exports.size() == 1; }));
  model->back();
  ASSERT_TRUE(waitFor([&] { return recorded_.navigations.size() == 1; }));
  EXPECT_EQ(recorded_.navigations[0], "/projects/p1");
  model.reset();
  settle();
  EXPECT_EQ(recorded_.saveCalls, 0);
  const ReelRow after = storedRow("r1");
  EXPECT_EQ(after.status, "rendered");
  EXPECT_EQ(after.updatedAt, before.updatedAt);
  EXPECT_EQ(after.lastRenderPath, before.lastRenderPath);
}

TEST_F(ClipperModelTest, AChangeToARenderedReelMakesItADraftAndKeepsTheRenderPath) {
  addReel("r1", {{"a1", "hook", 0, 2000}});
  setRendered("r1");
  auto model = open("r1");
  model->setAspect(ReelAspect::square1x1);
  model->back();
  ASSERT_TRUE(waitFor([&] { return recorded_.navigations.size() == 1; }));
  const ReelRow after = storedRow("r1");
  EXPECT_EQ(after.status, "draft");
  EXPECT_EQ(after.lastRenderPath, "/out/r.mp4");
  EXPECT_EQ(after.aspectRatio, std::string(nameOf(ReelAspect::square1x1)));
}

TEST_F(ClipperModelTest, SaveNowReportsTheSaveThenNothingPending) {
  addReel("r1");
  auto model = open("r1");
  model->rename("New title");
  model->saveNow();
  ASSERT_TRUE(waitFor([&] { return recorded_.messages.size() == 1; }));
  EXPECT_EQ(recorded_.messages[0], std::pair(currentTexts().allChangesSaved(), false));
  EXPECT_EQ(storedRow("r1").title, "New title");
  model->rename("");  // an empty title keeps the old one
  model->saveNow();
  ASSERT_TRUE(waitFor([&] { return recorded_.messages.size() == 2; }));
  EXPECT_EQ(recorded_.messages[1], std::pair(currentTexts().allChangesAlreadySaved(), false));
  EXPECT_EQ(recorded_.saveCalls, 1);
  // The timer of the first edit was consumed by the save.
  clock_->advance(1000);
  settle();
  EXPECT_EQ(recorded_.saveCalls, 1);
}

TEST_F(ClipperModelTest, AFailedWriteStaysPendingAndIsWrittenByTheNextFlush) {
  addReel("r1");
  auto model = open("r1");
  db_->run([](DbSession& s) {
    s.customStatement(
        "CREATE TRIGGER \"no_reel_writes\" BEFORE UPDATE ON \"reels\" "
        "BEGIN SELECT RAISE(ABORT, 'disk is full'); END",
        {});
  });
  model->rename("Kept");
  model->back();
  ASSERT_TRUE(waitFor([&] { return recorded_.savesDone == 1; }));
  settle();
  EXPECT_TRUE(recorded_.navigations.empty());
  ASSERT_FALSE(recorded_.messages.empty());
  EXPECT_TRUE(recorded_.messages.back().second);
  EXPECT_TRUE(model->savePending());
  db_->run([](DbSession& s) { s.customStatement("DROP TRIGGER \"no_reel_writes\"", {}); });
  model->back();
  ASSERT_TRUE(waitFor([&] { return recorded_.navigations.size() == 1; }));
  EXPECT_EQ(storedRow("r1").title, "Kept");
}

// ---- opening

TEST_F(ClipperModelTest, OpeningChoosesTheSourceAndSelection) {
  struct Case {
    const char* name;
    std::vector<StoredSegment> segments;
    std::optional<std::string> asset;
    std::string source;
    std::optional<std::string> selected;
  };
  const std::vector<Case> cases = {
      {"empty reel, analysed asset", {}, "a2", "a2", std::nullopt},
      {"empty reel, unknown asset", {}, "zz", "a1", std::nullopt},
      {"empty reel, asset not analysed", {}, "raw", "a1", std::nullopt},
      {"empty reel, no asset", {}, std::nullopt, "a1", std::nullopt},
      {"first hook decides", {{"a1", "clip", 0, 1000}, {"a2", "hook", 0, 1000}}, "a1", "a2", "-s1"},
      {"first clip without hook", {{"a2", "clip", 0, 1000}}, "a1", "a2", "-s0"},
      {"hook's source not analysed", {{"raw", "hook", 0, 1000}}, "a2", "a2", "-s0"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = "r" + std::to_string(++n);
    addReel(id, c.segments);
    auto model = open(id, c.asset);
    EXPECT_EQ(model->view(), ClipperView::working);
    EXPECT_EQ(model->sourceAssetId(), c.source);
    EXPECT_EQ(model->selectedSegmentId(),
              c.selected ? std::optional(id + *c.selected) : std::nullopt);
    EXPECT_EQ(model->loadedSourcePath(), clipperAssetPath(c.source));
  }
}

TEST_F(ClipperModelTest, AVideoReelGoesToTheEditor) {
  addReel("v1", {{"a1", "clip", 0, 1000}}, "video");
  auto model = open("v1");
  ASSERT_EQ(recorded_.navigations.size(), 1U);
  EXPECT_EQ(recorded_.navigations[0], "/projects/p1/reels/v1/edit");
  EXPECT_EQ(model->view(), ClipperView::loading);
}

TEST_F(ClipperModelTest, MissingReelAndProjectWithoutAnalysedSources) {
  db_->run([](DbSession& s) {
    s.customStatement("UPDATE \"media_assets\" SET \"duration_ms\" = 0", {});
  });
  auto missing = open("nope");
  EXPECT_EQ(missing->view(), ClipperView::notFound);

  addReel("r1");
  auto model = open("r1");
  EXPECT_EQ(model->view(), ClipperView::noSources);
  model->back();
  ASSERT_TRUE(waitFor([&] { return recorded_.navigations.size() == 1; }));
  EXPECT_EQ(recorded_.saveCalls, 0);

  // A source whose analysis ends is offered without reopening.
  db_->run([](DbSession& s) {
    auto asset = s.firstRowOrNull<MediaAsset>("\"id\" = ?", {std::string("a2")}).value();
    asset.durationMs = 5000;
    s.upsert(asset);
  });
  ASSERT_TRUE(waitFor([&] { return model->view() == ClipperView::working; }));
  EXPECT_EQ(model->sourceAssetId(), "a2");
  EXPECT_EQ(model->sources().size(), 1U);
}

// ---- marks and snapping

TEST_F(ClipperModelTest, MarksOutOfOrderOrMissingAddNothing) {
  addReel("r1");
  auto model = open("r1");
  mark(*model, std::nullopt, 2000);
  model->addFromMarks(SegmentType::hook);
  mark(*model, 3000, std::nullopt);
  model->addFromMarks(SegmentType::hook);
  mark(*model, 2000, 2000);
  model->addFromMarks(SegmentType::clip);
  EXPECT_EQ(recorded_.messages.size(), 3U);
  EXPECT_TRUE(hasMessage(currentTexts().markInOutFirst(), true));
  EXPECT_FALSE(model->hasSegments());
  EXPECT_FALSE(model->savePending());
  // The marks stay for another try.
  EXPECT_EQ(model->markIn(), 2000);
}

TEST_F(ClipperModelTest, MarksSnapToWordEdgesOnlyWhileSnappingWithATranscript) {
  addTranscript("a1", {{1000, 1500, "hello"}, {1600, 2000, "world"}, {3000, 3400, "later"}});
  addReel("r1");
  auto model = open("r1", "a1");
  ASSERT_TRUE(waitFor([&] { return model->canSnap(); }));
  struct Case {
    const char* name;
    bool snap;
    std::string source;
    int64_t in, out, start, end;
  };
  const std::vector<Case> cases = {
      {"inside words", true, "a1", 1200, 1800, 1000, 2000},
      {"in a pause the edges stay", true, "a1", 2300, 2500, 2300, 2500},
      {"next word within 400 ms", true, "a1", 2700, 3200, 3000, 3400},
      {"snapping off", false, "a1", 1200, 1800, 1200, 1800},
      {"source without transcript", true, "a2", 1200, 1800, 1200, 1800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model->setSnapToWords(c.snap);
    model->chooseSource(c.source);
    if (c.source == "a1") ASSERT_TRUE(waitFor([&] { return model->canSnap(); }));
    mark(*model, c.in, c.out);
    model->addFromMarks(SegmentType::clip);
    const auto segment = model->currentSegment();
    ASSERT_TRUE(segment);
    EXPECT_EQ(segment->assetId, c.source);
    EXPECT_EQ(segment->startMs, c.start);
    EXPECT_EQ(segment->endMs, c.end);
    EXPECT_FALSE(model->markIn());
    EXPECT_FALSE(model->markOut());
  }
  // Marks whose snapped times cross are added as they come; the check
  // reports them.
  model->setSnapToWords(true);
  model->chooseSource("a1");
  ASSERT_TRUE(waitFor([&] { return model->canSnap(); }));
  mark(*model, 1900, 1950);
  model->addFromMarks(SegmentType::clip);
  EXPECT_EQ(model->currentSegment()->startMs, 1600);
  EXPECT_EQ(model->currentSegment()->endMs, 2000);
}

TEST_F(ClipperModelTest, ChoosingASourceClearsTheMarksAndKeepsTheSelection) {
  addReel("r1", {{"a1", "hook", 0, 1000}});
  auto model = open("r1");
  mark(*model, 100, 900);
  model->chooseSource("a2");
  EXPECT_EQ(model->sourceAssetId(), "a2");
  EXPECT_FALSE(model->markIn());
  EXPECT_FALSE(model->markOut());
  EXPECT_EQ(model->selectedSegmentId(), "r1-s0");
  EXPECT_EQ(model->loadedSourcePath(), clipperAssetPath("a2"));
}

TEST_F(ClipperModelTest, AHookAddedAfterClipsIsStoredLastAndListedFirst) {
  addReel("r1");
  auto model = open("r1");
  model->setSnapToWords(false);
  model->addSegment(SegmentType::clip, 0, 1000);
  model->addSegment(SegmentType::clip, 2000, 3000);
  model->addSegment(SegmentType::hook, 5000, 6000);
  const auto& stored = model->reel()->segments;
  ASSERT_EQ(stored.size(), 3U);
  EXPECT_TRUE(stored[2].isHook());
  const auto ordered = orderedSegments(stored.items());
  EXPECT_EQ(ordered[0].id, stored[2].id);
  EXPECT_EQ(model->selectedSegmentId(), stored[2].id);
  EXPECT_EQ(model->panelTab(), 1);
}

// ---- rows

TEST_F(ClipperModelTest, RowEditsTypeToggleDuplicateReorderAndDelete) {
  addReel("r1", {{"a1", "hook", 0, 1000}, {"a1", "clip", 1000, 2000}, {"a1", "clip", 2000, 3000}});
  auto model = open("r1");
  auto numbers = [&] { return clipNumbers(orderedSegments(model->reel()->segments.items())); };
  EXPECT_EQ(numbers(), (std::vector<std::optional<int>>{std::nullopt, 1, 2}));

  // The hook becomes a clip: the clips renumber and it moves among them.
  ReelSegment hook = model->reel()->segments[0];
  hook.type = SegmentType::clip;
  model->replaceSegment(hook);
  EXPECT_EQ(numbers(), (std::vector<std::optional<int>>{1, 2, 3}));
  hook.type = SegmentType::hook;
  model->replaceSegment(hook);

  // A duplicated hook is stored last and plays before every clip.
  model->duplicateSegment("r1-s0");
  const auto stored = model->reel()->segments.items();
  ASSERT_EQ(stored.size(), 4U);
  EXPECT_NE(stored[3].id, "r1-s0");
  EXPECT_EQ(stored[3].startMs, 0);
  EXPECT_TRUE(stored[3].isHook());
  const auto ordered = orderedSegments(stored);
  EXPECT_TRUE(ordered[0].isHook() && ordered[1].isHook());

  // Reorder stores the main-sequence order with the segment moved.
  model->reorder(3, 2);
  std::vector<std::string> ids;
  for (const ReelSegment& s : model->reel()->segments) ids.push_back(s.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"r1-s0", stored[3].id, "r1-s2", "r1-s1"}));

  model->deleteSegment("r1-s0");
  EXPECT_EQ(model->reel()->segments.size(), 3U);
  EXPECT_FALSE(model->selectedSegmentId());

  // Start and end from the player, snapped as in and out points.
  setPosition(*model, 2500);
  model->setEndAtPlayhead("r1-s2");
  setPosition(*model, 1500);
  model->setStartAtPlayhead("r1-s2");
  model->flushSave();
  ASSERT_TRUE(waitFor([&] { return recorded_.savesDone == 1; }));
  const Reel saved = storedReel("r1");
  ASSERT_EQ(saved.segments.size(), 3U);
  EXPECT_EQ(saved.segments[1].id, "r1-s2");
  EXPECT_EQ(saved.segments[1].startMs, 1500);
  EXPECT_EQ(saved.segments[1].endMs, 2500);
}

// ---- commands

TEST_F(ClipperModelTest, CommandsOnAnEmptyReelDoNothing) {
  addReel("r1");
  auto model = open("r1");
  for (const auto& [id, enabled] : model->commandEnabled()) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(enabled());
  }
  std::map<std::string, std::function<void()>> actions;
  for (auto& [id, action] : model->commandActions()) actions[id] = action;
  for (const char* id : {"play.markIn", "play.markOut", "cut.addHook", "cut.addClip", "app.save",
                         "app.export", "app.render", "play.playPause", "play.goEnd"}) {
    EXPECT_TRUE(actions.contains(id)) << id;
  }
  actions.at("app.export")();
  actions.at("app.render")();
  model->openEditor();
  settle();
  EXPECT_TRUE(recorded_.exports.empty());
  EXPECT_TRUE(recorded_.renderAsks.empty());
  EXPECT_TRUE(recorded_.navigations.empty());
}

TEST_F(ClipperModelTest, RenderStopsOnAnErrorAndQueuesWithWarningsOnly) {
  addReel("bad", {{"a1", "hook", 9000, 12'000}});
  auto bad = open("bad");
  bad->renderReel();
  ASSERT_TRUE(waitFor([&] { return !recorded_.messages.empty(); }));
  settle();
  EXPECT_TRUE(recorded_.messages[0].second);
  EXPECT_TRUE(recorded_.renderAsks.empty());
  EXPECT_TRUE(recorded_.renders.empty());
  bad.reset();

  // No hook: a warning only.
  addReel("ok", {{"a1", "clip", 0, 2000}});
  auto ok = open("ok");
  ok->setPlatformLimit(PlatformLimit::classic60);
  RenderOptions chosen;
  chosen.fps = 60;
  recorded_.renderAnswer = chosen;
  ok->renderReel();
  ASSERT_TRUE(waitFor([&] { return recorded_.renders.size() == 1; }));
  EXPECT_EQ(recorded_.renders[0].first.id, "ok");
  EXPECT_EQ(recorded_.renders[0].second.fps, 60);
  EXPECT_TRUE(hasMessage(currentTexts().renderQueued(), false));
}

// ---- playing the reel

TEST_F(ClipperModelTest, PlayReelTakesAnalysedSegmentsAndTheSelectionFollows) {
  addAsset("px", 10'000, "/m/px.proxy.mp4");
  addReel("r1", {{"raw", "hook", 0, 1000}, {"a1", "clip", 0, 1000}, {"px", "clip", 2000, 3000}});
  auto model = open("r1");
  model->playReel();
  const auto* playlist = model->player().playlist();
  ASSERT_TRUE(waitFor([&] { return model->player().playlist() != nullptr; }));
  playlist = model->player().playlist();
  ASSERT_EQ(playlist->size(), 2U);
  EXPECT_EQ((*playlist)[0].path, clipperAssetPath("a1"));
  EXPECT_EQ((*playlist)[1].path, "/m/px.proxy.mp4");
  EXPECT_EQ((*playlist)[1].inMs, 2000);
  EXPECT_EQ((*playlist)[1].outMs, 3000);
  ASSERT_TRUE(model->playlistSegments());
  EXPECT_EQ(model->playlistSegments()->size(), 2U);

  model->player().currentEntry().set(1);
  EXPECT_EQ(model->selectedSegmentId(), "r1-s2");
  EXPECT_EQ(model->sourceAssetId(), "px");
  EXPECT_FALSE(model->loadedSourcePath());

  model->player().currentEntry().set(std::nullopt);
  EXPECT_FALSE(model->playlistSegments());
  model->setPlatformLimit(PlatformLimit::shorts);  // any refresh
  EXPECT_EQ(model->sourceAssetId(), "px");
  EXPECT_EQ(model->loadedSourcePath(), "/m/px.proxy.mp4");
}

TEST_F(ClipperModelTest, TranscriptAddStaysOnTheTranscriptTabAndNamesTheReel) {
  addReel("r1");
  auto model = open("r1");
  EXPECT_EQ(model->panelTab(), 0);
  model->addFromTranscript(SegmentType::hook, 1000, 2000, "Hello there");
  EXPECT_EQ(model->panelTab(), 0);
  ASSERT_TRUE(model->currentSegment());
  EXPECT_EQ(model->currentSegment()->label, "Hello there");
  EXPECT_TRUE(hasMessage(currentTexts().addedTo("Reel r1"), false));
}

TEST_F(ClipperModelTest, ChangesNameTheirParts) {
  addReel("r1");
  auto model = open("r1");
  std::vector<unsigned> seen;
  auto subscription = model->onChange([&](unsigned parts) { seen.push_back(parts); });
  mark(*model, 100, 900);
  ASSERT_EQ(seen.size(), 2U);
  EXPECT_EQ(seen[0] & clipper_parts::reel, 0U);
  EXPECT_NE(seen[0] & clipper_parts::marks, 0U);
  seen.clear();
  model->addFromMarks(SegmentType::hook);
  ASSERT_EQ(seen.size(), 1U);
  for (unsigned part : {clipper_parts::reel, clipper_parts::marks, clipper_parts::selection,
                        clipper_parts::issues}) {
    EXPECT_NE(seen[0] & part, 0U) << part;
  }
}

}  // namespace
}  // namespace tandrel::testing
