/*
 * Runs the merge of selected clips into one new source file with real renders, and checks the
 * reel, the project's assets and the stored transcript. Each test opens the same reel through
 * openThreeClips, starts the merge and then waits, because the merge call returns before the
 * render has ended. The recorded messages tell a test how a merge went, and mergedSources tells
 * what it left in the project.
 */
#include "editor/merge_into_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/container.h"
#include "core/db/row_records.h"
#include "core/job_queue.h"
#include "core/project_repository.h"
#include "core/shell_providers.h"
#include "editor/editor_screen_state.h"
#include "editor_screen_fixture.h"
#include "l10n/current_texts.h"
#include "support/test_support.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "transcribe/transcript.h"
#include "transcribe/transcript_store.h"
#include "transcribe/transcription_providers.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// A reel "r1" of a hook and three 1 s clips cut from a made 2 s clip "m1"
// that has a transcript of two words a second; the clips are selected.
class MergeIntoSource : public testing::EditorScreenFixture {
 protected:
  // Stores the clip, its transcript and the reel before the state is opened, so that the opened
  // editor finds all three. The selection is set last, since it needs the controller of that
  // state.
  std::unique_ptr<EditorScreenState> openThreeClips() {
    addTestClip("m1", 440);
    Transcript spoken{TranscriptSource::whisper, "id", {}};
    spoken.segments = SharedList<TranscriptSegment>(
        std::vector<TranscriptSegment>{TranscriptSegment::fromText(0, 1000, "satu dua"),
                                       TranscriptSegment::fromText(1000, 2000, "tiga empat")});
    saveTranscript(*container().read(transcriptRepositoryProvider), "m1", spoken).get();
    // The first range is the 500 ms hook and stays unselected. The other three last 1000 ms each,
    // so a merge of them should last about 3000 ms.
    addReel("r1", "reel", {{"m1", 0, 500}, {"m1", 0, 1000}, {"m1", 1000, 2000}, {"m1", 0, 1000}});
    auto state = open("r1");
    TimelineController& controller = *state->controller();
    controller.setSelection(SelectedItem{SelectionKind::segment, "r1-s1"},
                            {SelectedItem{SelectionKind::segment, "r1-s2"},
                             SelectedItem{SelectionKind::segment, "r1-s3"}});
    return state;
  }
  // The id of a merged file is not known beforehand, so whatever the project lists besides its
  // known assets a1, a2 and m1 counts as a merge result.
  std::vector<MediaAsset> mergedSources() {
    std::vector<MediaAsset> merged;
    for (auto& asset : container().read(projectRepositoryProvider)->listAssets("p1").get()) {
      if (asset.id != "a1" && asset.id != "a2" && asset.id != "m1") merged.push_back(asset);
    }
    return merged;
  }
  // Text and error flag must both match, so the same words shown as a plain message do not pass
  // for an error.
  bool messaged(const std::string& text, bool error) {
    for (const auto& message : recorded_.messages) {
      if (message == std::make_pair(text, error)) return true;
    }
    return false;
  }
  // Goes into the failure output of the waits, with errors marked by "!", so that a timeout shows
  // how far the merge came.
  std::string messagesText() {
    std::string all;
    for (const auto& [text, error] : recorded_.messages) all += (error ? "\n! " : "\n  ") + text;
    return all;
  }
  fs::path sourceFolder() { return dir_ / "proj" / "source"; }
};

TEST_F(MergeIntoSource, ThreeClipsBecomeOneCompoundOfANewSourceWithTheirWords) {
  auto state = openThreeClips();
  TimelineController& controller = *state->controller();
  const auto before = controller.reel().segments;

  mergeSegmentsIntoSource(*state);
  EXPECT_TRUE(messaged(currentTexts().makingCompoundClip(), false));
  // The reel starts with four segments; the hook and the new compound make two. The long limit
  // leaves room for a real render.
  ASSERT_TRUE(waitFor([&] { return controller.reel().segments.size() == 2; }, 240'000))
      << messagesText();

  const auto sources = mergedSources();
  ASSERT_EQ(sources.size(), 1u);
  const MediaAsset& merged = sources[0];
  EXPECT_EQ(fs::path(merged.localPath), sourceFolder() / ("gabungan-" + merged.id + ".mp4"));
  EXPECT_TRUE(fs::is_regular_file(merged.localPath));
  EXPECT_FALSE(merged.linked);
  // An encoded file need not end exactly at the 3000 ms of its clips, hence the tolerance of 200
  // ms.
  EXPECT_NEAR(double(merged.durationMs), 3000, 200);
  EXPECT_TRUE(state->assetsById().contains(merged.id));

  // The words of the three clips on the new file's time line.
  const auto words =
      transcriptForAsset(*container().read(transcriptRepositoryProvider), merged.id).get();
  ASSERT_TRUE(words.has_value());
  EXPECT_EQ(words->source, TranscriptSource::imported);
  std::string text;
  for (const auto& segment : words->segments) text += segment.text() + " ";
  // The clips cover 0..1000, 1000..2000 and 0..1000 of m1, so the first two words come back at the
  // end.
  EXPECT_EQ(text, "satu dua tiga empat satu dua ");
  ASSERT_TRUE(state->transcriptsByAsset().contains(merged.id));

  EXPECT_EQ(controller.reel().segments[0], before[0]) << "the hook stays";
  const ReelSegment& compound = controller.reel().segments[1];
  EXPECT_EQ(compound.assetId, merged.id);
  EXPECT_EQ(compound.startMs, 0);
  // The compound spans the length stored for the new asset, which may differ a little from 3000.
  EXPECT_EQ(compound.endMs, merged.durationMs);
  EXPECT_NE(controller.composition().compoundClips.find(compound.id), nullptr);

  // A single undo brings back the three clips, so the swap must be one step.
  controller.undo();
  EXPECT_EQ(controller.reel().segments, before);
}

// The render runs with FFmpeg at the clip's own pace, so that it is still
// running when it is paused and cancelled.
TEST_F(MergeIntoSource, APausedMergeStopsItsFfmpegAndACancelledOneChangesNothing) {
  const fs::path wrapper = dir_ / "bin" / "ffmpeg";
  // The option -re makes FFmpeg read its input at playing speed. With exec it takes over the
  // shell's process, so the process id stays the same and a stop reaches FFmpeg itself.
  testing::writeFile(wrapper, "#!/bin/sh\nexec /usr/bin/ffmpeg -re \"$@\"\n");
  fs::permissions(wrapper, fs::perms::owner_all);
  tools_.overrides[Tool::ffmpeg] = wrapper.string();
  auto state = openThreeClips();
  TimelineController& controller = *state->controller();
  const auto before = controller.reel();
  auto queue = container().read(jobQueueProvider);

  mergeSegmentsIntoSource(*state);
  std::optional<int> pid;
  ASSERT_TRUE(waitFor(
      [&] {
        // Finds the render by its command line, which names the source folder and a partial output
        // file ending in ".part.mp4".
        pid = testing::processWithArguments(sourceFolder().string(), ".part.mp4");
        return pid.has_value();
      },
      60'000))
      << messagesText();
  std::optional<Job> render;
  for (const Job& job : queue->snapshots()) {
    if (job.kind == JobKind::render) render = job;
  }
  ASSERT_TRUE(render.has_value());
  EXPECT_EQ(render->title, currentTexts().compoundClipWithCount(3));
  queue->setPaused(render->id, true);
  // "T" is the state Linux gives a stopped process, so the pause must hold the process and not
  // just mark the job.
  EXPECT_TRUE(waitFor([&] { return testing::processState(*pid) == 'T'; }));

  queue->cancel(render->id);
  ASSERT_TRUE(waitFor(
      [&] {
        // Waits for any error and not just the expected one, so a different failure ends the wait
        // early and is then printed by the check below.
        for (const auto& [text, error] : recorded_.messages) {
          if (error) return true;
        }
        return false;
      },
      60'000));
  EXPECT_TRUE(messaged(currentTexts().compoundClipCreateFailed(currentTexts().cancelled()), true))
      << messagesText();
  EXPECT_EQ(controller.reel(), before);
  EXPECT_TRUE(mergedSources().empty());
}

TEST_F(MergeIntoSource, AClipTrimmedDuringTheRenderKeepsTheClipsAndTheNewSource) {
  auto state = openThreeClips();
  TimelineController& controller = *state->controller();

  mergeSegmentsIntoSource(*state);
  // The trim is committed before the test waits for the merge, so the result arrives at a reel
  // that no longer matches what was merged. The changed segment is one of the selected clips, cut
  // from 1000..2000 to 1000..1800.
  Reel trimmed = controller.reel();
  std::vector<ReelSegment> segments = trimmed.segments.toVector();
  segments[2].endMs = 1800;
  controller.commitReel(trimmed.withSegments(segments));
  const auto edited = controller.reel().segments;

  ASSERT_TRUE(
      waitFor([&] { return messaged(currentTexts().compoundClipsChanged(), true); }, 240'000))
      << messagesText();
  EXPECT_EQ(controller.reel().segments, edited);
  // The reel keeps the edit, yet the rendered file stays in the project as a source with a real
  // length.
  ASSERT_EQ(mergedSources().size(), 1u);
  EXPECT_GT(mergedSources()[0].durationMs, 0);
}

}  // namespace
}  // namespace tandrel
