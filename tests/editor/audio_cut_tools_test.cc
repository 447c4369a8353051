/*
 * Runs the silence and filler-word cut tools against a real timeline controller and checks the
 * segments, the message and the undo history they leave. A test prepares its sources (a scripted
 * ffmpeg or a stored transcript), calls open() to build a controller and remember its state in
 * start_, and then starts a tool. The tools finish later, so the callbacks from progress() fill
 * shares_ and ended_, and a test waits for ended_ before it reads the result. Comparing
 * controller_->current() with start_ shows that an undo, or a run that commits nothing, leaves the
 * state as it was.
 */
#include "editor/ui/audio/audio_cut_tools.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio_fixtures.h"
#include "audio_tools_fixture.h"
#include "controls/ui/confirm_dialog.h"
#include "core/db/db_session.h"
#include "core/transcript_repository.h"
#include "l10n/current_texts.h"
#include "support/manual_clock.h"
#include "support/media_fixtures.h"
#include "timeline/timeline_controller.h"
#include "timeline_fixtures.h"
#include "tool_test_support.h"
#include "transcribe/transcript.h"
#include "transcribe/transcript_store.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using testing::seg;

class AudioCutToolsTest : public testing::AudioToolsFixture {
 protected:
  // Both assets point to the same tone with pauses. The false marks "mute" as having no sound, so
  // a tool that skips it does so because of that flag and not because of what the file holds.
  AudioCutToolsTest() {
    gaps_ = testing::makeGappedTone(media_.path());
    addAsset("talk", gaps_);
    addAsset("mute", gaps_, false);
  }

  // Replaces the controller, so a test may call this again to start over with an empty undo
  // history.
  void open(std::vector<ReelSegment> segments, ReelComposition composition = {}) {
    Reel reel = testing::reelOf(std::move(segments));
    reel.projectId = "p1";
    controller_ = std::make_shared<TimelineController>(std::make_shared<testing::FakeReelStore>(),
                                                       EditorSnapshot{reel, composition},
                                                       std::make_shared<testing::ManualClock>());
    // Read back from the controller, so that later comparisons set one controller state against
    // another.
    start_ = controller_->current();
  }

  // An ffmpeg that notes each run in a file, waits `delay` seconds and then
  // runs the real one (or fails).
  void countingFfmpeg(const std::string& delay = "0", bool fail = false) {
    // The run is noted before the sleep, so runs() already rises while the analysis is still going
    // on. exec passes the arguments on unchanged and lets the real program's exit code become the
    // script's.
    const std::string body =
        "echo run >> '" + runsFile().string() + "'; sleep " + delay + "; " +
        (fail ? "echo 'Conversion failed!' >&2; exit 1" : "exec /usr/bin/ffmpeg \"$@\"");
    locator_ = testing::locatorWith({{Tool::ffmpeg, testing::script(media_, "ffmpeg", body)}});
  }
  fs::path runsFile() const { return media_ / "runs.txt"; }
  // One line is written per start, so the newlines give the count. A missing file means that
  // ffmpeg has not been started yet.
  int runs() const {
    if (!fs::exists(runsFile())) return 0;
    const std::string text = testing::readFile(runsFile());
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  }

  // The callbacks write to the fixture, so a test must not end while a tool can still call them.
  CutToolProgress progress() {
    return {[this](double share) { shares_.push_back(share); }, [this](bool ok) { ended_ = ok; }};
  }
  // Starts the tool and answers its question with yes. The dialog is looked up among the open
  // windows because the call does not hand it back. A failed ASSERT in here leaves this helper
  // only, not the test that called it.
  void removeSilences() {
    confirmAndRemoveSilences(*context_, container(), controller_, progress());
    ConfirmDialog* question = nullptr;
    ASSERT_TRUE(waitFor([&] {
      for (Gtk::Window* w : testing::toplevelWindows()) {
        if (auto* d = dynamic_cast<ConfirmDialog*>(w); d && d->get_visible()) question = d;
      }
      return question != nullptr;
    }));
    question->popWithTrue();
  }
  // Stores a transcript of one segment that reaches from the first word's start to the last word's
  // end. The words must be in time order and must not be empty, as front() and back() are read.
  // get() waits for the write, so a tool started next finds the transcript.
  void saveWords(const std::string& assetId, const std::vector<TranscriptWord>& words) {
    TranscriptSegment segment;
    segment.start = words.front().start;
    segment.end = words.back().end;
    segment.words = SharedList<TranscriptWord>(words);
    Transcript transcript;
    transcript.segments = SharedList<TranscriptSegment>(std::vector<TranscriptSegment>{segment});
    saveTranscript(TranscriptRepository(db_), assetId, transcript).get();
  }
  // The source range of each segment in reel order, which shows cuts without regard to the ids
  // given to new pieces.
  std::vector<std::pair<int64_t, int64_t>> spans() const {
    std::vector<std::pair<int64_t, int64_t>> out;
    for (const auto& s : controller_->reel().segments) out.emplace_back(s.startMs, s.endMs);
    return out;
  }

  fs::path gaps_;
  std::shared_ptr<TimelineController> controller_;
  EditorSnapshot start_;
  std::vector<double> shares_;
  // Empty until the tool ends, then whether it succeeded. A failed run ends too, so "not ended"
  // and false have to stay apart.
  std::optional<bool> ended_;
};

TEST_F(AudioCutToolsTest, SilencesAreCutFromSegmentsWithSoundAsOneUndoStep) {
  const fs::path quiet = media_ / "quiet.wav";
  testing::makeMedia({"-f", "lavfi", "-i", "anullsrc=r=48000:cl=mono", "-t", "2"}, quiet);
  addAsset("quiet", quiet);
  countingFfmpeg();
  // s1 carries two settings that a split treats differently: the volume belongs to each piece,
  // while the hold belongs to the end of the segment.
  ReelComposition composition = testing::withSettings({}, "s1", [](SegmentSettings& s) {
    s.volume = 0.5;
    s.holdMs = 400;
  });
  composition =
      testing::withSettings(composition, "s4", [](SegmentSettings& s) { s.reversed = true; });
  open(
      {seg("s1", 0, 8000, SegmentType::clip, "talk"), seg("s2", 0, 3000, SegmentType::clip, "mute"),
       seg("s3", 0, 2000, SegmentType::clip, "quiet"),
       seg("s4", 0, 8000, SegmentType::clip, "talk")},
      composition);

  removeSilences();
  ASSERT_TRUE(waitFor([&] { return ended_.has_value(); }));
  EXPECT_TRUE(*ended_);
  // FFmpeg ran for s1 and s3 only: s2 has no sound and s4 plays reversed.
  EXPECT_EQ(runs(), 2);
  ASSERT_FALSE(shares_.empty());
  EXPECT_EQ(shares_.back(), 1.0);
  // s1 lost its two long pauses (narrowed by 120 ms); the silent s3 stays.
  const auto got = spans();
  // s1 becomes three pieces and the other three segments stay whole, which makes six. With 120 ms
  // kept at each side, a pause from about 1000 to 1800 is cut from 1120 to 1680, and one from 3300
  // to 4500 is cut from 3420 to 4380. The 30 ms tolerance allows for the detection's precision.
  ASSERT_EQ(got.size(), 6u);
  EXPECT_NEAR(got[0].second, 1120, 30);
  EXPECT_NEAR(got[1].first, 1680, 30);
  EXPECT_NEAR(got[1].second, 3420, 30);
  EXPECT_NEAR(got[2].first, 4380, 30);
  EXPECT_EQ(got[2].second, 8000);
  EXPECT_EQ(got[3], (std::pair<int64_t, int64_t>{0, 3000}));
  EXPECT_EQ(got[4], (std::pair<int64_t, int64_t>{0, 2000}));
  EXPECT_EQ(got[5], (std::pair<int64_t, int64_t>{0, 8000}));
  const auto& pieces = controller_->reel().segments;
  // Each piece keeps the volume of 0.5, but the 400 ms hold stays with the last one (i == 2).
  // Copied to the others, it would put a pause back at each cut.
  for (size_t i = 0; i < 3; ++i) {
    const auto& s = controller_->composition().segmentSettings(pieces[i].id);
    EXPECT_EQ(s.volume, 0.5);
    EXPECT_EQ(s.holdMs, i == 2 ? 400 : 0);
  }
  EXPECT_EQ(message(), currentTexts().pausesSegmentsBeforeAfter(4, 6));

  // A single undo has to bring back the four segments together with their settings.
  controller_->undo();
  EXPECT_EQ(controller_->current(), start_);
}

TEST_F(AudioCutToolsTest, AFailingRunChangesNothingAndShowsTheError) {
  countingFfmpeg("0", true);
  open({seg("s1", 0, 8000, SegmentType::clip, "talk")});
  removeSilences();
  ASSERT_TRUE(waitFor([&] { return ended_.has_value(); }));
  EXPECT_FALSE(*ended_);
  EXPECT_TRUE(messageIsError());
  EXPECT_EQ(controller_->current(), start_);
  EXPECT_FALSE(controller_->canUndo());
}

// The delay of 0.4 s keeps the analysis going long enough for the test to edit the reel in
// between.
TEST_F(AudioCutToolsTest, EditsMadeWhileFfmpegRunsAreKept) {
  countingFfmpeg("0.4");
  open({seg("s1", 0, 8000, SegmentType::clip, "talk"),
        seg("s2", 0, 8000, SegmentType::clip, "talk")});
  removeSilences();
  ASSERT_TRUE(waitFor([&] { return runs() >= 1; }));
  // While the analysis runs: s2 is trimmed and a music clip is added.
  std::vector<ReelSegment> list = controller_->reel().segments.toVector();
  // The new end lies beyond the first pause of the tone, so s2 still has a pause that could be
  // cut.
  list[1].endMs = 2500;
  controller_->commitReel(controller_->reel().withSegments(list));
  ReelComposition withClip = controller_->composition();
  AudioClip clip;
  clip.id = "music";
  clip.path = gaps_.string();
  clip.duration = 1000;
  withClip.audioClips = SharedList<AudioClip>(std::vector<AudioClip>{clip});
  controller_->commit(withClip);

  ASSERT_TRUE(waitFor([&] { return ended_.has_value(); }));
  // s1 gives three pieces and s2 one. The trimmed s2 is left uncut at 0 to 2500, because its range
  // is no longer the one that the run started with.
  const auto got = spans();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[3], (std::pair<int64_t, int64_t>{0, 2500}));
  EXPECT_EQ(controller_->composition().audioClips.size(), 1u);
}

// "Um," counts as a filler despite its capital and comma. Cutting 1000 to 1400 and 3000 to 3300
// out of 0 to 5000 leaves three pieces, and the gap between "Um," and "hello" stays in the middle
// one.
TEST_F(AudioCutToolsTest, FillerWordsAreCutAndCounted) {
  saveWords("talk", {{1000, 1400, "Um,"}, {1500, 2900, "hello"}, {3000, 3300, "uh"}});
  open({seg("s1", 0, 5000, SegmentType::clip, "talk")});
  removeFillerWords(*context_, container(), controller_, progress());
  ASSERT_TRUE(waitFor([&] { return ended_.has_value(); }));
  EXPECT_EQ(spans(),
            (std::vector<std::pair<int64_t, int64_t>>{{0, 1000}, {1400, 3000}, {3300, 5000}}));
  EXPECT_EQ(message(), currentTexts().fillerWordsCut(2));
  controller_->undo();
  EXPECT_EQ(controller_->current(), start_);
}

TEST_F(AudioCutToolsTest, NoFillerWordsOrAnUnreadableTranscriptCommitNothing) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::string expected;
    bool error;
  };
  const std::vector<Case> cases = {
      {"no filler word",
       [&] {
         saveWords("talk", {{1000, 1400, "Hello"}, {1500, 2900, "there"}});
       },
       currentTexts().noFillerWordsFound(), false},
      {"an unreadable transcript",
       [&] {
         // A lone brace is not complete JSON. The upsert replaces the transcript that the case
         // before stored for the same asset, so the cases share one database without clashing.
         db_->run([](DbSession& s) {
           s.upsert(TranscriptRow{.assetId = "talk", .source = "whisper", .data = "{"});
         });
       },
       "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    // Cleared for each case, or the wait below would pass at once on the answer of the case
    // before.
    ended_.reset();
    open({seg("s1", 0, 5000, SegmentType::clip, "talk")});
    removeFillerWords(*context_, container(), controller_, progress());
    ASSERT_TRUE(waitFor([&] { return ended_.has_value(); }));
    EXPECT_EQ(*ended_, !c.error);
    EXPECT_EQ(messageIsError(), c.error);
    // The error case fixes no wording, so its message is tested only for being an error.
    if (!c.error) EXPECT_EQ(message(), c.expected);
    EXPECT_FALSE(controller_->canUndo());
    EXPECT_EQ(controller_->current(), start_);
  }
}

}  // namespace
}  // namespace tandrel
