/*
 * Runs the analysis job on media made by FFmpeg and checks the row it fills and the files it
 * leaves in the project's cache folder. Most tests link a source through the fixture and then look
 * at the returned row and at the last job. Scripts written here stand in for ffmpeg or ffprobe to
 * record arguments, fail one step or alter the probe's output, and hand the real work to the
 * installed programs. A failed probe fails the job, whereas a failed strip or proxy only leaves
 * its path empty. The last tests cover subtitles, the request for transcription and the argument
 * lists.
 */
#include "media/media_analysis.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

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

// Picture and tone together give the job something for the thumbnail, strip and waveform alike. At
// 5 frames a second the default 0.4 seconds is two frames, which keeps even the large sizes quick
// to encode.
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
  // Derived files are named by the row's id plus a suffix. The result is a string because the row
  // stores its paths as strings.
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

// One source with the row and files expected from it. The factory is called inside the test, so
// nothing is encoded while the list of parameters is built.
struct RealSource {
  const char* name;
  // Makes the source in the folder and returns its path.
  std::function<fs::path(const fs::path&)> make;
  // The size as shown, after any rotation; 0 stands for a row without a size, as for audio.
  int64_t width, height;
  MediaKind kind;
  bool derived;  // thumbnail and filmstrip files
  // The proxy's size, or empty when none is made. The shorter side decides: 1920x1080 gets no
  // proxy although its longer side exceeds that of the 1088x1088 clip below, which does. The proxy
  // brings the shorter side to 540, so 2560x1440 becomes 2560 * 540 / 1440 = 960 wide.
  std::optional<std::pair<int, int>> proxy;
};

// GoogleTest finds this by its name and argument type; without it a failure would print the
// parameter as raw bytes.
void PrintTo(const RealSource& c, std::ostream* out) { *out << c.name; }

std::vector<RealSource> realSources() {
  return {
      {"OverTheProxySide",
       [](const fs::path& dir) { return makeClip(dir, "large.mp4", "2560x1440"); }, 2560, 1440,
       MediaKind::video, true, std::pair(960, 540)},
      {"Hd", [](const fs::path& dir) { return makeClip(dir, "hd.mp4", "1920x1080"); }, 1920, 1080,
       MediaKind::video, true, std::nullopt},
      {"RotatedOverTheProxySide",
       [](const fs::path& dir) {
         // The frames stay stored as 2560x1440 and only the rotation differs, so the row and the
         // proxy must both follow the turned picture.
         return testing::makeRotatedCopy(makeClip(dir, "large.mp4", "2560x1440"));
       },
       1440, 2560, MediaKind::video, true, std::pair(540, 960)},
      {"Audio",
       [](const fs::path& dir) {
         const auto audio = dir / "voice.m4a";
         testing::runTestFfmpeg(
             {"-f", "lavfi", "-i", "sine=duration=0.5", "-c:a", "aac", audio.string()});
         return audio;
       },
       0, 0, MediaKind::audio, false, std::nullopt},
  };
}

class RealSourceAnalysis : public ::testing::TestWithParam<RealSource> {};

TEST_P(RealSourceAnalysis, FillsTheRowAndMakesTheDerivedFiles) {
  const RealSource& c = GetParam();
  testing::TempDir media;
  const auto file = c.make(media.path()).string();
  testing::MediaImportFixture f;
  const auto row = f.analyzeLinked(file);
  ASSERT_EQ(f.lastJob()->status, JobStatus::done);
  EXPECT_EQ(f.lastJob()->progress, 1.0);
  EXPECT_EQ(mediaKindOf(row), c.kind);
  // A lower bound, because the sources last 0.4 or 0.5 seconds and encoding can shift the exact
  // length a little.
  EXPECT_GT(row.durationMs, 300);
  EXPECT_EQ(row.width.value_or(0), c.width);
  EXPECT_EQ(row.height.value_or(0), c.height);
  EXPECT_TRUE(row.hasAudio);
  EXPECT_EQ(row.audioCodec, "aac");
  EXPECT_EQ(row.sizeBytes, static_cast<int64_t>(fs::file_size(file)));
  EXPECT_EQ(row.thumbnailPath.has_value(), c.derived);
  EXPECT_EQ(row.stripPath.has_value(), c.derived);
  if (c.derived) {
    EXPECT_EQ(row.thumbnailPath, cacheFile(f, row, "_thumb.jpg"));
    EXPECT_EQ(row.stripPath, cacheFile(f, row, "_strip.jpg"));
    const auto strip = f.ffmpeg->probe(*row.stripPath);
    EXPECT_EQ(strip.height, 72);
  }
  EXPECT_EQ(row.waveformPath, cacheFile(f, row, ".wave"));
  EXPECT_EQ(row.proxyPath.has_value(), c.proxy.has_value());
  // The expectation above does not stop the test, so the path is checked again before it is read.
  if (c.proxy && row.proxyPath) {
    const auto proxy = f.ffmpeg->probe(*row.proxyPath);
    EXPECT_EQ(std::pair(proxy.width.value_or(0), proxy.height.value_or(0)), *c.proxy);
  }
  expectNoWorkingFiles(f);
}

INSTANTIATE_TEST_SUITE_P(MediaAnalysis, RealSourceAnalysis, ::testing::ValuesIn(realSources()),
                         [](const ::testing::TestParamInfo<RealSource>& info) {
                           // The name becomes part of the test's name, where GoogleTest allows
                           // letters, digits and underscores only, so the names hold no spaces.
                           return std::string(info.param.name);
                         });

// A still picture needs no file in the cache: the thumbnail path is the source's own path. Its
// length stays 0, although the probe does fill in the size.
TEST(MediaAnalysis, AnImageIsItsOwnThumbnail) {
  testing::TempDir media;
  const auto png = (media / "still.png").string();
  testing::runTestFfmpeg({"-f", "lavfi", "-i", "color=red:size=48x32", "-frames:v", "1", png});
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

// One state of the encoder list and what becomes of the proxy. The first list is what is known
// when the job starts, the second is what the loader answers. The loader is asked only while the
// first is empty, so the expected calls are 0 or 1.
struct ProxyCase {
  const char* name;
  bool failingFfmpeg;
  std::vector<VideoEncoder> encoders;
  std::vector<VideoEncoder> loaded;
  bool proxy;
  int loaderCalls;
};

void PrintTo(const ProxyCase& c, std::ostream* out) { *out << c.name; }

class ProxyEncoders : public ::testing::TestWithParam<ProxyCase> {};

TEST_P(ProxyEncoders, PickTheEncoderOrLeaveTheProxyOut) {
  const ProxyCase& c = GetParam();
  testing::TempDir media;
  // Just over the side that asks for a proxy.
  const auto uhd = makeClip(media.path(), "uhd.mp4", "1088x1088");
  testing::TempDir bin;
  std::map<Tool, std::string> tools;
  // The script recognises the proxy run by "_proxy" in its arguments. Its loop leaves the last
  // argument, the output path, in the variable; every other run goes to the real ffmpeg, so only
  // this step fails.
  if (c.failingFfmpeg) {
    // Leaves an empty output behind and fails, as an encoder that cannot open
    // does.
    tools[Tool::ffmpeg] = testing::script(
        bin, "ffmpeg",
        "case \"$*\" in *_proxy*) for last; do :; done; : > \"$last\"; exit 1;; esac\n"
        "exec /usr/bin/ffmpeg \"$@\"");
  }
  testing::MediaImportFixture f(testing::locatorWith(tools), c.encoders);
  // The answer has to be set before the analysis starts, since the job asks for it while running.
  f.loaderAnswer = c.loaded;
  const auto row = f.analyzeLinked(uhd);
  EXPECT_EQ(f.lastJob()->status, JobStatus::done);
  EXPECT_EQ(row.proxyPath.has_value(), c.proxy);
  // Checked apart from the row, because the failing encoder leaves an empty file that must be gone
  // from the cache too.
  EXPECT_EQ(fs::exists(cacheFile(f, row, "_proxy.mp4")), c.proxy);
  // The other files do not depend on the proxy and are made in every case.
  EXPECT_TRUE(row.thumbnailPath && row.waveformPath);
  EXPECT_EQ(f.loaderCalls, c.loaderCalls);
  expectNoWorkingFiles(f);
}

INSTANTIATE_TEST_SUITE_P(
    MediaAnalysis, ProxyEncoders,
    ::testing::Values(
        ProxyCase{
            "TheFirstListedEncoder", false, {VideoEncoder::x264, VideoEncoder::nvenc}, {}, true, 0},
        ProxyCase{"TheLoadersListWhileNoneIsKnown", false, {}, {VideoEncoder::x264}, true, 1},
        ProxyCase{"NoWorkingEncoder", false, {}, {}, false, 1},
        ProxyCase{"AFailingEncoder", true, {VideoEncoder::x264}, {}, false, 0}),
    [](const ::testing::TestParamInfo<ProxyCase>& info) { return std::string(info.param.name); });

TEST(MediaAnalysis, ALongSourceTakesItsThumbnailAtTenSecondsAndFortyStripFrames) {
  testing::TempDir media;
  const auto longClip = media / "long.mp4";
  testing::runTestFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=32x32:rate=1:duration=120", "-c:v",
                          "libx264", "-preset", "ultrafast", longClip.string()});
  testing::TempDir bin;
  const auto log = bin / "ffmpeg.log";
  // The script appends, as one analysis starts ffmpeg several times and all the command lines are
  // needed below.
  const auto recording = testing::script(
      bin, "ffmpeg", "echo \"$@\" >> \"" + log.string() + "\"\nexec /usr/bin/ffmpeg \"$@\"");
  testing::MediaImportFixture f(testing::locatorWith({{Tool::ffmpeg, recording}}));
  const auto row = f.analyzeLinked(longClip);
  EXPECT_EQ(row.durationMs, 120000);
  EXPECT_FALSE(row.hasAudio);
  EXPECT_FALSE(row.waveformPath);
  const auto runs = testing::readFile(log);
  EXPECT_THAT(runs, HasSubstr("-ss 10.000 -i " + longClip.string()));
  // 120 seconds over 40 tiles is one frame every 3.000 seconds. The option that skips all but key
  // frames stands before -i because it applies to reading the input.
  EXPECT_THAT(runs, HasSubstr("-skip_frame nokey -i " + longClip.string() +
                              " -vf fps=1/3.000,scale=-2:72,tile=40x1 -frames:v 1 -q:v 4"));
  // A tenth of the length, at most ten seconds: 120000 would give 12000 and is capped at 10000,
  // while 15005 gives 1500.5 and rounds up to 1501.
  EXPECT_EQ(thumbnailTimeMs(120000), 10000);
  EXPECT_EQ(thumbnailTimeMs(15005), 1501);
  EXPECT_EQ(thumbnailTimeMs(0), 0);
}

TEST(MediaAnalysis, AStepThatWritesNothingFailsAloneAndTheJobGoesOn) {
  // Eight seconds with one key frame: the strip (key frames only) gets a
  // single frame and FFmpeg ends well without writing a picture.
  testing::TempDir media;
  const auto clip = media / "one key frame.mp4";
  // 8 seconds at 25 frames are 200 frames, fewer than the key interval of 1000, and scenecut=0
  // keeps the encoder from adding key frames of its own. Only the first frame is a key frame.
  testing::runTestFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x64:rate=25:duration=8", "-f",
                          "lavfi", "-i", "sine=frequency=440:duration=8", "-c:v", "libx264",
                          "-preset", "ultrafast", "-x264-params", "keyint=1000:scenecut=0", "-c:a",
                          "aac", "-shortest", clip.string()});
  testing::TempDir bin;
  // Runs the real ffprobe and rewrites its answer with sed, so everything but the edited values is
  // true of the clip.
  const auto probeSaying = [&](const std::string& name, const std::string& edit) {
    return testing::script(bin, name, "/usr/bin/ffprobe \"$@\" | sed -e '" + edit + "'");
  };
  const struct {
    const char* name;
    std::string ffprobe;
  } cases[] = {
      {"as it is", "/usr/bin/ffprobe"},
      {"probe claiming ten hours",
       probeSaying("ffprobe-long", R"(s/"duration": "[0-9.]*"/"duration": "36000.000000"/)")},
      {"probe claiming a 0x0 picture",
       probeSaying("ffprobe-empty",
                   R"(s/"width": [0-9]*/"width": 0/;s/"height": [0-9]*/"height": 0/)")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::MediaImportFixture f(testing::locatorWith({{Tool::ffprobe, c.ffprobe}}));
    const auto row = f.analyzeLinked(clip);
    EXPECT_EQ(f.lastJob()->status, JobStatus::done) << f.lastJob()->error.value_or("");
    // The strip's path stays empty and the job still ends as done; the waveform shows that the
    // other steps were carried out.
    EXPECT_FALSE(row.stripPath);
    ASSERT_TRUE(row.waveformPath);
    EXPECT_TRUE(fs::exists(*row.waveformPath));
    expectNoWorkingFiles(f);
  }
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
  // The row keeps its length of 0, and no thumbnail is tried on a file that could not be probed.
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
  // The silent clip is analysed to its end first, so a request for it would have had its chance to
  // show up in the count below.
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
  // The companion carries only the field that is set, so the update leaves the row's other columns
  // alone.
  values.set(&MediaAsset::subtitlePath, std::optional<std::string>(subtitles.string()));
  g.projects->updateAsset(row.id, values).get();
  // Read again because the row in hand is a copy from before the update and has no subtitle path.
  row = g.row(row.id);
  ASSERT_TRUE(testing::MediaImportFixture::finished(g.service->analyzeAsset(row, true)));
  const auto stored = g.transcripts->transcriptRowForAsset(row.id).get();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->source, "sourceSubtitle");
  // The language comes from the file name, talk.en.vtt, as the subtitle text does not state one.
  EXPECT_EQ(stored->language, "en");
  EXPECT_EQ(g.lastJob()->status, JobStatus::done);
  EXPECT_TRUE(g.autoTranscribed.empty());
}

TEST(MediaAnalysis, ArgumentsAndNames) {
  // The scale expression fixes the shorter side at 540, and -2 lets FFmpeg work out the other as
  // an even number. A square picture takes the second branch and becomes 540x540.
  EXPECT_EQ(testing::joinedText(proxyArguments("/in.mov", VideoEncoder::x264, "/out.mp4")),
            "-i /in.mov -vf scale='if(gt(iw,ih),-2,540)':'if(gt(iw,ih),540,-2)' " +
                testing::joinedText(encoderArgs(VideoEncoder::x264, RenderQuality::draft)) +
                " -c:a aac -b:a 128k -ar 48000 -movflags +faststart /out.mp4");
  // A length of 0 goes into the filter as it stands.
  EXPECT_THAT(testing::joinedText(filmstripArguments("/in.mp4", 0, "/s.jpg")),
              HasSubstr("fps=1/0.000,"));
  struct Case {
    std::string path;
    std::optional<std::string> language;
  } cases[] = {
      {"/d/talk.en.vtt", "en"}, {"/d/talk.vtt", std::nullopt}, {"/d.x/a.b.pt-BR.srt", "pt-BR"}};
  // The language is the part between the last two dots of the file name. The dot in the folder
  // "d.x" does not count, and "talk.vtt" has one dot only and so no language.
  for (const auto& c : cases) EXPECT_EQ(subtitleLanguageOf(c.path), c.language) << c.path;
}

}  // namespace
}  // namespace tandrel
