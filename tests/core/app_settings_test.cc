/*
 * Checks how stored key and value text becomes AppSettings, and how SettingsNotifier keeps memory
 * and the settings table in step. Parsing tests go through settingsOf and need no database.
 * Notifier tests start from a given map, change a value and wait for the completion callback
 * before looking at state, because the write finishes asynchronously. State and listeners change
 * only when the write succeeds.
 */
#include "core/app_settings.h"

#include <gtest/gtest.h>

#include "core/settings_notifier.h"
#include "core/settings_repository.h"
#include "db_test_support.h"

namespace tandrel {
namespace {

const std::string kWorkDir = "/home/me/Videos/Quorvel";

// The work folder has no fixed default, so it is handed in and used when the map has no work_dir
// key.
AppSettings settingsOf(std::map<std::string, std::string> values) {
  return AppSettings::fromMap(values, kWorkDir);
}

TEST(AppSettings, EmptyTableGivesTheDefaults) {
  const AppSettings s = settingsOf({});
  AppSettings expected;
  expected.workDir = kWorkDir;
  EXPECT_EQ(s, expected);
  // The comparison above takes its expected values from the same default members, so it cannot
  // notice a changed default. The literals from here on can.
  EXPECT_EQ(s.renderPriority, ProcessPriority::low);
  EXPECT_TRUE(s.closeToTray && s.editorMainMagnet && s.aiEnabled && s.copyImports);
  EXPECT_FALSE(s.launchAtLogin || s.setupDone || s.crashReports || s.geminiUsePro);
  EXPECT_EQ(s.aiModels.videoModel, "veo-3.0-fast-generate-001");
  EXPECT_EQ(s.exportNamePattern, "{reel}_{date}");
  EXPECT_EQ(s.locale, "id");
  EXPECT_EQ(s.whisperLanguage, "auto");
}

// A stored value that is not recognised never fails the load: it gives the default, or an empty
// optional where the setting has none. Each case stores one key, so the other settings stay at
// their defaults.
TEST(AppSettings, ParseRules) {
  struct Case {
    std::string key;
    std::string stored;
    std::function<bool(const AppSettings&)> holds;
  };
  // Text is matched exactly, including case: "False" leaves close_to_tray on, while "false" turns
  // it off. Currency is the exception, as " usd " is accepted. The encoder is stored as
  // h264_nvenc, so the short name nvenc is unknown. Javanese arrives as jv, but Whisper's code for
  // it is jw. Empty text means unset for export_dir, yet work_dir and gemini_model_text keep the
  // empty string.
  const std::vector<Case> cases = {
      {"close_to_tray", "False", [](auto& s) { return s.closeToTray; }},
      {"close_to_tray", "false", [](auto& s) { return !s.closeToTray; }},
      {"launch_at_login", "TRUE", [](auto& s) { return !s.launchAtLogin; }},
      {"launch_at_login", "true", [](auto& s) { return s.launchAtLogin; }},
      {"editor_skimming", "1", [](auto& s) { return !s.editorSkimming; }},
      {"render_priority", "Normal",
       [](auto& s) { return s.renderPriority == ProcessPriority::low; }},
      {"render_priority", "normal",
       [](auto& s) { return s.renderPriority == ProcessPriority::normal; }},
      {"render_quality", "high", [](auto& s) { return s.renderQuality == RenderQuality::high; }},
      {"render_quality", "ultra",
       [](auto& s) { return s.renderQuality == RenderQuality::standard; }},
      {"video_encoder", "h264_nvenc",
       [](auto& s) { return s.videoEncoder == VideoEncoder::nvenc; }},
      {"video_encoder", "nvenc", [](auto& s) { return !s.videoEncoder; }},
      {"whisper_model", "medium", [](auto& s) { return s.whisperModel == WhisperModel::medium; }},
      {"whisper_model", "large", [](auto& s) { return s.whisperModel == WhisperModel::base; }},
      {"whisper_language", "jv", [](auto& s) { return s.whisperLanguage == "jw"; }},
      {"whisper_language", "de", [](auto& s) { return s.whisperLanguage == "de"; }},
      {"whisper_language", "xx", [](auto& s) { return s.whisperLanguage == "auto"; }},
      {"whisper_language", "", [](auto& s) { return s.whisperLanguage == "auto"; }},
      {"segment_engine", "modnet",
       [](auto& s) { return s.segmentEngine == SegmentEngine::modnet; }},
      {"segment_engine", "Vision", [](auto& s) { return s.segmentEngine == SegmentEngine::auto_; }},
      {"locale", "pt", [](auto& s) { return s.locale == "pt"; }},
      {"locale", "de", [](auto& s) { return s.locale == "id"; }},
      {"currency", " usd ", [](auto& s) { return s.currency == AppCurrency::usd; }},
      {"currency", "EUR", [](auto& s) { return !s.currency; }},
      {"export_dir", "", [](auto& s) { return !s.exportDir; }},
      {"export_dir", "/out", [](auto& s) { return s.exportDir == "/out"; }},
      {"work_dir", "", [](auto& s) { return s.workDir.empty(); }},
      {"gemini_model_text", "", [](auto& s) { return s.aiModels.textModel.empty(); }},
      {"ytdlp_cookies_browser", "firefox",
       [](auto& s) { return s.ytdlpCookiesBrowser == "firefox"; }},
      {"export_presets", "[]", [](auto& s) { return s.exportPresets == "[]"; }},
      {"binary_overrides", "ffmpeg=/opt/ff\nnope=/x\n=/y\nwhisper\nFFprobe=/z",
       [](auto& s) {
         // One of five lines survives: nope is not a tool, the third line has no name, whisper has
         // no equals sign, and FFprobe differs in case.
         return s.binaryOverrides == std::map<Tool, std::string>{{Tool::ffmpeg, "/opt/ff"}};
       }},
      {"binary_overrides", "ffmpeg=/a\nytDlp=\nffmpeg=/b",
       [](auto& s) {
         // The last line for a tool wins, and an empty path is kept when reading. The writer is
         // what drops empty paths.
         return s.binaryOverrides ==
                std::map<Tool, std::string>{{Tool::ffmpeg, "/b"}, {Tool::ytDlp, ""}};
       }},
  };
  for (const auto& c : cases) {
    // All cases share one expectation, so the trace is what names the failing key and value.
    SCOPED_TRACE(c.key + " = \"" + c.stored + "\"");
    EXPECT_TRUE(c.holds(settingsOf({{c.key, c.stored}})));
  }
}

TEST(AppSettings, OverridesWriterDropsEmptyPathsAndDeletesWhenNoneRemain) {
  EXPECT_EQ(encodeBinaryOverrides({{Tool::ffmpeg, "/a"}, {Tool::ytDlp, ""}, {Tool::segment, "/s"}}),
            "ffmpeg=/a\nsegment=/s");
  // No value at all, rather than empty text, is what lets the caller delete the row.
  EXPECT_EQ(encodeBinaryOverrides({{Tool::whisper, ""}}), std::nullopt);
  const auto text = encodeBinaryOverrides({{Tool::facetrack, "/f"}, {Tool::ffprobe, "/p"}});
  EXPECT_EQ(parseBinaryOverrides(text),
            (std::map<Tool, std::string>{{Tool::facetrack, "/f"}, {Tool::ffprobe, "/p"}}));
}

TEST(SettingsNotifier, WritesThroughTheTableAndNullDeletesTheKey) {
  testing::TestDatabase t;
  auto repository = std::make_shared<SettingsRepository>(t.db);
  repository->setValue("locale", "fr").get();
  // The notifier is given the loaded map, so the row has to be written and loaded before it is
  // constructed.
  SettingsNotifier notifier(repository, repository->loadAll().get(), kWorkDir);
  EXPECT_EQ(notifier.state().locale, "fr");

  std::vector<bool> seen;
  notifier.addListener([&](const AppSettings& s) { seen.push_back(s.closeToTray); });
  std::optional<bool> done;
  notifier.setValue("close_to_tray", "false", [&](Result<void> r) { done = r.ok(); });
  ASSERT_TRUE(testing::waitFor(done));
  // Without the reset, the next wait would see the earlier result and return before the second
  // write finished.
  done.reset();
  notifier.setValue("close_to_tray", "false", [&](Result<void> r) { done = r.ok(); });
  ASSERT_TRUE(testing::waitFor(done));
  // Writing the same value again still notifies the listener.
  EXPECT_EQ(seen, (std::vector<bool>{false, false}));
  EXPECT_EQ(notifier.rawValue("close_to_tray"), "false");
  // The two rows are locale and close_to_tray: the repeated write replaced its row and did not add
  // one.
  EXPECT_EQ(repository->loadAll().get().size(), 2u);

  done.reset();
  notifier.setValue("locale", std::nullopt, [&](Result<void> r) { done = r.ok(); });
  ASSERT_TRUE(testing::waitFor(done));
  // With the key gone, the state is parsed without it and falls back to the default locale.
  EXPECT_EQ(notifier.state().locale, "id");
  EXPECT_EQ(repository->getValue("locale").get(), std::nullopt);
  EXPECT_EQ(notifier.rawValue("locale"), std::nullopt);
}

TEST(SettingsNotifier, ToolOverridesSetInARowAreAllKept) {
  testing::TestDatabase t;
  auto repository = std::make_shared<SettingsRepository>(t.db);
  SettingsNotifier notifier(repository, {{"binary_overrides", "whisper=/w"}}, kWorkDir);
  std::optional<bool> done;
  // The second call comes before the first is written.
  notifier.setToolOverride(Tool::ffmpeg, "/x/ffmpeg");
  // All overrides share one stored text. If this call built on the text from before the first
  // call, ffmpeg would be lost when it is written.
  notifier.setToolOverride(Tool::ffprobe, "/x/ffprobe", [&](Result<void> r) { done = r.ok(); });
  ASSERT_TRUE(testing::waitFor(done));
  EXPECT_EQ(
      notifier.state().binaryOverrides,
      (std::map<Tool, std::string>{
          {Tool::ffmpeg, "/x/ffmpeg"}, {Tool::ffprobe, "/x/ffprobe"}, {Tool::whisper, "/w"}}));

  done.reset();
  notifier.setToolOverride(Tool::whisper, "", [&](Result<void> r) { done = r.ok(); });
  ASSERT_TRUE(testing::waitFor(done));
  // Reads the table and not the state: the empty path removed whisper from the stored text,
  // leaving two lines.
  EXPECT_EQ(repository->getValue("binary_overrides").get(), "ffmpeg=/x/ffmpeg\nffprobe=/x/ffprobe");
}

TEST(SettingsNotifier, FailedWriteChangesNothingInMemory) {
  testing::TestDatabase t;
  // A folder where the database file should be: the database cannot open.
  std::filesystem::create_directory(t.db->databasePath());
  SettingsNotifier notifier(std::make_shared<SettingsRepository>(t.db), {{"locale", "en"}},
                            kWorkDir);
  int notified = 0;
  notifier.addListener([&](const AppSettings&) { ++notified; });
  std::optional<bool> ok;
  notifier.setValue("locale", "fr", [&](Result<void> r) { ok = r.ok(); });
  ASSERT_TRUE(testing::waitFor(ok));
  // The failure arrives as a result in the callback, not as an exception from setValue.
  EXPECT_FALSE(*ok);
  EXPECT_EQ(notifier.state().locale, "en");
  EXPECT_EQ(notifier.rawValue("locale"), "en");
  EXPECT_EQ(notified, 0);
}

}  // namespace
}  // namespace tandrel
