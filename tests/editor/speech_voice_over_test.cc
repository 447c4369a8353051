/*
 * Checks that a spoken take lands on the reel as a voice-over clip, with its words as text
 * overlays when asked for. A test sets AI access with allow(), calls addSpeechVoiceOver with a
 * fake dialog, waits, and reads the composition and undo count from controller_. The fake dialog
 * counts its openings in opened_ and keeps the function it was handed in synthesis_, which is
 * stored but not called here.
 */
#include "editor/ui/audio/speech_voice_over.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ai/ai_providers.h"
#include "ai/gemini_client.h"
#include "audio_tools_fixture.h"
#include "timeline/reel_composition.h"
#include "timeline/timed_clips.h"
#include "timeline/timeline_controller.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

class SpeechVoiceOverTest : public testing::AudioToolsFixture {
 protected:
  SpeechVoiceOverTest() { controller_ = testing::makeController({testing::seg("a", 0, 20000)}); }

  // A stand-in for the speech dialog that answers at once with the result.
  OpenSpeechDialog answering(std::optional<SpeechTakeResult> result) {
    // The result is captured by value, so it outlasts the argument. The function also holds this
    // and must not outlive the test.
    return [this, result](Gtk::Widget&, SpeechTakeSynthesis synthesize,
                          std::function<void(std::optional<SpeechTakeResult>)> done) {
      ++opened_;
      synthesis_ = std::move(synthesize);
      // done runs before the dialog function returns, so a wait that polls opened_ goes on only
      // after the answer has been handed over.
      done(result);
    };
  }
  void allow(bool ok) {
    extraOverrides_.push_back(aiAccessProvider.overrideWithValue(
        ok ? AiAccess{.ok = true,
                      .client = std::make_shared<GeminiClient>(
                          "k", AiModels{}, nullptr,
                          GeminiClientOptions{.baseUrl = "http://127.0.0.1:9"})}
           : AiAccess{.ok = false, .message = "AI is off"}));
  }
  static SpeechTakeResult result(int64_t durationMs, const std::string& script, bool addTexts) {
    AudioLibraryRow take;
    take.id = "t1";
    take.path = "/data/audio/tts_0123456789ab.wav";
    // The title is the first 40 bytes of the script; the nine-word script below has 44, so its
    // title loses the last word while the script stays whole.
    take.title = script.substr(0, 40);
    take.durationMs = durationMs;
    return {take, script, addTexts};
  }

  std::unique_ptr<TimelineController> controller_;
  int opened_ = 0;
  SpeechTakeSynthesis synthesis_;
};

TEST_F(SpeechVoiceOverTest, ARefusalShowsInTheMessageBar) {
  allow(false);
  addSpeechVoiceOver(*context_, container(), *controller_, 1000, answering(std::nullopt));
  ASSERT_TRUE(waitFor([&] { return !message().empty(); }));
  EXPECT_EQ(message(), "AI is off");
  EXPECT_TRUE(messageIsError());
  EXPECT_EQ(opened_, 0);
  EXPECT_EQ(controller_->undoCount(), 0u);
}

TEST_F(SpeechVoiceOverTest, TheTakeGoesOnTheReelWithItsWordsWhenAsked) {
  allow(true);
  const std::string nine = "one two three four five six seven eight nine";
  struct Case {
    const char* name;
    std::optional<SpeechTakeResult> answer;
    size_t clips;
    std::vector<std::string> texts;
  };
  // Nine words at up to four per text give 4 + 4 + 1, so three overlays. A closed dialog answers
  // nullopt and must leave the reel as it was.
  const std::vector<Case> cases{
      {"with texts",
       result(6000, nine, true),
       1,
       {"one two three four", "five six seven eight", "nine"}},
      {"without texts", result(6000, nine, false), 1, {}},
      {"closed", std::nullopt, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    controller_ = testing::makeController({testing::seg("a", 0, 20000)});
    // opened_ keeps counting over the cases while the controller starts fresh, so the wait
    // compares with the count before this call.
    const int before = opened_;
    addSpeechVoiceOver(*context_, container(), *controller_, 1000, answering(c.answer));
    ASSERT_TRUE(waitFor([&] { return opened_ == before + 1; }));
    ASSERT_TRUE(synthesis_);
    const auto& composition = controller_->composition();
    ASSERT_EQ(composition.audioClips.size(), c.clips);
    if (c.clips == 0) {
      EXPECT_EQ(controller_->undoCount(), 0u);
      continue;
    }
    const AudioClip& clip = composition.audioClips[0];
    EXPECT_EQ(clip.role, AudioRole::voiceOver);
    EXPECT_EQ(clip.start, 1000);
    EXPECT_EQ(clip.duration, 6000);
    std::vector<std::string> texts;
    for (const auto& text : composition.texts) {
      texts.push_back(text.text);
      EXPECT_GE(text.start, 1000);
      EXPECT_LE(text.end, 7000);
    }
    EXPECT_EQ(texts, c.texts);
    if (!c.texts.empty()) {
      EXPECT_EQ(composition.texts[0].start, 1000);
      EXPECT_EQ(composition.texts.back().end, 7000);
    }
    // Each addition is its own undo step.
    EXPECT_EQ(controller_->undoCount(), c.texts.empty() ? 1u : 2u);
    // The texts were added after the clip, so the first undo takes them and leaves the clip;
    // without texts it takes the clip itself.
    controller_->undo();
    EXPECT_TRUE(controller_->composition().texts.empty());
    EXPECT_EQ(controller_->composition().audioClips.size(), c.texts.empty() ? 0u : 1u);
    if (!c.texts.empty()) {
      controller_->undo();
      EXPECT_TRUE(controller_->composition().audioClips.empty());
    }
  }
}

TEST_F(SpeechVoiceOverTest, AnUnknownLengthSpreadsTheWordsOverTheClip) {
  allow(true);
  addSpeechVoiceOver(*context_, container(), *controller_, 0,
                     answering(result(0, "short words here", true)));
  ASSERT_TRUE(waitFor([&] { return opened_ == 1; }));
  ASSERT_EQ(controller_->composition().audioClips.size(), 1u);
  // A take with duration 0 gets a 3000 ms clip, and its three words make one text that ends with
  // it.
  EXPECT_EQ(controller_->composition().audioClips[0].duration, 3000);
  ASSERT_EQ(controller_->composition().texts.size(), 1u);
  EXPECT_EQ(controller_->composition().texts[0].end, 3000);
}

}  // namespace
}  // namespace tandrel
