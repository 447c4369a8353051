#include "media/media_analysis.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/app_failure.h"
#include "core/db/companion.h"
#include "core/encoder_args.h"
#include "core/main_loop.h"
#include "core/media_kind.h"
#include "core/media_probe.h"
#include "media_import_fixture.h"
#include "support/media_fixtures.h"
#include "tool_test_support.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

fs::path makeClip(const fs::path& folder, const std::string& name, const std::string& size,
                  const std::string& duration = "0.4") {
  const auto file = folder / name;
  testing::makeMedia(
      {"-f", "lavfi", "-i", "testsrc2=size=" + size + ":rate=5:duration=" + duration, "-f", "lavfi",
       "-i", "sine=frequency=440:duration=" + duration, "-c:v", "libx264", "-preset", "ultrafast",
       "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"},
      file);
  return file;
}

std::string cacheFile(const testing::MediaImportFixture& f, const MediaAsset& row,
                      const std::string& suffix) {
  return (f.dir / "project" / "cache" / (row.id + suffix)).string();
}

// The cache folder holds only finished files: no part or PCM files.
void expectNoWorkingFiles(const testing::MediaImportFixture& f) {
  for (const auto& entry : fs::directory_iterator(f.dir / "project" / "cache")) {
    const auto name = entry.path().filename().string();
    EXPECT_EQ(name.find(".part"), std::string::npos) << name;
    EXPECT_EQ(name.find(".pcm"), std::string::npos) << name;
    EXPECT_GT(fs::file_size(entry.path()), 0u) << name;
  }
}

TEST(MediaAnalysis, RealSources) {
  testing::TempDir media;
  const auto uhd = makeClip(media.path(), "uhd.mp4", "3840x2160");
  const auto hd = makeClip(media.path(), "hd.mp4", "1920x1080");
  const auto rotated = testing::makeRotatedCopy(uhd);
  const auto audio = (media / "voice.m4a").string();
  testing::runTestFfmpeg({"-f", "lavfi", "-i", "sine=duration=0.5", "-c:a", "aac", audio});
  const auto png = (media / "still.png").string();
  testing::runTestFfmpeg({"-f", "lavfi", "-i", "color=red:size=48x32", "-frames:v", "1", png});

  struct Case {
    std::string file;
    int64_t width, height;
    MediaKind kind;
    bool hasAudio;
    bool derived;  // thumbnail and filmstrip files
    std::optional<std::pair<int, int>> proxy;
  } cases[] = {
      {uhd.string(), 3840, 2160, MediaKind::video, true, true, std::pair(960, 540)},
      {hd.string(), 1920, 1080, MediaKind::video, true, true, std::nullopt},
      {rotated.string(), 2160, 3840, MediaKind::video, true, true, std::pair(540, 960)},
      {audio, 0, 0, MediaKind::audio, true, false, std::nullopt},
  };
  for (const auto& c : cases) {
    testing::MediaImportFixture f;
    const auto row = f.analyzeLinked(c.file);
    ASSERT_EQ(f.lastJob()->status, JobStatus::done) << c.file;
    EXPECT_EQ(f.lastJob()->progress, 1.0) << c.file;
    EXPECT_EQ(mediaKindOf(row), c.kind) << c.file;
    EXPECT_GT(row.durationMs, 300) << c.file;
    EXPECT_EQ(row.width.value_or(0), c.width) << c.file;
    EXPECT_EQ(row.height.value_or(0), c.height) << c.file;
    EXPECT_EQ(row.hasAudio, c.hasAudio) << c.file;
    EXPECT_EQ(row.audioCodec, "aac") << c.file;
    EXPECT_EQ(row.sizeBytes, static_cast<int64_t>(fs::file_size(c.file))) << c.file;
    EXPECT_EQ(row.thumbnailPath.has_value(), c.derived) << c.file;
    EXPECT_EQ(row.stripPath.has_value(), c.derived) << c.file;
    if (c.derived) {
      EXPECT_EQ(row.thumbnailPath, cacheFile(f, row, "_thumb.jpg"));
      EXPECT_EQ(row.stripPath, cacheFile(f, row, "_strip.jpg"));
      const auto strip = f.ffmpeg->probe(*row.stripPath);
      EXPECT_EQ(strip.height, 72) << c.file;
    }
    EXPECT_EQ(row.waveformPath, cacheFile(f, row, ".wave")) << c.file;
    EXPECT_EQ(row.proxyPath.has_value(), c.proxy.has_value()) << c.file;
    if (c.proxy && row.proxyPath) {
      const auto proxy = f.ffmpeg->probe(*row.proxyPath);
      EXPECT_EQ(std::pair(proxy.width.value_or(0), proxy.height.value_or(0)), *c.proxy) << c.file;
    }
    expectNoWorkingFiles(f);
  }

  testing::MediaImportFixture f;
  const auto image = f.analyzeLinked(png);
  EXPECT_TRUE(isImage(image));
  EXPECT_FALSE(image.hasAudio);
  EXPECT_EQ(image.thumbnailPath, png);
  EXPECT_EQ(image.sizeBytes, static_cast<int64_t>(fs::file_size(png)));
  EXPECT_EQ(image.width, 48);
  EXPECT_EQ(image.height, 32);
  EXPECT_EQ(image.durationMs, 0);
  ASSERT_EQ(f.lastJob()->status, JobStatus::done);
  EXPECT_EQ(f.lastJob()->statusText, std::nullopt) << "an image reports no progress";
}

TEST(MediaAnalysis, ProxyEncoders) {
  testing::TempDir media;
  // Just over the side that asks for a proxy.
  const auto uhd = makeClip(media.path(), "uhd.mp4", "1088x1088");
  testing::TempDir bin;
  // Leaves an empty output behind and fails, as an encoder that cannot open
  // does.
  const auto failingProxy = testing::script(
      bin, "ffmpeg",
      "case \"$*\" in *_proxy*) for last; do :; done; : > \"$last\"; exit 1;; esac\n"
      "exec /usr/bin/ffmpeg \"$@\"");

  struct Case {
    std::string name;
    std::map<Tool, std::string> tools;
    std::vector<VideoEncoder> encoders;
    std::vector<VideoEncoder> loaded;
    bool proxy;
    int loaderCalls;
  } cases[] = {
      {"the first listed encoder", {}, {VideoEncoder::x264, VideoEncoder::nvenc}, {}, true, 0},
      {"the loader's list while none is known", {}, {}, {VideoEncoder::x264}, true, 1},
      {"no working encoder", {}, {}, {}, false, 1},
      {"a failing encoder", {{Tool::ffmpeg, failingProxy}}, {VideoEncoder::x264}, {}, false, 0},
  };
  for (const auto& c : cases) {
    testing::MediaImportFixture f(testing::locatorWith(c.tools), c.encoders);
    f.loaderAnswer = c.loaded;
    const auto row = f.analyzeLinked(uhd);
    EXPECT_EQ(f.lastJob()->status, JobStatus::done) << c.name;
    EXPECT_EQ(row.proxyPath.has_value(), c.proxy) << c.name;
    EXPECT_EQ(fs::exists(cacheFile(f, row, "_proxy.mp4")), c.proxy) << c.name;
    EXPECT_TRUE(row.thumbnailPath && row.waveformPath) << c.name;
    EXPECT_EQ(f.loaderCalls, c.loaderCalls) << c.name;
    expectNoWorkingFiles(f);
  }
}

TEST(MediaAnalysis, ALongSourceTakesItsThumbnailAtTenSecondsAndFortyStripFrames) {
  testing::TempDir media;
  const auto longClip = media / "long.mp4";
  testing::runTestFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=32x32:rate=1:duration=120", "-c:v",
                          "libx264", "-preset", "ultrafast", longClip.string()});
  testing::TempDir bin;
  const auto log = bin / "ffmpeg.log";
  const auto recording = testing::script(
      bin, "ffmpeg", "echo \"$@\" >> \"" + log.string() + "\"\nexec /usr/bin/ffmpeg \"$@\"");
  testing::MediaImportFixture f(testing::locatorWith({{Tool::ffmpeg, recording}}));
  const auto row = f.analyzeLinked(longClip);
  EXPECT_EQ(row.durationMs, 120000);
  EXPECT_FALSE(row.hasAudio);
  EXPECT_FALSE(row.waveformPath);
  const auto runs = testing::readFile(log);
  EXPECT_THAT(runs, HasSubstr("-ss 10.000 -i " + longClip.string()));
  EXPECT_THAT(runs, HasSubstr("-skip_frame nokey -i " + longClip.string() +
                              " -vf fps=1/3.000,scale=-2:72,tile=40x1 -frames:v 1 -q:v 4"));
  EXPECT_EQ(thumbnailTimeMs(120000), 10000);
  EXPECT_EQ(thumbnailTimeMs(15005), 1501);
  EXPECT_EQ(thumbnailTimeMs(0), 0);
}

TEST(MediaAnalysis, AFailedProbeFailsTheJobAndLeavesTheRowUnprobed) {
  testing::TempDir media;
  const auto file = media / "text.mp4";
  testing::writeFile(file, "not a video");
  testing::MediaImportFixture f(
      testing::locatorWith({{Tool::ffprobe, testing::fixturePath("bin/ffprobe").string()}}));
  const auto row = f.analyzeLinked(file);
  EXPECT_EQ(f.lastJob()->status, JobStatus::failed);
  EXPECT_TRUE(f.lastJob()->error.has_value());
  EXPECT_EQ(row.durationMs, 0);
  EXPECT_FALSE(row.thumbnailPath);
}

TEST(MediaAnalysis, SourceSubtitlesAndAutomaticTranscription) {
  testing::TempDir media;
  const auto clip = testing::makeTestClip(media.path());
  const auto silent = media / "silent.mp4";
  testing::runTestFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x64:duration=0.3", "-c:v",
                          "libx264", silent.string()});
  const auto subtitles = media / "talk.en.vtt";
  testing::writeFile(subtitles, "WEBVTT\n\n00:00.000 --> 00:00.500\nHello there\n");

  // Linked with auto-transcription: the hook gets the sources with sound.
  testing::MediaImportFixture f;
  const auto rows =
      f.service->importLocalFiles(f.project, {clip.string(), silent.string()}, false, false, true);
  ASSERT_TRUE(testing::MediaImportFixture::finished(f.service->analyzeAsset(rows[1])));
  ASSERT_TRUE(runMainLoopUntil([&] { return !f.autoTranscribed.empty(); }, 30000));
  (void)f.importAndWait({}, false);
  ASSERT_EQ(f.autoTranscribed.size(), 1u);
  EXPECT_EQ(f.autoTranscribed[0].id, rows[0].id);
  EXPECT_GT(f.autoTranscribed[0].durationMs, 0) << "the row as read after the probe";

  // A subtitle file that came with the source becomes its transcript, and
  // then no automatic transcription is asked for.
  testing::MediaImportFixture g;
  auto row =
      g.projects->addAsset(clip.string(), "p1", "https://example.com/v", "link", "Talk").get();
  MediaAssetsCompanion values;
  values.set(&MediaAsset::subtitlePath, std::optional<std::string>(subtitles.string()));
  g.projects->updateAsset(row.id, values).get();
  row = g.row(row.id);
  ASSERT_TRUE(testing::MediaImportFixture::finished(g.service->analyzeAsset(row, true)));
  const auto stored = g.transcripts->transcriptRowForAsset(row.id).get();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->source, "sourceSubtitle");
  EXPECT_EQ(stored->language, "en");
  EXPECT_EQ(g.lastJob()->status, JobStatus::done);
  EXPECT_TRUE(g.autoTranscribed.empty());
}

TEST(MediaAnalysis, ArgumentsAndNames) {
  EXPECT_EQ(testing::joinedText(proxyArguments("/in.mov", VideoEncoder::x264, "/out.mp4")),
            "-i /in.mov -vf scale='if(gt(iw,ih),-2,540)':'if(gt(iw,ih),540,-2)' " +
                testing::joinedText(encoderArgs(VideoEncoder::x264, RenderQuality::draft)) +
                " -c:a aac -b:a 128k -ar 48000 -movflags +faststart /out.mp4");
  EXPECT_THAT(testing::joinedText(filmstripArguments("/in.mp4", 0, "/s.jpg")),
              HasSubstr("fps=1/0.000,"));
  struct Case {
    std::string path;
    std::optional<std::string> language;
  } cases[] = {
      {"/d/talk.en.vtt", "en"}, {"/d/talk.vtt", std::nullopt}, {"/d.x/a.b.pt-BR.srt", "pt-BR"}};
  for (const auto& c : cases) EXPECT_EQ(subtitleLanguageOf(c.path), c.language) << c.path;
}

}  // namespace
}  // namespace tandrel
