// The clipping screen's reframe: the dragged frame and its flag, the face
// analysis check over the real service with the fake face tracker, and the
// AI subject position against a fake Gemini server with real frames.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>

#include "ai/ai_access.h"
#include "ai/ai_providers.h"
#include "ai/gemini_client.h"
#include "clipper_fixture.h"
#include "core/db/db_session.h"
#include "core/job_queue.h"
#include "core/process_runner.h"
#include "core/shell_providers.h"
#include "fx/face_reframe_providers.h"
#include "fx/face_tracker_tool_provider.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "support/fake_http_server.h"
#include "support/media_fixtures.h"
#include "timeline/reel_reframe_request.h"
#include "tool_test_support.h"

namespace tandrel::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr const char* kSubjectPrompt =
    "Ini satu frame video. Di mana posisi subjek utama (wajah/orang yang bicara)? Jawab "
    "koordinat pusatnya sebagai pecahan 0..1 (x dari kiri, y dari atas).";

class ClipperReframeTest : public ClipperFixture {
 protected:
  ClipperReframeTest() : previous_(currentTexts()) {
    setCurrentTexts(AppLocalizations::forLocale("en"));
    overrides_.push_back(faceTrackerToolProvider.overrideWithValue(FaceTrackerTool(
        locatorWith({{Tool::facetrack, fixturePath("bin/facetrack").string()}}), ProcessRunner())));
    // Both analysed sources are a real 160x90 clip, wider than the reel.
    clip_ = makeTestClip(dir_.path());
    db_->run([&](DbSession& s) {
      s.customStatement(
          "UPDATE \"media_assets\" SET \"local_path\" = ?, \"width\" = 160, \"height\" = 90 "
          "WHERE \"id\" IN ('a1', 'a2')",
          {clip_.string()});
    });
  }
  ~ClipperReframeTest() override { setCurrentTexts(previous_); }

  void setReframe(const std::string& reelId, const std::string& mode) {
    db_->run([&](DbSession& s) {
      s.customStatement("UPDATE \"reels\" SET \"reframe\" = ? WHERE \"id\" = ?", {mode, reelId});
    });
  }
  std::vector<Job> jobs(const std::string& reelId = "r1") {
    return container().read(jobQueueProvider)->jobsOf(reelId);
  }
  bool allJobsEnded(const std::string& reelId = "r1") {
    const auto list = jobs(reelId);
    return std::none_of(list.begin(), list.end(), [](const Job& j) { return isJobActive(j); });
  }
  // Until the model's analysis has ended with the given number of jobs.
  bool analysedWith(ClipperScreenModel& model, std::size_t count) {
    return waitFor(
        [&] { return jobs().size() == count && allJobsEnded() && !model.analysingFaces(); }, 20000);
  }
  bool hasMessage(const std::string& text, bool error) const {
    return std::find(recorded_.messages.begin(), recorded_.messages.end(),
                     std::pair{text, error}) != recorded_.messages.end();
  }

  AppLocalizations previous_;
  fs::path clip_;
};

// ---- the dragged frame

TEST_F(ClipperReframeTest, DraggingInAFaceModeMarksTheSegmentAndTheMarkSurvivesAReopen) {
  addReel("r1", {{"a1", "hook", 0, 300}, {"a1", "clip", 300, 600}});
  setReframe("r1", "autoFace");
  auto model = open("r1");
  ASSERT_TRUE(analysedWith(*model, 1));
  EXPECT_EQ(model->reframeStatus().total, 2);
  ASSERT_EQ(model->selectedSegmentId(), "r1-s0");

  model->moveFrame(0.1, 0.8);
  auto segment = model->currentSegment();
  EXPECT_TRUE(segment->manualCrop);
  EXPECT_EQ(segment->cropX, 0.1);
  EXPECT_EQ(segment->cropY, 0.8);
  EXPECT_EQ(model->reframeStatus().total, 1);
  const auto overlay = model->cropOverlayAt(100);
  ASSERT_TRUE(overlay);
  EXPECT_EQ(overlay->label, CropFrameLabel::manualPosition);
  EXPECT_EQ(overlay->x, 0.1);

  // Saved, closed and opened again: still placed by hand.
  clock_->advance(500);
  ASSERT_TRUE(waitFor([&] { return recorded_.savesDone >= 1; }));
  model->close();
  settle();
  EXPECT_TRUE(storedReel("r1").segments[0].manualCrop);
  model = open("r1");
  EXPECT_TRUE(model->currentSegment()->manualCrop);
  EXPECT_EQ(model->reframeStatus().total, 1);

  // Following faces again clears it.
  model->followFacesAgain("r1-s0");
  EXPECT_FALSE(model->currentSegment()->manualCrop);
  EXPECT_EQ(model->reframeStatus().total, 2);
}

TEST_F(ClipperReframeTest, DraggingInOtherModesMovesOnlyTheCentre) {
  addReel("r1", {{"a1", "hook", 0, 300}});
  setReframe("r1", "manual");
  auto model = open("r1");
  model->moveFrame(1.0, 0.0);
  EXPECT_FALSE(model->currentSegment()->manualCrop);
  EXPECT_EQ(model->currentSegment()->cropX, 1.0);
  EXPECT_TRUE(jobs().empty());
}

// The plan providers answer for the reel's request: the overlay follows the
// plan at the player's position and the status counts the planned segment.
TEST_F(ClipperReframeTest, TheOverlayAndStatusFollowThePlanProviders) {
  addReel("r1", {{"a1", "hook", 1000, 3000}, {"a2", "clip", 0, 2000}});
  setReframe("r1", "autoFaceMulti");
  Reel reel = storedReel("r1");
  const ReelReframeRequest request(reel);
  SplitScreenLayout layout;
  layout.ranges = {{500, 1000}};
  overrides_.push_back(autoReframePlanProvider(request).overrideWithValue(
      {{"r1-s0", SharedList<CropKeyframe>({{0, 0.2}, {2000, 0.6}})}}));
  overrides_.push_back(splitScreenLayoutsProvider(request).overrideWithValue({{"r1-s0", layout}}));
  auto model = open("r1");
  ASSERT_TRUE(
      waitFor([&] { return !model->reframePlan().empty() && !model->splitLayouts().empty(); }));
  const ReframeStatus status = model->reframeStatus();
  EXPECT_EQ(status.total, 2);
  EXPECT_EQ(status.ready, 1);
  auto overlay = model->cropOverlayAt(2000);
  ASSERT_TRUE(overlay);
  EXPECT_EQ(overlay->label, CropFrameLabel::followsFaces);
  EXPECT_DOUBLE_EQ(overlay->x, 0.4);
  EXPECT_TRUE(model->cropOverlayAt(1600)->split);
  // The other source's segment is not the selection there: a fixed frame.
  model->chooseSource("a2");
  overlay = model->cropOverlayAt(500);
  EXPECT_FALSE(overlay->movable);
  EXPECT_EQ(overlay->label, CropFrameLabel::none);
}

// ---- the face analysis check

TEST_F(ClipperReframeTest, AChangeToAFaceModeSavesAndAnalysesOnce) {
  addReel("r1", {{"a1", "hook", 0, 300}, {"a2", "clip", 100, 500}});
  auto model = open("r1");
  EXPECT_TRUE(jobs().empty());
  model->changeReframe(ReframeMode::autoFace);
  ASSERT_TRUE(analysedWith(*model, 1));
  EXPECT_EQ(jobs()[0].kind, JobKind::analyze);
  EXPECT_EQ(jobs()[0].status, JobStatus::done);
  EXPECT_EQ(storedRow("r1").reframe, "autoFace");
  EXPECT_FALSE(model->analysisIncomplete());
  ASSERT_TRUE(waitFor([&] { return model->reframeStatus().allReady(); }, 20000));
  // Saving again finds nothing to analyse.
  model->rename("Again");
  model->flushSave();
  ASSERT_TRUE(waitFor([&] { return recorded_.savesDone == 2; }));
  settle();
  EXPECT_EQ(jobs().size(), 1U);
}

TEST_F(ClipperReframeTest, AFailedAnalysisIsNotRepeatedUntilAskedFor) {
  const ScopedEnv fail("TANDREL_FAKE_FACETRACK", R"({"exit": 3})");
  addReel("r1", {{"a1", "hook", 0, 300}});
  auto model = open("r1");
  model->changeReframe(ReframeMode::autoFace);
  ASSERT_TRUE(analysedWith(*model, 1));
  EXPECT_EQ(jobs()[0].status, JobStatus::failed);
  EXPECT_FALSE(model->analysingFaces());
  EXPECT_TRUE(model->analysisIncomplete());
  EXPECT_TRUE(model->reframeStatus().canAnalyseAgain());

  // Another save does not start it again.
  model->rename("Edited");
  model->flushSave();
  ASSERT_TRUE(waitFor([&] { return recorded_.savesDone == 2; }));
  settle();
  EXPECT_EQ(jobs().size(), 1U);
  EXPECT_TRUE(model->analysisIncomplete());

  // Analyse again does.
  model->reanalyseFaces();
  ASSERT_TRUE(analysedWith(*model, 2));
  EXPECT_TRUE(model->analysisIncomplete());
}

TEST_F(ClipperReframeTest, AReelChangedDuringTheAnalysisIsCheckedAgain) {
  addReel("r1", {{"a1", "hook", 0, 300}});
  auto model = open("r1");
  model->changeReframe(ReframeMode::autoFace);
  ASSERT_TRUE(waitFor([&] { return model->analysingFaces(); }, 20000));
  // Still busy: the segment added now is analysed by a second run.
  model->addSegment(SegmentType::clip, 200, 500);
  model->flushSave();
  ASSERT_TRUE(analysedWith(*model, 2));
  EXPECT_FALSE(model->analysisIncomplete());
}

// ---- the AI subject position

// A fake Gemini server: every request recorded, each answered by the
// answer function (which may wait).
class SubjectGeminiServer {
 public:
  explicit SubjectGeminiServer(std::function<Json()> answer) : answer_(std::move(answer)) {
    server_.handle(
        "/v1beta/models/gemini-2.5-flash:generateContent",
        [this](const FakeHttpServer::Request& request) {
          {
            const std::lock_guard lock(mutex_);
            bodies_.push_back(Json::parse(request.body));
          }
          const Json reply = {
              {"candidates",
               Json::array(
                   {{{"content", {{"parts", Json::array({{{"text", answer_().dump()}}})}}}}})}};
          return FakeHttpServer::Response{200, reply.dump()};
        });
  }
  std::shared_ptr<const GeminiClient> client() const {
    return std::make_shared<GeminiClient>(
        "k", AiModels{}, nullptr,
        GeminiClientOptions{.baseUrl = server_.url(), .sleep = [](std::chrono::milliseconds) {}});
  }
  std::vector<Json> bodies() {
    const std::lock_guard lock(mutex_);
    return bodies_;
  }

 private:
  std::function<Json()> answer_;
  std::mutex mutex_;
  std::vector<Json> bodies_;
  FakeHttpServer server_;
};

class SubjectPositionTest : public ClipperReframeTest {
 protected:
  SubjectPositionTest() { fs::create_directories(tmp_); }
  void allow(const SubjectGeminiServer& gemini) {
    overrides_.push_back(aiAccessProvider.overrideWithValue(aiAccessFor(true, gemini.client())));
  }
  std::vector<std::string> tempEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(tmp_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
  bool ended(ClipperScreenModel& model) {
    return waitFor([&] { return !model.detectingSubjects(); }, 20000);
  }

  fs::path tmp_ = dir_ / "tmp";
  ScopedEnv tmpEnv_{"TMPDIR", tmp_.string()};
};

TEST_F(SubjectPositionTest, EachAnalysedSegmentIsAskedAboutItsMiddleFrame) {
  SubjectGeminiServer gemini([] { return Json{{"x", 1.4}}; });
  allow(gemini);
  addReel("r1", {{"a1", "hook", 0, 300}, {"raw", "clip", 0, 400}, {"a2", "clip", 200, 600}});
  setReframe("r1", "manual");
  auto model = open("r1");
  model->detectSubjectPositions();
  ASSERT_TRUE(ended(*model));
  EXPECT_TRUE(hasMessage(currentTexts().aiAnalyzingFrames(), false));
  EXPECT_TRUE(hasMessage(currentTexts().cropPositionUpdated(), false));

  const auto bodies = gemini.bodies();
  ASSERT_EQ(bodies.size(), 2U);
  for (const Json& body : bodies) {
    const Json& parts = body["contents"][0]["parts"];
    ASSERT_EQ(parts.size(), 2U);
    EXPECT_EQ(parts[0]["inlineData"]["mimeType"], "image/jpeg");
    const std::string data = parts[0]["inlineData"]["data"];
    // Standard base64 of a JPEG: FF D8 FF.
    EXPECT_EQ(data.substr(0, 4), "/9j/");
    EXPECT_EQ(parts[1]["text"], kSubjectPrompt);
    EXPECT_EQ(body["generationConfig"]["temperature"], 0.0);
    EXPECT_EQ(body["generationConfig"]["responseSchema"]["required"], Json::array({"x", "y"}));
  }
  const auto& segments = model->reel()->segments;
  EXPECT_EQ(segments[0].cropX, 1.0);
  EXPECT_EQ(segments[0].cropY, 0.5);
  EXPECT_EQ(segments[2].cropX, 1.0);
  // The unanalysed source's segment keeps its centre.
  EXPECT_EQ(segments[1].cropX, 0.5);
  EXPECT_TRUE(model->savePending());
  EXPECT_TRUE(tempEntries().empty());
}

TEST_F(SubjectPositionTest, AnAnswerOfTheWrongTypeChangesNothing) {
  SubjectGeminiServer gemini([] { return Json{{"x", "left"}, {"y", 0.2}}; });
  allow(gemini);
  addReel("r1", {{"a1", "hook", 0, 300}});
  setReframe("r1", "manual");
  auto model = open("r1");
  const Reel before = *model->reel();
  model->detectSubjectPositions();
  ASSERT_TRUE(ended(*model));
  EXPECT_EQ(gemini.bodies().size(), 1U);
  EXPECT_EQ(*model->reel(), before);
  EXPECT_FALSE(model->savePending());
  ASSERT_FALSE(recorded_.messages.empty());
  EXPECT_TRUE(recorded_.messages.back().second);
  EXPECT_FALSE(hasMessage(currentTexts().cropPositionUpdated(), false));
  EXPECT_TRUE(tempEntries().empty());
}

TEST_F(SubjectPositionTest, ASegmentAddedWhileTheServerStallsSurvives) {
  std::mutex mutex;
  std::condition_variable released;
  bool go = false;
  std::atomic<int> asked{0};
  SubjectGeminiServer gemini([&] {
    ++asked;
    std::unique_lock lock(mutex);
    released.wait(lock, [&] { return go; });
    return Json{{"x", 0.25}, {"y", 0.75}};
  });
  allow(gemini);
  addReel("r1", {{"a1", "hook", 0, 300}});
  setReframe("r1", "manual");
  auto model = open("r1");
  model->detectSubjectPositions();
  ASSERT_TRUE(waitFor([&] { return asked.load() == 1; }, 20000));
  model->addSegment(SegmentType::clip, 300, 600, "added meanwhile");
  model->rename("Renamed meanwhile");
  {
    const std::lock_guard lock(mutex);
    go = true;
  }
  released.notify_all();
  ASSERT_TRUE(ended(*model));
  const Reel& reel = *model->reel();
  ASSERT_EQ(reel.segments.size(), 2U);
  EXPECT_EQ(reel.title, "Renamed meanwhile");
  EXPECT_EQ(reel.segments[0].cropX, 0.25);
  EXPECT_EQ(reel.segments[0].cropY, 0.75);
  EXPECT_EQ(reel.segments[1].label, "added meanwhile");
  EXPECT_EQ(reel.segments[1].cropX, 0.5);
}

TEST_F(SubjectPositionTest, RefusedAccessSendsNothing) {
  SubjectGeminiServer gemini([] { return Json{{"x", 0.1}}; });
  overrides_.push_back(aiAccessProvider.overrideWithValue(aiAccessFor(false, gemini.client())));
  addReel("r1", {{"a1", "hook", 0, 300}});
  setReframe("r1", "manual");
  auto model = open("r1");
  const Reel before = *model->reel();
  model->detectSubjectPositions();
  ASSERT_TRUE(ended(*model));
  EXPECT_TRUE(gemini.bodies().empty());
  EXPECT_EQ(*model->reel(), before);
  ASSERT_EQ(recorded_.messages.size(), 1U);
  EXPECT_TRUE(recorded_.messages[0].second);
  EXPECT_FALSE(recorded_.messages[0].first.empty());
}

}  // namespace
}  // namespace tandrel::testing
