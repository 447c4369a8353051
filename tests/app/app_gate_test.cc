/*
 * Drives the start-up gate through its stages, language, introduction, set-up and app, in a real
 * window. A test starts the root with chosen settings, program status and provider overrides,
 * through startAt or the base fixture's startWith, then acts on the stage's page and waits for the
 * next stage or for a stored setting. The stage follows from the stored flags and the readiness of
 * the programs, so the tests move it by pressing buttons, writing flags or deleting a program.
 * Routed pages exist only in the app stage; in the others a route change is merely recorded.
 */
#include "app/ui/app_gate.h"

#include <gtest/gtest.h>
#include <gtkmm.h>
#include <sys/stat.h>

#include <atomic>
#include <future>

#include "app_root_fixture.h"

#include "app/onboarding_steps.h"
#include "app/ui/check_card.h"
#include "app/ui/home_shell.h"
#include "app/ui/language_chip.h"
#include "app/ui/language_choice_screen.h"
#include "app/ui/language_dropdown.h"
#include "app/ui/onboarding_flow.h"
#include "app/ui/slide_fade_in.h"
#include "app/ui/staggered_entrance.h"
#include "app/ui/step_progress_bar.h"
#include "app/ui_language_providers.h"
#include "core/http_client.h"
#include "core/shell_providers.h"
#include "core/tool_probes.h"
#include "l10n/app_localizations.h"
#include "media/download_providers.h"
#include "media/setup_status.h"
#include "media/ui/tool_setup_screen.h"
#include "media/yt_dlp_updater.h"
#include "support/fake_http_server.h"
#include "transcribe/transcription_providers.h"
#include "transcribe/whisper_model_store.h"

namespace tandrel {
namespace {

using testing::findWidgetByName;
using testing::hasLabel;
using testing::openConfirmDialogs;
using testing::waitUntil;
using Encoders = AsyncValue<std::vector<VideoEncoder>>;

// Nothing is missing and the encoder probe has already answered, so readiness alone gives the gate
// no reason to show the set-up stage.
SetupStatus everythingFound() {
  return {true, true, true, true, Encoders::data({VideoEncoder::x264})};
}

class AppGateTest : public testing::AppRootTest {
 protected:
  std::vector<ProviderOverride> offline() {
    return testing::offlineDownloads(dir_.path(), server_);
  }
  // Starts the root with the downloads offline. The default status reports every program found;
  // std::nullopt leaves the real readiness in place, worked out from the locator that the test
  // supplies.
  AppRoot& startAt(std::map<std::string, std::string> settings,
                   std::optional<SetupStatus> status = everythingFound(),
                   std::vector<ProviderOverride> more = {}) {
    for (auto& o : offline()) more.push_back(std::move(o));
    // Overrides are compared by the provider's address. A test that brings no system locale gets
    // "C" and "UTC", so the first language guess does not depend on the machine.
    if (std::none_of(more.begin(), more.end(), [](const ProviderOverride& o) {
          return o.provider == &systemLocaleProvider;
        })) {
      more.push_back(systemLocaleProvider.overrideWithValue(SystemLocale{"C", "UTC"}));
    }
    return startWith({.settings = std::move(settings), .status = status, .more = std::move(more)});
  }
  StartupStage stage() { return root_->gate().stage(); }
  SettingsNotifier& settings() { return container_->notifier(settingsProvider)->settings(); }
  // Null when the current stage shows a page of another type. Ask again after a language or stage
  // change, because the gate may have replaced the page and an older pointer would dangle.
  template <class Page>
  Page* page() {
    return dynamic_cast<Page*>(root_->gate().stagePage());
  }
  // The start page, the project list, is the first routed page.
  bool routedPageShown() { return findWidgetByName(*root_, "project-list-screen") != nullptr; }
  // Sends a real pointer click to the middle of the widget. The ASSERT returns from this helper
  // only, so after a failed wait the calling test still goes on.
  void tap(Gtk::Widget& widget) {
    // A page built just now is laid out and mapped on the next frame.
    ASSERT_TRUE(waitUntil([&] { return widget.get_mapped() && widget.get_allocated_width() > 1; }));
    testing::settle();
    const auto allocation = widget.get_allocation();
    // Coordinates are relative to the widget: one of 200 by 60 is clicked at 100, 30. The time
    // rises with each click, starting at 1001, so no two clicks carry the same one.
    testing::PointerEvents(widget).click(allocation.get_width() / 2.0,
                                         allocation.get_height() / 2.0, ++eventTime_);
  }
  bool waitForStage(StartupStage expected) {
    return waitUntil([&] { return stage() == expected; });
  }

  testing::FakeHttpServer server_;
  guint32 eventTime_ = 1000;
};

TEST_F(AppGateTest, AFirstStartLeadsThroughLanguageIntroductionAndSetUp) {
  // With no flag stored, all three stages come before the app, the set-up stage included, although
  // the status reports every program found.
  auto& root = startAt({});
  EXPECT_EQ(stage(), StartupStage::language);
  auto* shell = &root.shell();
  EXPECT_FALSE(routedPageShown());
  ASSERT_NE(page<LanguageChoiceScreen>(), nullptr);
  // The guess from a system without a language of its own.
  ASSERT_TRUE(waitUntil([&] { return container_->read(settingsProvider).locale == "en"; }));
  // The entrance animation must have ended, so that the screenshot and the tap meet the cards in
  // their final places.
  ASSERT_TRUE(waitUntil([&] { return page<LanguageChoiceScreen>()->entranceValue() >= 1; }));
  window_.screenshot("gate_language");
  tap(*findWidgetByName(*page<LanguageChoiceScreen>(), "language-card-ar"));
  ASSERT_TRUE(waitUntil([&] { return container_->read(settingsProvider).locale == "ar"; }));
  tap(*findWidgetByName(*page<LanguageChoiceScreen>(), "language-card-en"));
  ASSERT_TRUE(waitUntil([&] { return container_->read(settingsProvider).locale == "en"; }));
  EXPECT_EQ(stage(), StartupStage::language) << "choosing alone does not end the stage";
  // The setting changes before the widgets do, so the English heading is waited for before the
  // page is asked for its button.
  ASSERT_TRUE(waitUntil([&] { return hasLabel(root, "Choose your language"); }));
  page<LanguageChoiceScreen>()->continueButton().clicked();
  ASSERT_TRUE(waitForStage(StartupStage::intro));
  EXPECT_TRUE(container_->read(settingsProvider).languageChosen);

  auto* intro = page<OnboardingFlow>();
  ASSERT_NE(intro, nullptr);
  window_.screenshot("gate_intro");
  intro->skipButton().clicked();
  ASSERT_TRUE(waitForStage(StartupStage::setup));
  EXPECT_NE(page<ToolSetupScreen>(), nullptr);
  EXPECT_FALSE(routedPageShown());

  page<ToolSetupScreen>()->continueButton().clicked();
  ASSERT_TRUE(waitForStage(StartupStage::app));
  EXPECT_TRUE(container_->read(settingsProvider).setupDone);
  EXPECT_TRUE(routedPageShown());
  EXPECT_EQ(&root.shell(), shell) << "one shell for the whole run";
  EXPECT_EQ(root.location(), "/projects");
}

TEST_F(AppGateTest, GetStartedOnTheLastStepEndsTheIntroduction) {
  // Only onboarding_done is missing: the introduction shows first, and nothing stands between it
  // and the app.
  startAt({{"language_chosen", "true"}, {"locale", "en"}, {"setup_done", "true"}});
  auto* intro = page<OnboardingFlow>();
  ASSERT_NE(intro, nullptr);
  intro->goToStep(6);
  EXPECT_FALSE(intro->skipButton().get_visible());
  EXPECT_TRUE(hasLabel(intro->nextButton(), "Get started"));
  window_.screenshot("gate_intro_last_step");
  intro->nextButton().clicked();
  ASSERT_TRUE(waitForStage(StartupStage::app)) << "set-up done and the programs found";
  EXPECT_TRUE(routedPageShown());
}

TEST_F(AppGateTest, AFailedFlagWriteKeepsTheStageAndSaysWhy) {
  // A database that cannot be opened fails every write.
  auto& root = startWith({.settings = {{"locale", "en"}},
                          .status = everythingFound(),
                          .more = offline(),
                          .database = dir_ / "missing" / "folder" / "t.sqlite"});
  // The gate reads the settings from the map given to the start, so it comes up on the language
  // stage even though the database cannot be opened.
  ASSERT_NE(page<LanguageChoiceScreen>(), nullptr);
  page<LanguageChoiceScreen>()->continueButton().clicked();
  auto& host = root.gate().stageHost();
  ASSERT_TRUE(waitUntil([&] { return host.shownMessage().has_value(); }));
  EXPECT_FALSE(host.shownMessage()->text.empty());
  // Checked only once the message shows. By then the write has failed, so an unchanged stage and
  // flag are the result and not merely a look taken too early.
  EXPECT_EQ(stage(), StartupStage::language);
  EXPECT_FALSE(container_->read(settingsProvider).languageChosen);
  window_.screenshot("gate_write_failed");
}

TEST_F(AppGateTest, AStageClosesTheOpenPageAndTheGateRebuildsItAtTheSameLocation) {
  auto& root = startAt({{"locale", "en"},
                        {"language_chosen", "true"},
                        {"onboarding_done", "true"},
                        {"setup_done", "true"}});
  root.go("/jobs");
  auto* jobs = findWidgetByName(root, "jobs-screen");
  ASSERT_NE(jobs, nullptr);
  bool destroyed = false;
  // sigc++ calls this when the C++ object is destroyed, which tells a destroyed page from one that
  // is only hidden or out of the tree.
  jobs->add_destroy_notify_callback(&destroyed, [](void* flag) -> void* {
    *static_cast<bool*>(flag) = true;
    return nullptr;
  });
  auto* shell = &root.shell();

  // "Show the welcome guide again".
  settings().setValue("onboarding_done", "false");
  ASSERT_TRUE(waitForStage(StartupStage::intro)) << "the language was chosen before";
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(findWidgetByName(root, "jobs-screen"), nullptr);
  // Moving during a stage only records the location.
  root.go("/exports");
  EXPECT_EQ(findWidgetByName(root, "exports-screen"), nullptr);
  EXPECT_EQ(root.location(), "/exports");

  page<OnboardingFlow>()->skipButton().clicked();
  ASSERT_TRUE(waitForStage(StartupStage::app));
  // The app stage opens the location recorded during the introduction, /exports, and not the /jobs
  // page that was open when the stage began.
  EXPECT_NE(findWidgetByName(root, "exports-screen"), nullptr);
  EXPECT_EQ(&root.shell(), shell);
}

TEST_F(AppGateTest, TheReopenQuestionWaitsForTheAppAndIsAskedOnce) {
  startWith({.restoredRoute = "/exports",
             .settings = {{"locale", "en"}, {"language_chosen", "true"}, {"setup_done", "true"}},
             .status = everythingFound(),
             .more = offline()});
  ASSERT_EQ(stage(), StartupStage::intro);
  // That nothing happens cannot be waited for, so the main loop runs for 200 ms to give a question
  // asked too early the time to appear.
  testing::pumpFor(200);
  EXPECT_TRUE(openConfirmDialogs().empty()) << "nothing is asked over the introduction";
  page<OnboardingFlow>()->skipButton().clicked();
  ASSERT_TRUE(waitForStage(StartupStage::app));
  ASSERT_TRUE(waitUntil([] { return !openConfirmDialogs().empty(); }));
  openConfirmDialogs()[0]->popWithTrue();
  EXPECT_EQ(root_->location(), "/exports");

  // A second pass through the introduction reaches the app stage again in the same run. The
  // restored route was already answered, so no dialog may follow.
  settings().setValue("onboarding_done", "false");
  ASSERT_TRUE(waitForStage(StartupStage::intro));
  page<OnboardingFlow>()->skipButton().clicked();
  ASSERT_TRUE(waitForStage(StartupStage::app));
  testing::pumpFor(200);
  EXPECT_TRUE(openConfirmDialogs().empty());
}

TEST_F(AppGateTest, ADeletedProgramReturnsTheSetUpStageWhenTheWindowRegainsFocus) {
  // The real readiness: programs in the test's folder and an installed model.
  auto tools = dir_ / "tools";
  std::map<Tool, std::string> overrides;
  for (Tool tool : {Tool::ffmpeg, Tool::ffprobe, Tool::whisper, Tool::ytDlp}) {
    const auto path = tools / std::string(toolFileName(tool));
    // The script does nothing: the locator below only asks whether the file is there and
    // executable, hence the mode 0755.
    testing::writeFile(path, "#!/bin/sh\n");
    ::chmod(path.c_str(), 0755);
    overrides[tool] = path.string();
  }
  auto model = dir_ / "models" / "ggml-small.bin";
  testing::writeFile(model, "");
  // One byte above the limit for an incomplete model, so the file counts as installed. Resizing
  // extends it without writing any content.
  std::filesystem::resize_file(model, WhisperModelStore::kIncompleteModelBytes + 1);
  ToolLocator locator;
  locator.overrides = overrides;
  // Only paths in the test's folder count, so an ffprobe installed on the machine cannot stand in
  // for the one deleted below.
  locator.isExecutable = [root = tools.string()](const std::string& path) {
    return path.starts_with(root) && isExecutableFile(path);
  };
  FfmpegInfo info;
  // The empty scripts cannot answer a probe, so its result is supplied here.
  info.hardwareEncoders = {VideoEncoder::x264};
  // The X server may give the new window the focus at any moment, from its
  // mapping on; the gate rightly looks then, so the quiet check holds only
  // while none came. The counter is connected before the window shows.
  int focusIns = 0;
  // Connected ahead of the default handler, and it returns false, so the event travels on and the
  // gate still sees it.
  auto counter = window_.window().signal_focus_in_event().connect(
      [&](GdkEventFocus*) {
        ++focusIns;
        return false;
      },
      false);
  startAt(
      {{"locale", "en"}, {"onboarding_done", "true"}, {"setup_done", "true"}}, std::nullopt,
      {toolLocatorProvider.overrideWithValue(locator), ffmpegInfoProvider.overrideWithValue(info)});
  ASSERT_EQ(stage(), StartupStage::app);
  // The probe's answer comes on a later turn of the main loop and makes the
  // status be read again, files included: it must be in before the file goes.
  ASSERT_TRUE(
      waitUntil([&] { return !container_->read(setupStatusProvider).encoders.isLoading(); }));

  // Counted from here, so focus events that came during the start do not matter.
  const int focusInsBefore = focusIns;
  std::filesystem::remove(tools / "ffprobe");
  testing::pumpFor(50);
  if (focusIns == focusInsBefore) {
    EXPECT_EQ(stage(), StartupStage::app) << "nothing looks while the window keeps the focus";
  }
  // The handler holds a reference to a local variable, and its count is no longer needed once the
  // test sends a focus event itself.
  counter.disconnect();
  GdkEvent* focus = gdk_event_new(GDK_FOCUS_CHANGE);
  focus->focus_change.in = TRUE;
  // gdk_event_free releases the event's window, so the event needs a reference of its own; without
  // it the real window would lose one.
  focus->focus_change.window = GDK_WINDOW(g_object_ref(window_.window().get_window()->gobj()));
  // Delivered straight to the widget, so the check does not depend on the X server giving the
  // window the focus.
  gtk_widget_send_focus_change(GTK_WIDGET(window_.window().gobj()), focus);
  gdk_event_free(focus);
  ASSERT_TRUE(waitForStage(StartupStage::setup));
  EXPECT_FALSE(routedPageShown());
}

TEST_F(AppGateTest, TheAppOpensWhileTheProbeRunsAndFollowsItsAnswer) {
  // Both cases start in the app stage while the probe runs. /bin/false exits with an error on each
  // call, so that probe fails and the gate must fall back to set-up.
  struct Case {
    const char* name;
    // What answers as FFmpeg: the real one, or a program that fails every call.
    std::string ffmpeg;
    StartupStage afterProbe;
  } cases[] = {
      {"real FFmpeg", "/usr/bin/ffmpeg", StartupStage::app},
      {"the probe fails", "/bin/false", StartupStage::setup},
  };
  auto model = dir_ / "models" / "ggml-base.bin";
  testing::writeFile(model, "");
  std::filesystem::resize_file(model, WhisperModelStore::kIncompleteModelBytes + 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ToolLocator locator;
    locator.overrides = {{Tool::ffmpeg, c.ffmpeg},
                         {Tool::ffprobe, "/usr/bin/ffprobe"},
                         {Tool::whisper, testing::fixturePath("bin/whisper-cli").string()},
                         {Tool::ytDlp, testing::fixturePath("bin/yt-dlp").string()}};
    startAt({{"locale", "en"}, {"onboarding_done", "true"}, {"setup_done", "true"}}, std::nullopt,
            {toolLocatorProvider.overrideWithValue(locator)});
    // The probe may already have answered when startAt returns, so the early stage is checked only
    // while it is still loading.
    if (container_->read(setupStatusProvider).encoders.isLoading()) {
      EXPECT_EQ(stage(), StartupStage::app) << "the probe is not waited for";
    }
    // The real probe runs FFmpeg several times: on a loaded machine that
    // takes longer than a page does.
    ASSERT_TRUE(waitUntil(
        [&] { return !container_->read(setupStatusProvider).encoders.isLoading(); }, 90000));
    testing::settle();
    EXPECT_EQ(stage(), c.afterProbe);
    // The root goes before the container it was built over, and both are gone before the next case
    // starts.
    window_.window().remove();
    container_.reset();
  }
}

TEST_F(AppGateTest, TappedLanguageWinsOverALateCountryAnswer) {
  // Holds the country lookup back until the test releases it. The lookup captures only the shared
  // future, so if the test ends early, the promise is destroyed, the future becomes ready and the
  // lookup does not wait forever.
  auto release = std::make_shared<std::promise<void>>();
  auto released = release->get_future().share();
  startAt({}, everythingFound(),
          {systemLocaleProvider.overrideWithValue(SystemLocale{"de_DE.UTF-8", "Europe/Berlin"}),
           geoCountryLookupProvider.overrideWithValue([released] {
             released.wait();
             return std::optional<std::string>("ID");
           })});
  // The guess from the system after the first frame: German is not offered.
  ASSERT_TRUE(waitUntil([&] { return container_->read(settingsProvider).locale == "en"; }));
  // Written directly, so that the tap on English below is a real change, from "fr" to "en".
  settings().setValue("locale", "fr");
  auto* language = page<LanguageChoiceScreen>();
  // The language change can replace the page, so each turn asks for it again. Card 8 is the French
  // one.
  ASSERT_TRUE(waitUntil([&] {
    language = page<LanguageChoiceScreen>();
    return language && language->cards()[8]->selected() && language->entranceValue() >= 1;
  }));
  tap(*findWidgetByName(*language, "language-card-en"));
  ASSERT_TRUE(waitUntil([&] { return container_->read(settingsProvider).locale == "en"; }));
  // The answer "ID" arrives only after the tap. Without a choice by the user it would turn the
  // language to "id", as the next test shows.
  release->set_value();
  ASSERT_TRUE(waitUntil([&] { return container_->read(geoCountryProvider).hasValue(); }));
  testing::pumpFor(100);
  EXPECT_EQ(container_->read(settingsProvider).locale, "en");
  // A page rebuilt for another language keeps the flags.
  settings().setValue("locale", "nl");
  ASSERT_TRUE(waitUntil([&] {
    auto* shown = page<LanguageChoiceScreen>();
    return shown && shown->cards()[6]->selected();
  }));
  testing::pumpFor(100);
  EXPECT_EQ(container_->read(settingsProvider).locale, "nl");
}

TEST_F(AppGateTest, TheCountryAnswerReplacesTheGuessUntilTheUserChooses) {
  // The system suggests "en" and the country "id", so the expected value can only come from the
  // country answer.
  startAt({}, everythingFound(),
          {systemLocaleProvider.overrideWithValue(SystemLocale{"en_US.UTF-8", "Europe/Berlin"}),
           geoCountryProvider.overrideWithValue(std::optional<std::string>("ID"))});
  ASSERT_TRUE(waitUntil([&] { return container_->read(settingsProvider).locale == "id"; }));
  testing::pumpFor(150);
  EXPECT_EQ(container_->read(settingsProvider).locale, "id") << "no later guess overrides it";
  EXPECT_TRUE(page<LanguageChoiceScreen>()->cards()[0]->selected());
}

TEST_F(AppGateTest, TheGuideShownAgainKeepsTheStoredLanguage) {
  // A user without "language_chosen" who asks for the guide again.
  startAt({{"locale", "fr"}, {"onboarding_done", "true"}, {"setup_done", "true"}},
          everythingFound(),
          {systemLocaleProvider.overrideWithValue(SystemLocale{"C", "Asia/Jakarta"}),
           geoCountryProvider.overrideWithValue(std::optional<std::string>("ID"))});
  // Time zone and country both point to "id", so a new guess would show as a change from "fr".
  // Without language_chosen the guide starts at the language stage and not at the introduction.
  settings().setValue("onboarding_done", "false");
  ASSERT_TRUE(waitForStage(StartupStage::language));
  testing::pumpFor(200);
  EXPECT_EQ(container_->read(settingsProvider).locale, "fr");
}

TEST_F(AppGateTest, ALanguageChangeKeepsTheIntroductionsStep) {
  auto& root = startAt({{"locale", "en"}, {"language_chosen", "true"}});
  page<OnboardingFlow>()->goToStep(3);
  // Setting the active entry emits the combo box's changed signal, as a user's pick does.
  page<OnboardingFlow>()->languageChip().dropdown().set_active_id("es");
  const auto spanish = AppLocalizations::forLocale("es");
  ASSERT_TRUE(waitUntil([&] { return hasLabel(root, spanish.onboardingExportsTitle()); }));
  // The page is asked for again, since the new language may have rebuilt it. Step 3 must survive
  // that, and the stage must not move.
  EXPECT_EQ(page<OnboardingFlow>()->step(), 3);
  EXPECT_EQ(page<OnboardingFlow>()->languageChip().dropdown().code(), "es");
  EXPECT_EQ(stage(), StartupStage::intro);
}

}  // namespace
}  // namespace tandrel
