/*
 * Sets up what the transcription tests share: a real tone file made by ffmpeg, database rows for
 * its project and asset, and services that run a fake whisper program. No model is present at
 * first, so a test that needs one calls installModel() before it transcribes.
 */
#include "transcription_fixture.h"

#include "support/media_fixtures.h"
#include "tool_test_support.h"

namespace tandrel::testing {

namespace fs = std::filesystem;

// `dir` is declared ahead of `whisperLog`, so the log path can be built from it here.
TranscriptionFixture::TranscriptionFixture()
    : whisperLog("TANDREL_FAKE_WHISPER_LOG", (dir / "whisper.log").string()) {
  project = sampleProject("p1");
  project.rootPath = (dir / "project").string();
  asset = sampleAsset("a1", "p1");
  asset.localPath = (dir / "tone.m4a").string();
  asset.durationMs = 2000;
  runTestFfmpeg({"-f", "lavfi", "-i", "sine=frequency=300:duration=2", asset.localPath});
  database.db->run([this](DbSession& s) {
    s.insert(project);
    s.insert(asset);
  });
  projects = std::make_shared<ProjectRepository>(database.db);
  transcripts = std::make_shared<TranscriptRepository>(database.db);
  const auto locator = locatorWith({{Tool::whisper, fixturePath("bin/whisper-cli").string()}});
  models = std::make_shared<WhisperModelStore>(nullptr, dir / "models", "");
  ffmpeg = std::make_shared<FfmpegService>(locator);
  whisper = std::make_shared<WhisperService>(locator);
}

void TranscriptionFixture::installModel(WhisperModel model) const {
  const auto file = dir / "models" / ("ggml-" + std::string(modelIdOf(model)) + ".bin");
  fs::create_directories(file.parent_path());
  writeFile(file, "");
  // Stretches the empty file to one byte over the limit for incomplete models, without writing
  // real model data.
  fs::resize_file(file, WhisperModelStore::kIncompleteModelBytes + 1);
}

// Each call builds a new service over the same queue, repositories and model store.
TranscriptionService TranscriptionFixture::service() const {
  return {projects, transcripts, ffmpeg, whisper, models, queue, ProcessPriority::normal};
}

std::vector<std::string> TranscriptionFixture::cacheFiles() const {
  std::vector<std::string> names;
  const auto cache = fs::path(project.rootPath) / "cache";
  // Iterating a folder that does not exist would throw, so a missing cache counts as empty.
  if (!fs::exists(cache)) return names;
  for (const auto& entry : fs::directory_iterator(cache)) names.push_back(entry.path().filename());
  return names;
}

}  // namespace tandrel::testing
