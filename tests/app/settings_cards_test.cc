// The cards of the render, storage, programs, models, link-download and AI
// settings, each over its own container, data folder and fake hosts.

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "../media/download_hosts.h"
#include "ai/ai_model_choices.h"
#include "ai/ai_providers.h"
#include "ai/gemini_client.h"
#include "app/ui/settings_ai_card.h"
#include "app/ui/settings_models_card.h"
#include "app/ui/settings_programs_card.h"
#include "app/ui/settings_render_cards.h"
#include "app/ui/settings_ytdlp_card.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/segmented_choice.h"
#include "controls/ui/text_input_dialog.h"
#include "controls/ui/toggle_row.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/http_client.h"
#include "core/job_queue.h"
#include "core/method_channel.h"
#include "core/open_link_provider.h"
#include "core/secret_store.h"
#include "core/settings_notifier.h"
#include "core/settings_repository.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "core/tool_probes.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "media/download_jobs.h"
#include "media/download_providers.h"
#include "media/yt_dlp_updater.h"
#include "support/fake_http_server.h"
#include "support/fake_secure_storage.h"
#include "support/test_support.h"
#include "transcribe/transcription_providers.h"
#include "transcribe/whisper_model_facts.h"
#include "transcribe/whisper_model_store.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::FakeHttpServer;

// Reads column 0 of each row in the combo's own model, so the texts come back in row order.
// choose() depends on that order, because it turns a position in this list into the combo's active
// index.
std::vector<std::string> entries(DropdownBox& box) {
  std::vector<std::string> texts;
  for (const auto& row : box.combo().get_model()->children()) {
    Glib::ustring text;
    row.get_value(0, text);
    texts.push_back(text.raw());
  }
  return texts;
}

std::string shown(DropdownBox& box) { return box.combo().get_active_text().raw(); }

// Picks a row by its text, as a user would: set_active() makes the combo emit its changed signal
// when the row differs from the active one. The ASSERT leaves this helper alone, so on an unlisted
// text the calling test is marked failed but keeps running.
void choose(DropdownBox& box, const std::string& text) {
  const auto texts = entries(box);
  const auto found = std::find(texts.begin(), texts.end(), text);
  ASSERT_NE(found, texts.end()) << text;
  box.combo().set_active(static_cast<int>(found - texts.begin()));
}

// The execute bit matters as much as the script, since a plain written file would not pass an
// executable check. The permissions are added to those already there, and calling this again on
// the same path swaps the script in place.
void writeProgram(const fs::path& path, const std::string& script) {
  testing::writeFile(path, "#!/bin/sh\n" + script);
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

// An FFmpeg whose version output names the configuration, whose filter list
// has libass's two filters, and whose x264 self-test passes only when asked
// for; with failing, nothing works.
void writeFakeFfmpeg(const fs::path& path, const std::string& configuration, bool x264Works,
                     bool failing = false) {
  // The failing line goes first, so it exits before any argument is looked at. Otherwise the loop
  // walks the arguments and the first one it knows decides the exit, so options before "-filters"
  // do not matter. Asking for an encoder other than libx264 matches nothing and ends in the last
  // exit 1. The configuration lands inside single quotes in the shell, so it must not contain one.
  writeProgram(path, std::string(failing ? "echo 'cannot start' >&2; exit 1\n" : "") +
                         "for a in \"$@\"; do case \"$a\" in\n"
                         "  -version) echo 'ffmpeg version 6.1-fake Copyright (c) the authors';"
                         " echo 'configuration: " +
                         configuration +
                         "'; exit 0;;\n"
                         "  -filters) echo ' ... ass               V->V       ASS';"
                         " echo ' ... subtitles         V->V       Subtitles'; exit 0;;\n"
                         "  libx264) exit " +
                         (x264Works ? "0" : "1") +
                         ";;\n"
                         "esac; done\nexit 1\n");
}

// Shared base of the card tests. A test calls start() to build the container, then show() to put a
// card in the window, and afterwards compares what the card displays with what stored() finds in
// the repository. The leading :: on gtest's namespace is needed because a plain testing:: in here
// means tandrel's own helpers.
class SettingsCardsTest : public ::testing::Test {
 protected:
  // Every call on the file chooser channel is recorded in asked_ and answered with the current
  // answer_, so a test sets answer_ before it presses a button that opens a chooser.
  SettingsCardsTest() {
    // The expected strings in these tests are English, so the texts are switched before any card
    // is built.
    setCurrentTexts(AppLocalizations::forLocale("en"));
    MethodChannel(messenger_, channels::kFileChooser, ChannelSide::platform)
        .setMethodCallHandler([this](const std::string& method, const json& args) -> json {
          asked_.push_back({method, args});
          return answer_;
        });
  }
  // The texts are set through a global call and would outlast the fixture, so they go back to "id"
  // for whatever test runs next in the process.
  ~SettingsCardsTest() override { setCurrentTexts(AppLocalizations::forLocale("id")); }

  // Builds the container from the test's overrides plus the fixed ones: temporary paths, a fresh
  // database, the fake messenger and its secret store. It has to run before show(), settings() or
  // stored(), which dereference container_ unchecked. The given settings enter as initial state
  // and are not written to the database here, so stored() speaks about later writes.
  Container& start(std::map<std::string, std::string> settings = {},
                   std::vector<ProviderOverride> more = {}) {
    // Set after the caller's values arrive, so a test cannot start in another language by
    // accident.
    settings["locale"] = "en";
    // The work folder becomes "work" inside the temporary folder, and the folder tests compare
    // against exactly that path.
    more.push_back(appPathsProvider.overrideWithValue(AppPaths(dir_.path(), dir_ / "work")));
    more.push_back(databaseProvider.overrideWithValue(AppDatabase::open(dir_ / "t.sqlite")));
    more.push_back(messengerProvider.overrideWithValue(&messenger_));
    more.push_back(initialSettingsProvider.overrideWithValue(settings));
    more.push_back(
        secretStoreProvider.overrideWithValue(std::make_shared<SecretStore>(messenger_)));
    container_.emplace(std::move(more));
    return *container_;
  }
  // A locator that sees only the data folder and the programs named.
  ProviderOverride locatorOf(std::map<Tool, std::string> programs) {
    // Keeps programs installed on the machine out of the test. With no program named,
    // /usr/bin/yt-dlp is refused even if it exists, while bin/yt-dlp under the temporary folder is
    // accepted once it is there and executable.
    ToolLocator locator;
    locator.binDir = (dir_ / "bin").string();
    locator.overrides = programs;
    // Root and programs are captured by value because the locator lives on in the container after
    // this function returns.
    locator.isExecutable = [root = dir_.path().string(), programs](const std::string& path) {
      bool named = false;
      for (const auto& [tool, program] : programs) named = named || program == path;
      return (named || path.starts_with(root)) && isExecutableFile(path);
    };
    return toolLocatorProvider.overrideWithValue(locator);
  }

  template <class Card>
  Card& show() {
    // Both widgets are managed, so their parent owns them and the returned reference is good only
    // while the window keeps the host. Tests must not delete the card.
    auto* host = Gtk::make_managed<MessageBarHost>();
    auto* card = Gtk::make_managed<Card>(*container_);
    host->add(*card);
    window_.show(*host);
    return *card;
  }

  SettingsNotifier& settings() { return container_->notifier(settingsProvider)->settings(); }
  // Asks the repository and not the notifier's state, so a match means the value was really
  // written. A missing key gives nullopt, which differs from a stored empty string: stored(key) ==
  // "" is false when the key is absent. The get() blocks until the load is done.
  std::optional<std::string> stored(const std::string& key) {
    const auto values = container_->read(settingsRepositoryProvider)->loadAll().get();
    const auto found = values.find(key);
    return found == values.end() ? std::nullopt : std::optional(found->second);
  }
  // Waits until every write asked for so far is done.
  void settle() {
    // Queues a marker write and waits for its callback, counting on writes finishing in the order
    // they were asked for. Tests call it before asserting that something was not stored, since
    // without it the check could pass merely because a write was still under way. The callback
    // holds a reference to this local, so it must not run after the return.
    std::optional<bool> done;
    settings().setValue("settle", "1", [&](Result<void>) { done = true; });
    ASSERT_TRUE(testing::waitUntil([&] { return done.has_value(); }));
  }

  // GTK first: the test window below needs it.
  bool gtk_ = (testing::ensureThemedGtk(), true);
  // Declared ahead of the container and the window, so it is destroyed after them and the database
  // file keeps its folder while it is in use.
  testing::TempDir dir_;
  Messenger messenger_;
  // Takes the messenger by reference and therefore has to be declared after it. Tests fill its
  // stored map before start() to begin with a saved key.
  testing::FakeSecureStorage keyring_{messenger_};
  // The reply of the next chooser call; null plays the part of a cancelled chooser.
  json answer_ = nullptr;
  // Method name and arguments of each chooser call, oldest first.
  std::vector<std::pair<std::string, json>> asked_;
  // Optional because the overrides are known only inside each test; start() fills it.
  std::optional<Container> container_;
  // Declared last so that it is destroyed first: the cards it shows were given a reference to the
  // container and must go before the container does.
  testing::TestWindow window_{760, 900};
};

// FFmpeg & render

TEST_F(SettingsCardsTest, FfmpegLicenceChipFollowsTheBuildConfiguration) {
  const auto ffmpeg = dir_ / "fake" / "ffmpeg";
  writeFakeFfmpeg(ffmpeg, "--enable-gpl --enable-libx264", true);
  start({}, {locatorOf({{Tool::ffmpeg, ffmpeg.string()}})});
  auto& card = show<FfmpegCard>();
  struct Case {
    std::string configuration;
    std::string licence;
  };
  // One card goes through three builds. Either --enable-gpl or --enable-nonfree is enough for the
  // warning, and a configuration with neither reads as LGPL. The script is rewritten under the
  // same path, so the change shows up only through the detect button.
  for (const auto& c :
       std::vector<Case>{{"--enable-gpl --enable-libx264", "NOT LGPL — do not distribute"},
                         {"--enable-nonfree", "NOT LGPL — do not distribute"},
                         {"--enable-libass --enable-libopenh264", "LGPL"}}) {
    SCOPED_TRACE(c.configuration);
    writeFakeFfmpeg(ffmpeg, c.configuration, true);
    card.detectAgainButton().clicked();
    // All conditions are tested together because the probe runs on after the click, and until it
    // ends the chips may still be those of the previous case.
    ASSERT_TRUE(testing::waitUntil([&] {
      return !card.probing() && card.fieldsShown() &&
             card.versionText() == "ffmpeg version 6.1-fake Copyright (c) the authors" &&
             card.chipTexts().size() == 3 && card.chipTexts()[0] == c.licence;
    })) << card.chipTexts().front();
    // This chip must come from the filter list: the first two configurations do not mention libass
    // at all, yet it is expected for them too.
    EXPECT_EQ(card.chipTexts()[1], "libass (captions)");
    // In the same way the encoder chip follows the self-test, since only the first configuration
    // names libx264.
    EXPECT_EQ(card.chipTexts()[2], videoEncoderLabel(VideoEncoder::x264));
  }
}

TEST_F(SettingsCardsTest, FfmpegWithoutWorkingEncoderOffersOnlyAutomatic) {
  const auto ffmpeg = dir_ / "fake" / "ffmpeg";
  // The empty configuration still yields the LGPL chip, and with x264 refused no encoder self-test
  // can succeed, as the script ends in exit 1 for the others.
  writeFakeFfmpeg(ffmpeg, "", false);
  start({}, {locatorOf({{Tool::ffmpeg, ffmpeg.string()}})});
  auto& card = show<FfmpegCard>();
  ASSERT_TRUE(testing::waitUntil([&] { return card.fieldsShown(); }));
  EXPECT_EQ(card.chipTexts(),
            (std::vector<std::string>{"LGPL", "libass (captions)", "No working H.264 encoder"}));
  EXPECT_EQ(entries(card.encoderField()), std::vector<std::string>{"Automatic (best available)"});
  EXPECT_EQ(shown(card.encoderField()), "Automatic (best available)");
  EXPECT_TRUE(card.encoderField().is_visible()) << "the fields are drawn, not only listed";
  // The quality choices do not depend on the probe having found an encoder.
  EXPECT_EQ(entries(card.qualityField()),
            (std::vector<std::string>{"draft (4 Mbps)", "standard (10 Mbps)", "high (16 Mbps)"}));
}

TEST_F(SettingsCardsTest, FfmpegEncoderChoiceStoresAndAutomaticDeletesTheKey) {
  const auto ffmpeg = dir_ / "fake" / "ffmpeg";
  writeFakeFfmpeg(ffmpeg, "", true);
  // The fake passes the self-test for libx264 alone, so the nvenc in the settings is a choice this
  // FFmpeg cannot confirm.
  start({{"video_encoder", "h264_nvenc"}}, {locatorOf({{Tool::ffmpeg, ffmpeg.string()}})});
  auto& card = show<FfmpegCard>();
  ASSERT_TRUE(testing::waitUntil([&] { return card.fieldsShown(); }));
  const std::string x264(videoEncoderLabel(VideoEncoder::x264));
  const std::string nvenc(videoEncoderLabel(VideoEncoder::nvenc));
  // A stored encoder the probe did not find stays the shown choice.
  EXPECT_EQ(entries(card.encoderField()),
            (std::vector<std::string>{"Automatic (best available)", x264, nvenc}));
  EXPECT_EQ(shown(card.encoderField()), nvenc);

  choose(card.encoderField(), x264);
  ASSERT_TRUE(testing::waitUntil([&] { return stored("video_encoder") == "libx264"; }));
  // Down from three entries to two: Automatic and x264. nvenc was listed only because it was
  // stored.
  ASSERT_TRUE(testing::waitUntil([&] { return entries(card.encoderField()).size() == 2; }))
      << "the encoder no longer stored leaves the list";
  choose(card.encoderField(), "Automatic (best available)");
  // Automatic is stored as the absence of the key. Both sides are awaited, the repository and the
  // settings state, because the card draws from the state while a restart would read the
  // repository.
  ASSERT_TRUE(testing::waitUntil([&] {
    return !stored("video_encoder") && !container_->read(settingsProvider).videoEncoder;
  }));
  EXPECT_EQ(shown(card.encoderField()), "Automatic (best available)");

  choose(card.qualityField(), "high (16 Mbps)");
  ASSERT_TRUE(testing::waitUntil([&] { return stored("render_quality") == "high"; }));
}

TEST_F(SettingsCardsTest, FailingProbeShowsItsErrorUntilDetectAgainSucceeds) {
  const auto ffmpeg = dir_ / "fake" / "ffmpeg";
  writeFakeFfmpeg(ffmpeg, "", true, true);
  start({}, {locatorOf({{Tool::ffmpeg, ffmpeg.string()}})});
  auto& card = show<FfmpegCard>();
  // An error text alone would not prove the probe has ended, so both are awaited before the hidden
  // fields are checked.
  ASSERT_TRUE(testing::waitUntil([&] { return !card.probing() && !card.errorText().empty(); }));
  EXPECT_FALSE(card.fieldsShown());

  writeFakeFfmpeg(ffmpeg, "", true);
  card.detectAgainButton().clicked();
  // The click must set the probing state before it returns. That also makes the next wait
  // meaningful, because it cannot be satisfied by the finished first probe.
  EXPECT_TRUE(card.probing());
  ASSERT_TRUE(testing::waitUntil([&] { return !card.probing(); }));
  EXPECT_TRUE(card.fieldsShown());
  EXPECT_EQ(card.errorText(), "");
}

// Runs against the machine's own program, so it needs an FFmpeg at /usr/bin/ffmpeg with libass and
// a working libx264.
TEST_F(SettingsCardsTest, RealFfmpegShowsTheChipsOfThisMachine) {
  start({}, {locatorOf({{Tool::ffmpeg, "/usr/bin/ffmpeg"}})});
  auto& card = show<FfmpegCard>();
  // Waiting for either outcome lets a failed probe end the wait at once, and the next assertion
  // then prints its error text instead of a bare timeout.
  ASSERT_TRUE(testing::waitUntil([&] { return card.fieldsShown() || !card.errorText().empty(); }));
  ASSERT_EQ(card.errorText(), "");
  const auto chips = card.chipTexts();
  EXPECT_EQ(chips[1], "libass (captions)");
  const std::string x264(videoEncoderLabel(VideoEncoder::x264));
  // Searched for and not compared by position, since a machine with a hardware encoder may show
  // further chips.
  EXPECT_NE(std::find(chips.begin(), chips.end(), x264), chips.end());
  const auto encoders = entries(card.encoderField());
  EXPECT_NE(std::find(encoders.begin(), encoders.end(), x264), encoders.end());
}

// System load

TEST_F(SettingsCardsTest, SystemLoadControlsStoreTheirKeys) {
  start();
  auto& card = show<SystemLoadCard>();
  // Low is the default when no priority is stored.
  EXPECT_EQ(card.priority().selected(), ProcessPriority::low);
  card.priority().segmentOf(ProcessPriority::normal)->set_active(true);
  ASSERT_TRUE(testing::waitUntil([&] { return stored("render_priority") == "normal"; }));
  // The control is checked again after the write, to prove that the stored value coming back does
  // not undo the selection.
  ASSERT_TRUE(
      testing::waitUntil([&] { return card.priority().selected() == ProcessPriority::normal; }));
  // Both switches are flipped without a wait in between, so the second write must not lose the
  // first.
  card.eco().toggle().set_active(true);
  card.battery().toggle().set_active(true);
  ASSERT_TRUE(testing::waitUntil([&] {
    return stored("render_eco") == "true" && stored("render_pause_on_battery") == "true";
  }));
}

// Folders

TEST_F(SettingsCardsTest, UseProjectFolderResetsTheExportFolder) {
  start({{"export_dir", (dir_ / "exports").string()}});
  auto& card = show<FoldersCard>();
  EXPECT_EQ(card.workTile().titleText(), (dir_ / "work").string());
  EXPECT_EQ(card.exportTile().lineText(), (dir_ / "exports").string());
  ASSERT_TRUE(card.useProjectFolder().get_visible());
  card.useProjectFolder().clicked();
  // The reset stores an empty string and does not delete the key, so this comparison would fail on
  // a missing key.
  ASSERT_TRUE(testing::waitUntil([&] { return stored("export_dir") == ""; }));
  // With no export folder of its own left to reset, the button has to disappear.
  ASSERT_TRUE(testing::waitUntil([&] { return !card.useProjectFolder().get_visible(); }));
  EXPECT_EQ(card.exportTile().lineText(), "The project's renders/ folder");
}

TEST_F(SettingsCardsTest, FolderChoosersStartWhereTheyShouldAndCancelStoresNothing) {
  start();
  auto& card = show<FoldersCard>();
  card.changeExport().clicked();
  // Checked without waiting: the chooser call has to be sent within the click itself.
  ASSERT_EQ(asked_.size(), 1U);
  EXPECT_EQ(asked_[0].first, "getDirectoryPath");
  // No export folder is set, so the chooser falls back to starting in the work folder.
  EXPECT_EQ(asked_[0].second["initialDirectory"], (dir_ / "work").string());
  // Lets a mistaken write land first, so that the absence checked next is real.
  settle();
  EXPECT_FALSE(stored("export_dir")) << "a cancelled chooser stores nothing";

  answer_ = (dir_ / "elsewhere").string();
  card.changeWork().clicked();
  ASSERT_TRUE(
      testing::waitUntil([&] { return stored("work_dir") == (dir_ / "elsewhere").string(); }));
  ASSERT_TRUE(testing::waitUntil(
      [&] { return card.workTile().titleText() == (dir_ / "elsewhere").string(); }));
  // The second call was sent before its answer changed the setting, hence it still starts in the
  // old work folder.
  EXPECT_EQ(asked_[1].second["initialDirectory"], (dir_ / "work").string());
}

// External programs

class ExternalProgramsTest : public SettingsCardsTest {
 protected:
  ExternalProgramsTest() {
    // Answers only when -version is the first argument, and fails otherwise.
    writeProgram(dir_ / "path" / "ffmpeg",
                 "[ \"$1\" = -version ] && echo 'ffmpeg version 9.9-fake' && exit 0\nexit 1\n");
    // Fails on every call, which gives a program that is found but cannot tell its version.
    writeProgram(dir_ / "path" / "yt-dlp", "exit 3\n");
    // Lies outside PATH, so the card can reach it only through the file chooser.
    writeProgram(dir_ / "chosen" / "ffprobe", "echo 'ffprobe version 9.9-chosen'\n");
  }
  // The fake folder goes in front, so its programs win over installed ones of the same name, while
  // sh and the system tools stay reachable. The machine's own ffprobe, if there is one, stays
  // visible too.
  testing::ScopedEnv path_{"PATH", (dir_ / "path").string() + ":" + std::getenv("PATH")};
};

TEST_F(ExternalProgramsTest, ProgramsOnPathShowTheirPathAndVersion) {
  start();
  auto& card = show<ExternalProgramsCard>();
  const auto ffmpeg = (dir_ / "path" / "ffmpeg").string();
  ASSERT_TRUE(testing::waitUntil([&] {
    return card.row(Tool::ffmpeg).lineText() == ffmpeg + "\nffmpeg version 9.9-fake";
  })) << card.row(Tool::ffmpeg).lineText();
  EXPECT_EQ(card.row(Tool::ffmpeg).titleText(), "ffmpeg");
  EXPECT_FALSE(card.resetButton(Tool::ffmpeg).get_visible());
  EXPECT_EQ(card.row(Tool::ffmpeg).icon().name(), "check_circle");

  // Found, but failing when asked for its version: the path alone.
  ASSERT_TRUE(testing::waitUntil(
      [&] { return container_->read(toolVersionProvider(Tool::ytDlp)).hasValue(); }));
  // The qualified name calls the helper of the test support. The fixture's own settle() would
  // write a setting instead.
  testing::settle();
  EXPECT_EQ(card.row(Tool::ytDlp).lineText(), (dir_ / "path" / "yt-dlp").string());
  EXPECT_EQ(card.row(Tool::ytDlp).titleText(), "yt-dlp");
}

TEST_F(ExternalProgramsTest, AChosenFileOverridesOnlyItsProgramUntilReset) {
  start();
  auto& card = show<ExternalProgramsCard>();
  const auto chosen = (dir_ / "chosen" / "ffprobe").string();
  card.chooseButton(Tool::ffprobe).clicked();
  settle();
  EXPECT_FALSE(stored("binary_overrides")) << "a cancelled chooser stores nothing";
  ASSERT_EQ(asked_.size(), 1U);
  EXPECT_EQ(asked_[0].first, "openFile");
  // An empty list of type groups puts no file type filter on the chooser, as programs here have no
  // extension to filter by.
  EXPECT_EQ(asked_[0].second["acceptedTypeGroups"], json::array());

  // openFile replies with an object holding path and name, unlike getDirectoryPath, whose reply is
  // the plain path string.
  answer_ = {{"path", chosen}, {"name", "ffprobe"}};
  card.chooseButton(Tool::ffprobe).clicked();
  // Overrides are kept in one key as name=path, here "ffprobe=" followed by the chosen path.
  ASSERT_TRUE(
      testing::waitUntil([&] { return stored("binary_overrides") == "ffprobe=" + chosen; }));
  ASSERT_TRUE(testing::waitUntil([&] {
    return card.row(Tool::ffprobe).lineText() ==
           chosen + "\nffprobe version 9.9-chosen\n(manual path)";
  })) << card.row(Tool::ffprobe).lineText();
  EXPECT_TRUE(card.resetButton(Tool::ffprobe).get_visible());
  EXPECT_FALSE(card.resetButton(Tool::ffmpeg).get_visible());
  EXPECT_EQ(card.row(Tool::ffmpeg).lineText().find("(manual path)"), std::string::npos);

  card.resetButton(Tool::ffprobe).clicked();
  // Removing the last override deletes the whole key and does not leave an empty value behind.
  ASSERT_TRUE(testing::waitUntil([&] { return !stored("binary_overrides"); }));
  ASSERT_TRUE(testing::waitUntil([&] { return !card.resetButton(Tool::ffprobe).get_visible(); }));
  // Only the missing mark is checked, because the path shown now depends on whether the machine
  // has an ffprobe on its PATH.
  EXPECT_EQ(card.row(Tool::ffprobe).lineText().find("(manual path)"), std::string::npos);
}

// Transcription models

class ModelsCardTest : public SettingsCardsTest {
 protected:
  // Starts the container with a model store that looks in two temporary folders, "beside" for
  // models shipped with the program and "models" for the user's own, and that downloads from the
  // fake server under /repo.
  Container& startModels(std::map<std::string, std::string> settings = {}) {
    auto client = std::make_shared<const HttpClient>();
    WhisperModelFolders folders{.programModelsDir = dir_ / "beside",
                                .userModelsDir = dir_ / "models",
                                .workingModelsDir = {}};
    return start(
        settings,
        {webClientProvider.overrideWithValue(client),
         whisperModelStoreProvider.overrideWithValue(
             std::make_shared<const WhisperModelStore>(client, folders, server_.url("/repo")))});
  }
  // Fakes an installed model without writing its content: the empty file is grown to one byte
  // above the size up to which the store takes a model for incomplete.
  void install(const fs::path& folder, WhisperModel model) {
    const auto path = folder / whisperModelFileName(model);
    testing::writeFile(path, "");
    fs::resize_file(path, WhisperModelStore::kIncompleteModelBytes + 1);
  }
  // The model's file, held back after its first bytes until released.
  void serveStalled(WhisperModel model) {
    // The content is one byte over the incomplete limit, so the finished file counts as installed.
    // Its digest travels in the X-Linked-Etag header, and the two must agree. The stall after 1024
    // bytes keeps the download running until the test calls releaseStalls().
    const std::string content(WhisperModelStore::kIncompleteModelBytes + 1, 'm');
    server_.serveFile(
        "/repo/resolve/main/" + whisperModelFileName(model), content,
        {.stallAfter = 1024, .headers = {{"X-Linked-Etag", testing::digestOf(dir_, content)}}});
  }

  FakeHttpServer server_;
};

TEST_F(ModelsCardTest, DefaultModelShowsWhatIsInstalled) {
  startModels({{"whisper_model", "base"}});
  install(dir_ / "models", WhisperModel::medium);
  auto& card = show<TranscriptionModelsCard>();
  EXPECT_EQ(shown(card.defaultModel()), "Medium") << "the stored base is not installed";

  fs::remove(dir_ / "models" / whisperModelFileName(WhisperModel::medium));
  // The file was removed behind the store's back, so the provider is refreshed to make the card
  // look at the folder again.
  container_->refresh(whisperModelStoreProvider);
  settings().setValue("whisper_model", "small");
  // With nothing installed the field falls back to the stored choice, whereas above an installed
  // model took precedence over a stored one that was missing.
  ASSERT_TRUE(testing::waitUntil([&] { return shown(card.defaultModel()) == "Small"; }));
  for (const auto model : TranscriptionModelsCard::kModels) {
    EXPECT_TRUE(card.downloadButton(model).get_visible());
    EXPECT_EQ(card.row(model).lineText(), "Download from Hugging Face");
  }
}

TEST_F(ModelsCardTest, OnlyModelsInTheUserFolderCanBeDeleted) {
  startModels();
  install(dir_ / "beside", WhisperModel::base);
  install(dir_ / "models", WhisperModel::small);
  auto& card = show<TranscriptionModelsCard>();
  // A model beside the program counts as installed, so it offers neither a download nor a delete
  // button.
  EXPECT_EQ(card.row(WhisperModel::base).lineText(), "Installed");
  EXPECT_FALSE(card.downloadButton(WhisperModel::base).get_visible());
  EXPECT_FALSE(card.deleteButton(WhisperModel::base).get_visible());
  ASSERT_TRUE(card.deleteButton(WhisperModel::small).get_visible());
  EXPECT_EQ(card.row(WhisperModel::small).titleText(), "Small • 466 MB");

  card.deleteButton(WhisperModel::small).clicked();
  ASSERT_TRUE(
      testing::waitUntil([&] { return card.downloadButton(WhisperModel::small).get_visible(); }));
  EXPECT_FALSE(fs::exists(dir_ / "models" / whisperModelFileName(WhisperModel::small)));
  // The delete must leave the program's own folder alone.
  EXPECT_TRUE(fs::exists(dir_ / "beside" / whisperModelFileName(WhisperModel::base)));
}

TEST_F(ModelsCardTest, ADownloadFromHereLeavesTheDefaultModel) {
  serveStalled(WhisperModel::small);
  startModels();
  auto& card = show<TranscriptionModelsCard>();
  auto& download = card.downloadButton(WhisperModel::small);
  download.clicked();
  // The stall makes this state observable; an unhindered download could be over before the first
  // look.
  ASSERT_TRUE(testing::waitUntil([&] { return !download.get_sensitive(); }));
  download.clicked();  // disabled: a second press starts nothing
  EXPECT_EQ(container_->read(jobQueueProvider)->jobsOf(kModelDownloadOwner).size(), 1U);
  // One running download blocks its own row, not those of the other models.
  EXPECT_TRUE(card.downloadButton(WhisperModel::base).get_sensitive());
  server_.releaseStalls();
  ASSERT_TRUE(
      testing::waitUntil([&] { return card.row(WhisperModel::small).lineText() == "Installed"; }));
  // The row says Installed before a late settings write would show, so pending writes are drained
  // before the key is checked.
  settle();
  EXPECT_FALSE(stored("whisper_model"));
}

TEST_F(ModelsCardTest, ADownloadOfTheSetUpPageStillStoresItsModel) {
  serveStalled(WhisperModel::medium);
  startModels();
  // The set-up page starts it; the settings join it without a store step.
  const auto id = startModelDownload(*container_, WhisperModel::medium);
  // The same id means the second call joined the running job. Its false asks for no store step,
  // yet the first caller's step must survive, which the wait for "medium" below proves.
  EXPECT_EQ(startModelDownload(*container_, WhisperModel::medium, {}, false), id);
  server_.releaseStalls();
  ASSERT_TRUE(testing::waitUntil([&] { return stored("whisper_model") == "medium"; }));
}

TEST_F(ModelsCardTest, LanguageFieldListsAutomaticThenThePreferredLanguages) {
  startModels({{"whisper_language", "en"}});
  auto& card = show<TranscriptionModelsCard>();
  const auto languages = entries(card.defaultLanguage());
  // One automatic entry plus 100 languages.
  ASSERT_EQ(languages.size(), 101U);
  EXPECT_EQ(languages[0], "Auto-detect");
  EXPECT_EQ(languages[1], "Bahasa Indonesia · id");
  EXPECT_EQ(languages[2], "English · en");
  EXPECT_EQ(shown(card.defaultLanguage()), "English · en");
  choose(card.defaultLanguage(), "Auto-detect");
  // Automatic detection is stored as the value "auto"; the key is not deleted as it is for the
  // automatic encoder.
  ASSERT_TRUE(testing::waitUntil([&] { return stored("whisper_language") == "auto"; }));
}

// URL downloads

TEST_F(SettingsCardsTest, YtDlpUpdateDisablesItsButtonThenShowsTheNewVersion) {
  FakeHttpServer server;
  const auto program = testing::readFile(testing::fixturePath("bin/yt-dlp"));
  // The newest version is learned from where this redirect points: the last part of the path,
  // 2025.01.15, is the tag.
  server.redirect(testing::kYtDlpLatest, "/yt-dlp/yt-dlp/releases/tag/2025.01.15");
  // Held after 512 bytes so that the disabled button can be seen while the update runs.
  server.serveFile("/yt-dlp/yt-dlp/releases/latest/download/yt-dlp_linux", program,
                   {.stallAfter = 512});
  // One line in the usual checksum format, digest, two spaces, file name. The digest is that of
  // the bytes served above, so the downloaded file matches it.
  server.serveStatus("/yt-dlp/yt-dlp/releases/latest/download/SHA2-256SUMS", 200,
                     testing::digestOf(dir_, program) + "  yt-dlp_linux\n");
  auto client = std::make_shared<const HttpClient>();
  // The updater installs into the same bin folder that the locator searches. That is why the card
  // starts with "Not found" and picks up the new program afterwards, whatever yt-dlp the machine
  // has.
  start({}, {locatorOf({}), webClientProvider.overrideWithValue(client),
             ytDlpUpdaterProvider.overrideWithValue(std::make_shared<const YtDlpUpdater>(
                 client, (dir_ / "bin").string(), "linux", server.url()))});
  auto& card = show<LinkDownloadsCard>();
  ASSERT_TRUE(testing::waitUntil([&] {
    return container_->read(toolVersionProvider(Tool::ytDlp)).hasValue() &&
           card.versionTile().titleText() == "Version: Not found";
  }));
  ASSERT_TRUE(card.updateButton().get_sensitive());
  EXPECT_EQ(card.updateButton().get_label(), "Update");
  card.updateButton().clicked();
  ASSERT_TRUE(testing::waitUntil([&] { return !card.updateButton().get_sensitive(); }));
  server.releaseStalls();
  ASSERT_TRUE(
      testing::waitUntil([&] { return card.versionTile().titleText() == "Version: 2025.01.15"; }));
  // The installed version now equals the latest tag, so the label changes and the button stays
  // disabled even though the update has ended.
  ASSERT_TRUE(testing::waitUntil([&] { return card.updateButton().get_label() == "Up to date"; }));
  EXPECT_FALSE(card.updateButton().get_sensitive());
}

TEST_F(SettingsCardsTest, SafariIsOfferedOnlyWhileStored) {
  // The latest tag is fixed to none, so this test asks no server for it.
  start({{"ytdlp_cookies_browser", "safari"}},
        {locatorOf({}), latestYtDlpTagProvider.overrideWithValue(std::nullopt)});
  auto& card = show<LinkDownloadsCard>();
  EXPECT_EQ(entries(card.cookiesField()),
            (std::vector<std::string>{"Not used", "Chrome", "Safari", "Firefox", "Edge", "Brave"}));
  EXPECT_EQ(shown(card.cookiesField()), "Safari");
  choose(card.cookiesField(), "Firefox");
  ASSERT_TRUE(testing::waitUntil([&] { return stored("ytdlp_cookies_browser") == "firefox"; }));
  // Five entries remain once Safari is no longer the stored browser.
  ASSERT_TRUE(testing::waitUntil([&] { return entries(card.cookiesField()).size() == 5U; }));
  EXPECT_EQ(shown(card.cookiesField()), "Firefox");
  choose(card.cookiesField(), "Not used");
  // "Not used" is the absence of the key, not a stored value.
  ASSERT_TRUE(testing::waitUntil([&] { return !stored("ytdlp_cookies_browser"); }));
}

// AI

TEST(AiModelChoices, NamesGoToTheirKindsOnly) {
  struct Case {
    std::string name;
    std::vector<AiModelKind> kinds;
  };
  // The names are picked to overlap: a pro model counts as text and pro, while the flash names
  // ending in image or tts belong to those kinds and not to text. Embedding and live models fit no
  // picker.
  for (const auto& c : std::vector<Case>{
           {"gemini-2.5-flash-preview-tts", {AiModelKind::tts}},
           {"gemini-embedding-001", {}},
           {"veo-3.0-generate-001", {AiModelKind::video}},
           {"gemini-3-pro-preview", {AiModelKind::text, AiModelKind::pro}},
           {"imagen-4.0-ultra-generate-001", {AiModelKind::image}},
           {"gemini-2.5-flash-image-preview", {AiModelKind::image}},
           {"gemini-live-2.5-flash", {}},
       }) {
    // Each name is tried against every kind, so a kind left out of its list must answer false.
    for (const auto kind : kAiModelKinds) {
      const bool expected = std::find(c.kinds.begin(), c.kinds.end(), kind) != c.kinds.end();
      EXPECT_EQ(isAiModelOfKind(kind, c.name), expected)
          << c.name << " / " << aiModelSettingsKey(kind);
    }
  }
  // Current first, then the suggestions, then loaded names; no repeats.
  const auto choices = aiModelChoices(AiModelKind::text, "my-model",
                                      {"gemini-2.5-flash", "gemini-x", "gemini-x", "veo-3"});
  // Of the loaded names, gemini-2.5-flash is already among the suggestions, gemini-x comes twice
  // and veo-3 is no text model. Just one gemini-x is therefore added, and it ends the list.
  EXPECT_EQ(choices.front(), "my-model");
  EXPECT_EQ(choices[1], "gemini-2.5-flash");
  EXPECT_EQ(choices.back(), "gemini-x");
  EXPECT_EQ(std::count(choices.begin(), choices.end(), "gemini-2.5-flash"), 1);
}

// Adds a fake model service and a recorder for opened links, so the tests can count requests and
// see addresses without reaching a network or a browser.
class AiCardTest : public SettingsCardsTest {
 protected:
  // The list holds one text, one embedding and one video model, so a test can tell whether names
  // are sorted into kinds. Each request is counted in listed_.
  AiCardTest() {
    server_.handle("/v1beta/models", [this](const FakeHttpServer::Request&) {
      ++listed_;
      return FakeHttpServer::Response{
          200,
          R"({"models":[{"name":"models/gemini-x-test"},{"name":"models/gemini-embedding-001"},)"
          R"({"name":"models/veo-x-test"}]})"};
    });
  }
  // With a client for the fake service, or none.
  Container& startAi(bool withClient, std::map<std::string, std::string> settings = {}) {
    // Stays null without a client, and the provider is overridden with that null, so the card sees
    // that there is no service to ask.
    std::shared_ptr<const GeminiClient> client;
    if (withClient) {
      // This key is fixed and independent of keyring_. A test that needs a saved key has to put
      // one into keyring_ as well.
      client = std::make_shared<const GeminiClient>("key", AiModels{},
                                                    std::make_shared<const HttpClient>(),
                                                    GeminiClientOptions{.baseUrl = server_.url()});
    }
    return start(settings, {geminiClientProvider.overrideWithValue(client),
                            openLinkProvider.overrideWithValue([this](const std::string& url) {
                              opened_.push_back(url);
                              return true;
                            })});
  }
  FakeHttpServer server_;
  // Atomic because the request handler raises it while the test reads it, possibly from different
  // threads.
  std::atomic<int> listed_ = 0;
  std::vector<std::string> opened_;
};

TEST_F(AiCardTest, LoadedModelNamesReachTheirPickersOnce) {
  startAi(true);
  auto& card = show<AiSettingsCard>();
  ASSERT_TRUE(testing::waitUntil([&] {
    const auto text = card.pickerNames(AiModelKind::text);
    return std::find(text.begin(), text.end(), "gemini-x-test") != text.end();
  }));
  const auto video = card.pickerNames(AiModelKind::video);
  EXPECT_NE(std::find(video.begin(), video.end(), "veo-x-test"), video.end());
  const auto tts = card.pickerNames(AiModelKind::tts);
  EXPECT_EQ(std::find(tts.begin(), tts.end(), "gemini-x-test"), tts.end());
  EXPECT_EQ(entries(card.picker(AiModelKind::text)).back(), "Other…");
  EXPECT_EQ(shown(card.picker(AiModelKind::text)), "gemini-2.5-flash");
  // Gives a surplus request time to arrive. One answer has to serve all the pickers, so the count
  // must still be 1 afterwards.
  testing::pumpFor(50);
  EXPECT_EQ(listed_, 1);

  card.studioLink().clicked();
  ASSERT_EQ(opened_.size(), 1U);
  EXPECT_TRUE(opened_[0].starts_with("https://aistudio.google.com/"));
}

TEST_F(AiCardTest, WithoutAClientNothingIsAsked) {
  startAi(false);
  auto& card = show<AiSettingsCard>();
  // That nothing happens cannot be waited for, so the loop simply runs for a while before the
  // counter is read.
  testing::pumpFor(100);
  EXPECT_EQ(listed_, 0);
  // Without loaded names the picker holds the built-in suggestions alone.
  EXPECT_EQ(card.pickerNames(AiModelKind::video),
            (std::vector<std::string>{"veo-3.0-fast-generate-001", "veo-3.0-generate-001"}));
  EXPECT_FALSE(card.testButton().get_sensitive()) << "no key saved";
}

TEST_F(AiCardTest, SavingTrimsTheKeyAndAnEmptyFieldRemovesIt) {
  keyring_.stored["gemini_api_key"] = "old-key";
  startAi(true);
  auto& card = show<AiSettingsCard>();
  // The saved key reaches the card some time after it is shown, and the test button becoming
  // usable is the sign that it did.
  ASSERT_TRUE(testing::waitUntil([&] { return card.testButton().get_sensitive(); }));
  EXPECT_EQ(card.keyLabel(), "API key saved — type to replace it");
  EXPECT_FALSE(card.keyField().get_visibility()) << "the key shows as dots";
  card.eyeButton().clicked();
  EXPECT_TRUE(card.keyField().get_visibility());

  card.keyField().set_text("  new-key ");
  card.saveButton().clicked();
  ASSERT_TRUE(
      testing::waitUntil([&] { return card.statusText() == "API key saved to the keychain."; }));
  EXPECT_EQ(keyring_.stored["gemini_api_key"], "new-key");
  // Saving empties the field, and the next step builds on that: pressing Save again is then the
  // removal of the key.
  EXPECT_EQ(card.keyField().get_text(), "");

  card.saveButton().clicked();
  // The status text cannot signal the second save, since it reads the same as after the first, so
  // the test button is watched instead.
  ASSERT_TRUE(testing::waitUntil([&] { return !card.testButton().get_sensitive(); }));
  EXPECT_FALSE(keyring_.stored.contains("gemini_api_key"));
  EXPECT_EQ(card.statusText(), "API key saved to the keychain.");
  EXPECT_EQ(card.keyLabel(), "Gemini API key");
}

TEST_F(AiCardTest, AKeyringThatRefusesTheKeySaysItLastsThisRunOnly) {
  // Set before the container starts, so the fake refuses from the first call on.
  keyring_.failing = true;
  startAi(false);
  auto& card = show<AiSettingsCard>();
  card.keyField().set_text("new-key");
  card.saveButton().clicked();
  ASSERT_TRUE(testing::waitUntil([&] { return !card.statusText().empty(); }));
  EXPECT_EQ(card.statusText(), currentTexts().apiKeyKeptUntilClose());
  // The button follows the key and not the client, as this test runs with no client at all.
  ASSERT_TRUE(testing::waitUntil([&] { return card.testButton().get_sensitive(); }))
      << "the key is saved for this run";
}

TEST_F(AiCardTest, TestConnectionReportsTheModelCount) {
  keyring_.stored["gemini_api_key"] = "key";
  startAi(true);
  auto& card = show<AiSettingsCard>();
  ASSERT_TRUE(testing::waitUntil([&] { return card.testButton().get_sensitive(); }));
  card.testButton().clicked();
  // Read straight after the click: the text has to change before the answer arrives.
  EXPECT_EQ(card.statusText(), "Testing…");
  // The count covers every model the service lists, so the embedding model is included although no
  // picker offers it.
  ASSERT_TRUE(
      testing::waitUntil([&] { return card.statusText() == "Connected ✓ — 3 models available."; }));
}

// Finds the open name dialog among the top-level windows, or gives null. Hidden ones are skipped,
// so a closed dialog counts as gone even if its window still exists. Callers wait for a result and
// look it up anew for each use, because a kept pointer could outlive the dialog.
TextInputDialog* openTextDialog() {
  for (auto* window : testing::toplevelWindows()) {
    if (auto* dialog = dynamic_cast<TextInputDialog*>(window); dialog && dialog->get_visible()) {
      return dialog;
    }
  }
  return nullptr;
}

TEST_F(AiCardTest, OtherStoresTheTrimmedNameAndResetRestoresTheDefaults) {
  startAi(false);
  auto& card = show<AiSettingsCard>();
  auto& text = card.picker(AiModelKind::text);

  // Cancelled: nothing stored, the stored name shows again.
  choose(text, "Other…");
  ASSERT_TRUE(testing::waitUntil([&] { return openTextDialog() != nullptr; }));
  openTextDialog()->cancelButton().clicked();
  ASSERT_TRUE(testing::waitUntil([&] { return openTextDialog() == nullptr; }));
  // The picker must leave "Other…" after a cancel. Otherwise choosing that row again below would
  // be no change, and no dialog would open.
  EXPECT_EQ(shown(text), "gemini-2.5-flash");
  EXPECT_FALSE(card.resetModels().get_visible());

  choose(text, "Other…");
  ASSERT_TRUE(testing::waitUntil([&] { return openTextDialog() != nullptr; }));
  // The dialog starts with the name in use, so a small edit does not need the whole name typed
  // again.
  EXPECT_EQ(openTextDialog()->field().get_text(), "gemini-2.5-flash");
  openTextDialog()->field().set_text(" x-model ");
  openTextDialog()->confirmButton().clicked();
  ASSERT_TRUE(testing::waitUntil([&] { return stored("gemini_model_text") == "x-model"; }));
  ASSERT_TRUE(testing::waitUntil([&] { return shown(text) == "x-model"; }));
  EXPECT_TRUE(card.resetModels().get_visible());

  // A second kind is changed as well, to show that the reset clears more than the text model.
  choose(card.picker(AiModelKind::video), "veo-3.0-generate-001");
  ASSERT_TRUE(
      testing::waitUntil([&] { return stored("gemini_model_video") == "veo-3.0-generate-001"; }));
  card.resetModels().clicked();
  ASSERT_TRUE(testing::waitUntil(
      [&] { return !stored("gemini_model_text") && !stored("gemini_model_video"); }));
  ASSERT_TRUE(testing::waitUntil([&] { return !card.resetModels().get_visible(); }));
  // The pickers return to their defaults because the keys are gone; no default name is written.
  EXPECT_EQ(shown(text), "gemini-2.5-flash");
  EXPECT_EQ(shown(card.picker(AiModelKind::video)), "veo-3.0-fast-generate-001");
}

}  // namespace
}  // namespace tandrel
