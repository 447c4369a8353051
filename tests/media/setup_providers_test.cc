/*
 * Checks how set-up readiness is derived from files on disk, the FFmpeg probe and the stored
 * encoder choice. The fixture builds a container whose locator, paths and database all point into
 * one temporary folder, and the tests read the status providers from it. The probe answers later
 * than the first read, so the tests pump with waitUntil before they look at encoders. A test that
 * needs a second container resets the first one, while both use the same folder and database file.
 * The plain SetupStatus test needs no container and checks the readiness rule on values built by
 * hand.
 */
#include "core/setup_providers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/settings_notifier.h"
#include "core/shell_providers.h"
#include "core/tool_probes.h"
#include "media/setup_status.h"
#include "render/render_providers.h"
#include "support/test_support.h"
#include "support/ui/widgets.h"
#include "transcribe/transcription_providers.h"
#include "transcribe/whisper_model_store.h"

namespace tandrel {
namespace {

// A container over a temporary data folder whose locator sees only the
// programs the test puts there, so the machine's own FFmpeg never counts.
class SetupStatusTest : public ::testing::Test {
 protected:
  SetupStatusTest() { testing::ensureGtk(); }
  // Creates a stub under tools and sets its execute bits, because the locator's check asks
  // isExecutableFile as well as looking at the folder. The stub has a shebang line and no
  // commands, which is enough for tests that ask whether a program exists.
  std::string program(const std::string& name) {
    auto path = dir_ / "tools" / name;
    testing::writeFile(path, "#!/bin/sh\n");
    ::chmod(path.c_str(), 0755);
    return path.string();
  }
  // Builds a new container in container_, destroying one that is still there. The returned
  // reference is therefore valid until the next start or reset. Overrides in more are kept, with
  // the three fixture overrides appended after them.
  Container& start(std::map<Tool, std::string> overrides, std::vector<ProviderOverride> more = {}) {
    ToolLocator locator;
    locator.overrides = std::move(overrides);
    locator.binDir = (dir_ / "bin").string();
    auto root = (dir_ / "tools").string();
    // The predicate captures the root as a string by value, since the locator is copied into the
    // container and outlives this call. A path outside tools is refused even when it is
    // executable, such as a system-wide ffmpeg.
    locator.isExecutable = [root](const std::string& path) {
      return path.starts_with(root) && isExecutableFile(path);
    };
    more.push_back(appPathsProvider.overrideWithValue(AppPaths(dir_.path(), dir_ / "work")));
    more.push_back(databaseProvider.overrideWithValue(AppDatabase::open(dir_ / "t.sqlite")));
    more.push_back(toolLocatorProvider.overrideWithValue(locator));
    container_.emplace(std::move(more));
    return *container_;
  }

  // Declared before container_ so that it is destroyed after it: the container holds a database
  // opened inside this folder.
  testing::TempDir dir_;
  std::optional<Container> container_;
};

// FFmpeg readiness needs both ffmpeg and ffprobe, so either one alone must still give false. The
// other two programs depend on a single file each.
TEST_F(SetupStatusTest, EachProgramIsReadyOnlyWhenFound) {
  struct Case {
    const char* name;
    std::vector<Tool> present;
    bool ffmpeg, whisper, ytDlp;
  } cases[] = {
      {"nothing", {}, false, false, false},
      {"ffmpeg without ffprobe", {Tool::ffmpeg}, false, false, false},
      {"ffprobe without ffmpeg", {Tool::ffprobe}, false, false, false},
      {"everything", {Tool::ffmpeg, Tool::ffprobe, Tool::whisper, Tool::ytDlp}, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<Tool, std::string> overrides;
    // Each tool gets an override path whether or not a file exists there. The cases then differ
    // just in which of those files program() creates.
    for (Tool tool : kAllTools) overrides[tool] = (dir_ / "tools" / toolFileName(tool)).string();
    for (Tool tool : c.present) program(std::string(toolFileName(tool)));
    auto status = start(overrides).read(setupStatusProvider);
    EXPECT_EQ(status.ffmpegReady, c.ffmpeg);
    EXPECT_EQ(status.whisperReady, c.whisper);
    EXPECT_EQ(status.ytDlpReady, c.ytDlp);
    // The container goes before the folder is emptied, and the next case then starts with no
    // programs left over from this one.
    container_.reset();
    std::filesystem::remove_all(dir_ / "tools");
  }
}

TEST_F(SetupStatusTest, ModelReadinessFollowsTheInstalledModelFiles) {
  // Only a file larger than 1 MiB in a models folder counts; any installed
  // model stands in for the chosen one.
  std::filesystem::create_directories(dir_ / "models");
  // These 19 bytes are far below the 1 MiB limit, so the file must be taken for a partial download
  // although its name is right.
  testing::writeFile(dir_ / "models" / "ggml-base.bin", "an interrupted copy");
  auto& container = start({});
  EXPECT_FALSE(container.read(setupStatusProvider).modelReady) << "base is chosen by default";
  auto file = dir_ / "models" / "ggml-small.bin";
  testing::writeFile(file, "");
  // Growing the empty file sets its size to one byte over the limit without writing a megabyte of
  // data. The limit itself would not do, as a file must be larger than it.
  std::filesystem::resize_file(file, WhisperModelStore::kIncompleteModelBytes + 1);
  // The status was already read before this file existed, so the store has to be refreshed for the
  // new file to be noticed. The result may arrive later, hence the wait.
  container.refresh(whisperModelStoreProvider);
  ASSERT_TRUE(testing::waitUntil([&] { return container.read(setupStatusProvider).modelReady; }));
}

TEST_F(SetupStatusTest, EncodersFollowTheFfmpegProbeState) {
  FfmpegInfo info;
  info.hardwareEncoders = {VideoEncoder::nvenc, VideoEncoder::x264};
  auto& container = start({}, {ffmpegInfoProvider.overrideWithValue(info)});
  // Even an overridden probe value passes through the loading state first, so this read has to
  // come before the main loop is pumped.
  EXPECT_TRUE(container.read(setupStatusProvider).encoders.isLoading());
  ASSERT_TRUE(
      testing::waitUntil([&] { return container.read(setupStatusProvider).encoders.hasValue(); }));
  EXPECT_EQ(container.read(setupStatusProvider).encoders.value(),
            (std::vector<VideoEncoder>{VideoEncoder::nvenc, VideoEncoder::x264}));

  // The second container has no probe override and no ffmpeg under tools, so the real probe runs
  // and must end in an error, not in an empty list.
  container_.reset();
  auto& failing = start({});
  ASSERT_TRUE(
      testing::waitUntil([&] { return failing.read(setupStatusProvider).encoders.hasError(); }));
}

TEST(SetupStatus, IsReadyOnlyWithEveryProgramAModelAndAnEncoder) {
  using Encoders = AsyncValue<std::vector<VideoEncoder>>;
  SetupStatus ready{true, true, true, true, Encoders::data({VideoEncoder::x264})};
  EXPECT_TRUE(ready.isReady());
  // Each case departs from the ready value above in one field. A refreshing probe counts as not
  // ready even though it was made from a list with x264 in it, so old results do not let the user
  // continue.
  struct Case {
    const char* name;
    SetupStatus status;
  } cases[] = {
      {"probe running", {true, true, true, true, Encoders::loading()}},
      {"probe found nothing", {true, true, true, true, Encoders::data({})}},
      {"probe failed",
       {true, true, true, true,
        Encoders::failure(std::make_exception_ptr(std::runtime_error("x")))}},
      {"probe running again",
       {true, true, true, true, Encoders::data({VideoEncoder::x264}).refreshing()}},
      {"no model", {true, true, true, false, Encoders::data({VideoEncoder::x264})}},
      {"no yt-dlp", {true, true, false, true, Encoders::data({VideoEncoder::x264})}},
      {"no whisper", {true, false, true, true, Encoders::data({VideoEncoder::x264})}},
      {"no ffmpeg", {false, true, true, true, Encoders::data({VideoEncoder::x264})}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.status.isReady());
  }
}

TEST_F(SetupStatusTest, VideoEncodersPutTheChosenOneFirst) {
  using E = VideoEncoder;
  FfmpegInfo info;
  info.hardwareEncoders = {E::nvenc, E::openh264};
  auto& container = start({}, {ffmpegInfoProvider.overrideWithValue(info)});
  // This reference belongs to the current container and must not be used after the reset below,
  // which is why the second container fetches its own settings.
  auto& settings = container.notifier(settingsProvider)->settings();
  const auto encoders = [&] { return container.read(videoEncodersProvider); };
  EXPECT_TRUE(encoders().empty()) << "nothing while the probe runs";
  ASSERT_TRUE(testing::waitUntil([&] { return encoders().size() == 2; }));
  EXPECT_EQ(encoders(), (std::vector{E::nvenc, E::openh264}));
  // The probe did not report this encoder, yet the choice is still put in front, so the list grows
  // from two entries to three.
  settings.setValue("video_encoder", "h264_qsv");
  ASSERT_TRUE(testing::waitUntil([&] { return encoders().size() == 3; }));
  EXPECT_EQ(encoders(), (std::vector{E::qsv, E::nvenc, E::openh264}));
  // This choice is already in the probe's list, so it is moved to the front and not repeated. With
  // qsv no longer chosen the list shrinks from three entries back to two.
  settings.setValue("video_encoder", "libopenh264");
  ASSERT_TRUE(testing::waitUntil([&] { return encoders().front() == E::openh264; }));
  EXPECT_EQ(encoders(), (std::vector{E::openh264, E::nvenc}));

  container_.reset();
  auto& failing = start({});
  failing.notifier(settingsProvider)->settings().setValue("video_encoder", "h264_qsv");
  ASSERT_TRUE(
      testing::waitUntil([&] { return failing.read(setupStatusProvider).encoders.hasError(); }));
  // With no probe result to add, the list holds the chosen encoder alone, so a failed probe does
  // not leave it empty.
  EXPECT_TRUE(testing::waitUntil(
      [&] { return failing.read(videoEncodersProvider) == std::vector{E::qsv}; }));
}

}  // namespace
}  // namespace tandrel
