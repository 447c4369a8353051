// The crop editor's analyse action over a scripted planner: each call
// reports a progress value and then waits until its token is cancelled or
// the test lets it end, so the state can be caught mid-run.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/app_failure.h"
#include "core/main_loop.h"
#include "fx/reframe_editor_state.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

// The planner's side of the script, shared with the worker threads.
struct PlannerScript {
  struct Call {
    int64_t start = 0;
    int64_t end = 0;
    CancelToken token;
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Call> calls;
  int released = 0;  // calls allowed to end, in order
  std::function<ReframeSettings(const Call&)> outcome;
  int cancelledRuns = 0;

  SegmentReframePlanner planner(double progress) {
    return
        [this, progress](const ReframeEditorRequest&, int64_t start, int64_t end, ReframeMode, bool,
                         const CancelToken& token, const std::function<void(double)>& onProgress) {
          size_t index = 0;
          {
            std::lock_guard lock(mutex);
            index = calls.size();
            calls.push_back({start, end, token});
          }
          onProgress(progress);
          // The token's stop callback wakes the wait as a cancel arrives (at
          // once when it is cancelled already, so before the lock is taken).
          std::stop_callback wake(token.whenCancelled(), [this] {
            std::lock_guard inner(mutex);
            changed.notify_all();
          });
          std::unique_lock lock(mutex);
          changed.wait(lock, [&] { return token.isCancelled() || released > int(index); });
          if (token.isCancelled()) {
            ++cancelledRuns;
            throw CancelledFailure("cancelled");
          }
          return outcome(calls[index]);
        };
  }

  size_t callCount() {
    std::lock_guard lock(mutex);
    return calls.size();
  }
  void release() {
    std::lock_guard lock(mutex);
    ++released;
    changed.notify_all();
  }
  int cancelled() {
    std::lock_guard lock(mutex);
    return cancelledRuns;
  }
};

class ReframeEditorAnalyseTest : public ::testing::Test {
 protected:
  ReframeEditorAnalyseTest() : previous_(currentTexts()) {
    setCurrentTexts(AppLocalizations::forLocale("en"));
    script->outcome = [](const PlannerScript::Call& call) {
      ReframeSettings settings;
      settings.mode = ReframeMode::autoFace;
      settings.keyframes = {{call.start, 0.3}};
      return settings;
    };
  }
  ~ReframeEditorAnalyseTest() override { setCurrentTexts(previous_); }

  std::unique_ptr<ReframeEditorDialogState> makeState(bool overlay = false) {
    ReframeEditorRequest request{.outputWidth = 1080,
                                 .outputHeight = 1920,
                                 .startMode = ReframeMode::autoFace,
                                 .segment = {.id = "s1", .startMs = 2000, .endMs = 6000},
                                 .overlay = overlay};
    auto state = std::make_unique<ReframeEditorDialogState>(request, script->planner(0.25));
    state->setOnResult([this](ReframeEditorResult r) { results.push_back(std::move(r)); });
    return state;
  }

  // Pumps until the newest run has reached the planner and its progress
  // shows.
  bool analysing(ReframeEditorDialogState& state, size_t calls) {
    return runMainLoopUntil(
        [&] { return script->callCount() == calls && state.progress() == 0.25; }, 20000);
  }

  AppLocalizations previous_;
  std::shared_ptr<PlannerScript> script = std::make_shared<PlannerScript>();
  std::vector<ReframeEditorResult> results;
};

TEST_F(ReframeEditorAnalyseTest, WholeSegmentAndCustomRanges) {
  struct Case {
    bool whole;
    bool overlay;
    std::optional<int64_t> start;
    std::optional<int64_t> end;
  };
  for (const Case& c : std::vector<Case>{{true, false, std::nullopt, std::nullopt},
                                         {false, false, 3000, 4500},
                                         {true, true, std::nullopt, std::nullopt}}) {
    SCOPED_TRACE(::testing::Message() << c.whole << " " << c.overlay);
    results.clear();
    auto state = makeState(c.overlay);
    if (!c.whole) {
      state->setWholeClip(false);
      state->setFromText("00:01.000");
      state->setToText("00:02.500");
    }
    const size_t calls = script->callCount() + 1;
    state->apply();
    EXPECT_EQ(state->progress(), 0.0);
    ASSERT_TRUE(analysing(*state, calls));
    script->release();
    ASSERT_TRUE(runMainLoopUntil([&] { return !results.empty(); }, 20000));
    EXPECT_FALSE(state->busy());
    EXPECT_EQ(results[0].startMs, c.start);
    EXPECT_EQ(results[0].endMs, c.end);
    // The planner saw the source span; an overlay's crop keeps the output's
    // aspect, W / H.
    EXPECT_EQ(results[0].reframe.keyframes.front().time, c.start.value_or(2000));
    EXPECT_EQ(results[0].reframe.aspect,
              c.overlay ? std::optional<double>(1080.0 / 1920.0) : std::nullopt);
  }
}

TEST_F(ReframeEditorAnalyseTest, ErrorsAndInvalidRanges) {
  // An invalid range: its text, and nothing starts.
  auto state = makeState();
  state->setWholeClip(false);
  state->setFromText("00:03.000");
  state->setToText("00:03.200");
  state->apply();
  EXPECT_EQ(state->errorText(), "Invalid range (at least 0.3 s inside the clip)");
  EXPECT_FALSE(state->busy());
  runMainLoopUntil([] { return false; }, 100);
  EXPECT_EQ(script->callCount(), 0u);

  // An application failure shows its message, anything else its text.
  struct Case {
    std::function<ReframeSettings(const PlannerScript::Call&)> outcome;
    std::string shown;
  };
  for (const Case& c : std::vector<Case>{
           {[](const auto&) -> ReframeSettings { throw ValidationFailure("Project not found"); },
            "Project not found"},
           {[](const auto&) -> ReframeSettings { throw std::runtime_error("disk on fire"); },
            "disk on fire"}}) {
    script->outcome = c.outcome;
    state->setWholeClip(true);
    const size_t calls = script->callCount() + 1;
    state->apply();
    ASSERT_TRUE(analysing(*state, calls));
    script->release();
    ASSERT_TRUE(runMainLoopUntil([&] { return !state->busy(); }, 20000));
    EXPECT_EQ(state->errorText(), c.shown);
    EXPECT_TRUE(results.empty());
  }
}

TEST_F(ReframeEditorAnalyseTest, CancelThenAnalyseKeepsTheSecondRun) {
  auto state = makeState();
  state->apply();
  ASSERT_TRUE(analysing(*state, 1));
  const CancelToken first = script->calls[0].token;

  // Cancel: idle at once, no error; the first run is still ending.
  state->cancel();
  EXPECT_TRUE(first.isCancelled());
  EXPECT_FALSE(state->busy());
  EXPECT_EQ(state->errorText(), std::nullopt);

  // A second run before the first has answered: the first run's
  // cancellation must not clear the second's progress or start a third.
  state->apply();
  ASSERT_TRUE(analysing(*state, 2));
  EXPECT_TRUE(runMainLoopUntil([&] { return script->cancelled() == 1; }, 20000));
  runMainLoopUntil([] { return false; }, 200);
  EXPECT_EQ(state->progress(), 0.25);
  EXPECT_FALSE(script->calls[1].token.isCancelled());
  EXPECT_EQ(script->callCount(), 2u);

  script->release();  // the first call is gone; this lets the second end
  script->release();
  ASSERT_TRUE(runMainLoopUntil([&] { return !results.empty(); }, 20000));
  EXPECT_EQ(results.size(), 1u);
  EXPECT_EQ(state->errorText(), std::nullopt);
}

TEST_F(ReframeEditorAnalyseTest, DisposeCancelsAndDropsTheRun) {
  int changes = 0;
  auto state = makeState();
  state->setOnChanged([&] { ++changes; });
  state->apply();
  ASSERT_TRUE(analysing(*state, 1));
  const int before = changes;

  state->dispose();
  EXPECT_TRUE(script->calls[0].token.isCancelled());
  EXPECT_TRUE(state->disposed());
  EXPECT_TRUE(state->fromText().empty());
  EXPECT_TRUE(state->toText().empty());
  EXPECT_TRUE(runMainLoopUntil([&] { return script->cancelled() == 1; }, 20000));
  runMainLoopUntil([] { return false; }, 200);
  EXPECT_EQ(changes, before);
  EXPECT_TRUE(results.empty());
  // Nothing starts on a disposed state.
  state->apply();
  EXPECT_EQ(script->callCount(), 1u);

  // After a finished run the token stays held; disposing cancels it
  // harmlessly and changes nothing shown.
  auto done = makeState();
  done->apply();
  ASSERT_TRUE(analysing(*done, 2));
  script->release();
  script->release();
  ASSERT_TRUE(runMainLoopUntil([&] { return results.size() == 1; }, 20000));
  done->dispose();
  EXPECT_TRUE(script->calls[1].token.isCancelled());
  EXPECT_EQ(done->errorText(), std::nullopt);
  EXPECT_EQ(results.size(), 1u);
}

}  // namespace
}  // namespace tandrel
