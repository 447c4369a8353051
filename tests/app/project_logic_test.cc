/*
 * Checks project decisions that need no widgets: which dropped URIs become paths, when a new
 * transcript should open the start dialog, which source is ready to cut, and what the
 * transcription status line says. The drop test works on real entries in a temporary folder,
 * because the answer depends on what lies at the path. The others pass in assets, jobs and sets of
 * transcribed ids by hand; the watch test is the one where the order of calls matters, since the
 * watch remembers earlier calls.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "../core/db_test_support.h"
#include "app/project_screen_model.h"
#include "core/dropped_paths.h"
#include "l10n/app_localizations.h"
#include "support/test_support.h"
#include "transcribe/transcription_status_model.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

TEST(DroppedPaths, KeepsOnlyLocalRegularFiles) {
  testing::TempDir dir;
  const auto spaced = dir / "My clip.MP4";
  testing::writeFile(spaced, "x");
  const auto plain = dir / "a.mp4";
  testing::writeFile(plain, "x");
  const auto fifo = dir / "x.mp4";
  // The pipe, the folder and the dangling link all end in .mp4, so a check of the name alone would
  // let them through.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directories(dir / "clips.mp4");
  fs::create_symlink(dir / "gone.mp4", dir / "dangling.mp4");
  fs::create_symlink(plain, dir / "link.mp4");
  const std::string base = "file://" + dir.path().string();

  struct Case {
    std::string uri;
    std::optional<std::string> path;  // none: refused
  };
  // Percent escapes are decoded and the host may be empty or localhost. A link to a regular file
  // is accepted and keeps its own path instead of its target's.
  const std::vector<Case> cases = {
      {base + "/My%20clip.MP4", spaced.string()},
      {"file://localhost" + plain.string(), plain.string()},
      {"file://otherhost" + plain.string(), std::nullopt},
      {"http://example.com/a.mp4", std::nullopt},
      {base + "/x.mp4", std::nullopt},
      {base + "/clips.mp4", std::nullopt},
      {base + "/dangling.mp4", std::nullopt},
      {base + "/link.mp4", (dir / "link.mp4").string()},
      {"not a uri", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    // One URI per call, so the refused count is either 0 or 1 for the case.
    const auto out = droppedPaths({c.uri});
    if (c.path) {
      EXPECT_EQ(out.paths, std::vector<std::string>{*c.path});
      EXPECT_EQ(out.refused, 0);
    } else {
      EXPECT_TRUE(out.paths.empty());
      EXPECT_EQ(out.refused, 1);
    }
  }
}

std::vector<MediaAsset> threeSources() {
  std::vector<MediaAsset> sources;
  for (const char* id : {"a", "b", "c"}) {
    auto asset = testing::sampleAsset(id, "p");
    asset.durationMs = 1000;
    sources.push_back(asset);
  }
  return sources;
}

TEST(FreshTranscriptWatch, OpensOnceForTheFirstTranscriptOfAProjectWithoutReels) {
  const auto sources = threeSources();
  FreshTranscriptWatch watch;
  // The first value is the starting point, not news.
  EXPECT_FALSE(watch.onTranscribed({"a"}, 0, sources));
  // Both c and b are new here. The set has no useful order, so the source list picks b, which
  // stands before c; a was already in the starting value.
  const auto first = watch.onTranscribed({"a", "c", "b"}, 0, sources);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->id, "b");  // creation order decides
  // Another transcript while that dialog is open opens none.
  auto later = sources;
  // Each further step adds a source and its transcript, so that a refusal cannot be explained by
  // nothing having changed.
  later.push_back(testing::sampleAsset("d", "p"));
  EXPECT_FALSE(watch.onTranscribed({"a", "b", "c", "d"}, 0, later));
  // Without this the next two refusals could come from the dialog still being open instead of from
  // the reel count.
  watch.dialogClosed();
  // Once a reel exists nothing opens.
  later.push_back(testing::sampleAsset("e", "p"));
  EXPECT_FALSE(watch.onTranscribed({"a", "b", "c", "d", "e"}, 1, later));
  // While the reel list is loading nothing opens either.
  later.push_back(testing::sampleAsset("f", "p"));
  EXPECT_FALSE(watch.onTranscribed({"a", "b", "c", "d", "e", "f"}, std::nullopt, later));
}

TEST(ReadySource, FirstWithDurationAndTranscriptOrNoSound) {
  auto sources = threeSources();
  sources[0].durationMs = 0;  // still analysing
  sources[2].hasAudio = false;
  // a has a transcript but no duration, b has a duration but no transcript, and c needs no
  // transcript because it has no sound.
  EXPECT_EQ(readySource(sources, {"a"})->id, "c");
  // Once b has its transcript it wins over c, as it comes earlier in the list.
  EXPECT_EQ(readySource(sources, {"a", "b"})->id, "b");
  sources[2].hasAudio = true;
  // With sound c needs a transcript too, so no source is left.
  EXPECT_FALSE(readySource(sources, {"a"}));
}

TEST(TranscriptionStatus, ShowsTheCaseThatApplies) {
  const auto texts = AppLocalizations::forLocale("en");
  auto asset = testing::sampleAsset("a", "p");
  asset.durationMs = 1000;
  auto job = [](JobKind kind, JobStatus status, std::optional<double> progress = std::nullopt) {
    Job j;
    j.kind = kind;
    j.status = status;
    j.progress = progress;
    j.title = "Download Small";
    return j;
  };
  using State = TranscriptionStatusModel::State;
  struct Case {
    std::string name;
    TranscriptionStatusInput input;
    State state;
    std::string text;
    std::string button;
  };
  auto silent = asset;
  silent.hasAudio = false;
  auto fresh = asset;
  fresh.durationMs = 0;
  // Some inputs meet several conditions, and these cases fix which one wins. A queued retry hides
  // the older failure, and a missing duration hides the line even while a job runs. Progress is
  // rounded to whole percent, 0.456 giving 46%. With base preferred and no model installed, the
  // button offers Small.
  const std::vector<Case> cases = {
      {"queued",
       {asset, false, {job(JobKind::transcribe, JobStatus::queued)}},
       State::progress,
       "Waiting to transcribe",
       ""},
      {"running",
       {asset, false, {job(JobKind::transcribe, JobStatus::running, 0.456)}},
       State::progress,
       "Transcribing… 46%",
       ""},
      {"failed then queued",
       {asset,
        false,
        {job(JobKind::transcribe, JobStatus::queued), job(JobKind::transcribe, JobStatus::failed)}},
       State::progress,
       "Waiting to transcribe",
       ""},
      {"model download",
       {asset, false, {}, {job(JobKind::download, JobStatus::running, 0.5)}},
       State::progress,
       "Download Small · 50%",
       ""},
      {"transcribed", {asset, true}, State::transcribed, "Transcribed", "Make clips"},
      {"no audio", {silent, false}, State::noAudio, "No audio", "Make clips"},
      {"failed",
       {asset, false, {job(JobKind::transcribe, JobStatus::failed)}},
       State::failed,
       "Transcription failed",
       "Try again"},
      {"base preferred, none installed",
       {asset, false, {}, {}, WhisperModel::base, false},
       State::missing,
       "Not transcribed",
       "Download Small model"},
      {"installed",
       {asset, false, {}, {}, WhisperModel::medium, true},
       State::missing,
       "Not transcribed",
       "Transcribe now"},
      {"no duration while a job runs",
       {fresh, false, {job(JobKind::transcribe, JobStatus::running, 0.5)}},
       State::hidden,
       "",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto model = transcriptionStatusOf(c.input, texts);
    EXPECT_EQ(model.state, c.state);
    EXPECT_EQ(model.text, c.text);
    EXPECT_EQ(model.buttonLabel, c.button);
  }
}

}  // namespace
}  // namespace tandrel
