/*
 * Tests the setup actions that let the user choose tool programs and folders. An action asks the
 * file chooser over the method channel, and the answer ends up in the settings; the tests read it
 * back both as raw stored values and as parsed settings. Writes finish later, so settle() comes
 * before such reads, whereas the state of the FFmpeg probe is checked right after the call, when a
 * restart would still be visible.
 */
#include "media/setup_actions.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/method_channel.h"
#include "core/settings_notifier.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "core/tool_probes.h"
#include "support/test_support.h"
#include "support/ui/widgets.h"

namespace tandrel {
namespace {

using nlohmann::json;

// A container over a temporary data folder, a settled FFmpeg probe and a
// file chooser that answers what the test sets and records what it was asked.
class SetupActions : public ::testing::Test {
 protected:
  SetupActions() {
    testing::ensureGtk();
    FfmpegInfo info;
    info.hardwareEncoders = {VideoEncoder::x264};
    container_.emplace(std::vector<ProviderOverride>{
        appPathsProvider.overrideWithValue(AppPaths(dir_.path(), dir_ / "work")),
        databaseProvider.overrideWithValue(AppDatabase::open(dir_ / "t.sqlite")),
        ffmpegInfoProvider.overrideWithValue(info),
    });
    MethodChannel(messenger_, channels::kFileChooser, ChannelSide::platform)
        .setMethodCallHandler([this](const std::string& method, const json& args) -> json {
          // The question is recorded before the answer is given, and answer_ is read at the time
          // of the call, so a test can change it between two actions.
          asked_.push_back({method, args});
          return answer_;
        });
    auto watching = container_->listen(ffmpegInfoProvider, [] {});
    // Tests start from a finished probe; otherwise a probe still loading from the start could pass
    // for one restarted by an action.
    EXPECT_TRUE(testing::waitUntil([&] { return probe().hasValue(); }));
  }

  SettingsNotifier& settings() { return container_->notifier(settingsProvider)->settings(); }
  AsyncValue<FfmpegInfo> probe() { return container_->read(ffmpegInfoProvider); }
  // Waits until every write asked for so far is done.
  void settle() {
    // Relies on writes finishing in the order they were asked for: once this extra one reports
    // back, those before it are done.
    std::optional<bool> done;
    settings().setValue("settle", "1", [&](Result<void>) { done = true; });
    ASSERT_TRUE(testing::waitUntil([&] { return done.has_value(); }));
  }

  // Declared first and so destroyed last: the container, declared last, goes before the folder
  // that holds its database.
  testing::TempDir dir_;
  Messenger messenger_;
  // Null is the answer of a chooser that the user cancelled.
  json answer_ = nullptr;
  std::vector<std::pair<std::string, json>> asked_;
  std::optional<Container> container_;
};

TEST_F(SetupActions, AChosenFfmpegTakesTheFfprobeBesideIt) {
  struct Case {
    const char* name;
    bool ffprobeBeside;
    std::map<Tool, std::string> overrides;
  } cases[] = {
      {"with ffprobe", true, {{Tool::ffmpeg, "x/ffmpeg"}, {Tool::ffprobe, "x/ffprobe"}}},
      {"without ffprobe", false, {{Tool::ffmpeg, "x/ffmpeg"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both the folder and the stored overrides are cleared, because the ffprobe of the first case
    // would otherwise turn up in the second.
    std::filesystem::remove_all(dir_ / "x");
    settings().setValue("binary_overrides", std::nullopt);
    settle();
    testing::writeFile(dir_ / "x" / "ffmpeg", "");
    if (c.ffprobeBeside) testing::writeFile(dir_ / "x" / "ffprobe", "");
    answer_ = {{"path", (dir_ / "x" / "ffmpeg").string()}, {"name", "ffmpeg"}};
    chooseToolBinary(*container_, messenger_, Tool::ffmpeg);
    EXPECT_TRUE(probe().isLoading() || probe().isRefreshing()) << "the probe runs again";
    settle();
    std::map<Tool, std::string> expected;
    for (const auto& [tool, path] : c.overrides) expected[tool] = (dir_ / path).string();
    EXPECT_EQ(container_->read(settingsProvider).binaryOverrides, expected);
    ASSERT_TRUE(testing::waitUntil([&] { return probe().hasValue(); }));
  }
}

TEST_F(SetupActions, WhisperChoiceKeepsTheProbeAndCancelStoresNothing) {
  answer_ = {{"path", "/opt/w/whisper-cli"}, {"name", "whisper-cli"}};
  chooseToolBinary(*container_, messenger_, Tool::whisper);
  // Checked before settle(), as a restarted probe might have finished again by then.
  EXPECT_TRUE(probe().hasValue());
  EXPECT_FALSE(probe().isRefreshing());
  settle();
  EXPECT_EQ(container_->read(settingsProvider).binaryOverrides,
            (std::map<Tool, std::string>{{Tool::whisper, "/opt/w/whisper-cli"}}));

  answer_ = nullptr;
  for (Tool tool : {Tool::ffmpeg, Tool::whisper}) chooseToolBinary(*container_, messenger_, tool);
  EXPECT_TRUE(probe().hasValue()) << "a cancelled ffmpeg choice keeps the probe";
  EXPECT_FALSE(probe().isRefreshing());
  changeWorkFolder(*container_, messenger_);
  changeExportFolder(*container_, messenger_);
  settle();
  // Still the value from the first choice, so a cancel neither clears nor replaces what was
  // stored.
  EXPECT_EQ(settings().rawValue("binary_overrides"), "whisper=/opt/w/whisper-cli");
  // No value at all means the key was never written; a reset folder, by contrast, is stored as an
  // empty text.
  EXPECT_EQ(settings().rawValue("work_dir"), std::nullopt);
  EXPECT_EQ(settings().rawValue("export_dir"), std::nullopt);
}

TEST_F(SetupActions, FolderChoosersStartWhereTheSettingsSay) {
  const auto work = (dir_ / "work").string();
  answer_ = "/media/exports";
  changeExportFolder(*container_, messenger_);
  settle();
  EXPECT_EQ(container_->read(settingsProvider).exportDir, "/media/exports");
  changeExportFolder(*container_, messenger_);

  resetExportFolder(*container_);
  settle();
  // The reset writes an empty text instead of removing the key, and the parsed settings read that
  // as no folder.
  EXPECT_EQ(settings().rawValue("export_dir"), "");
  EXPECT_EQ(container_->read(settingsProvider).exportDir, std::nullopt);
  changeExportFolder(*container_, messenger_);

  answer_ = "/media/projects";
  changeWorkFolder(*container_, messenger_);
  settle();
  EXPECT_EQ(container_->read(settingsProvider).workDir, "/media/projects");
  changeWorkFolder(*container_, messenger_);

  std::vector<json> starts;
  for (const auto& [method, args] : asked_) {
    EXPECT_EQ(method, "getDirectoryPath");
    starts.push_back(args.at("initialDirectory"));
  }
  // One start for each of the five chooser calls: export without a setting begins in the work
  // folder, then in the chosen export folder, and after the reset in the work folder again. The
  // work chooser begins in the default work folder and then in the chosen one.
  EXPECT_EQ(starts, (std::vector<json>{work, "/media/exports", work, work, "/media/projects"}));
}

}  // namespace
}  // namespace tandrel
