#include "app/ui/app_gate.h"

#include <glibmm/main.h>
#include <gtkmm/window.h>

#include <tuple>

#include "app/language_preselection.h"
#include "app/ui/home_shell.h"
#include "app/ui/language_choice_screen.h"
#include "app/ui/onboarding_flow.h"
#include "app/ui_language_providers.h"
#include "controls/ui/run_with_error_snack_bar.h"
#include "core/container.h"
#include "core/logging.h"
#include "core/main_loop.h"
#include "core/settings_notifier.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "media/setup_status.h"
#include "media/ui/tool_setup_screen.h"
#include "transcribe/transcription_providers.h"
#include "transcribe/whisper_model_store.h"

namespace tandrel {

struct AppGate::LanguageStage {
  LanguagePreselection preselection;
  Subscription country;
  // Whether a page of this stage was shown already (a rebuilt page does not
  // play the cards' entrance again).
  bool shown = false;
};

namespace {

constexpr unsigned kCrossfadeMs = 250;

}  // namespace

AppGate::AppGate(tandrel::Container& container, Messenger& messenger, HomeShell& shell,
                 std::function<void()> showRoutedPage)
    : container_(container),
      messenger_(messenger),
      shell_(shell),
      showRoutedPage_(std::move(showRoutedPage)) {
  set_name("app-gate");
  set_transition_type(Gtk::STACK_TRANSITION_TYPE_CROSSFADE);
  set_transition_duration(kCrossfadeMs);
  set_homogeneous(false);
  stageHost_.set_name("stage-host");
  add(stageHost_, "stage");
  add(shell_, "app");
  stageHost_.show_all();
  shell_.show_all();

  try {
    settingsChanged_ = container.listen(
        settingsProvider,
        [](const AppSettings& s) {
          return std::tuple(s.onboardingDone, s.languageChosen, s.setupDone);
        },
        std::function<void(const std::tuple<bool, bool, bool>&)>(
            [this](const std::tuple<bool, bool, bool>&) { update(); }));
  } catch (const std::exception& error) {
    logger("AppGate").warning(std::string("settings unavailable: ") + error.what());
  }

  // The programs may have changed while the window was in the background.
  signal_hierarchy_changed().connect([this](Gtk::Widget*) {
    focusIn_.disconnect();
    if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
      focusIn_ = window->signal_focus_in_event().connect([this](GdkEventFocus*) {
        if (watchingSetup_) runGuarded([this] { container_.refresh(setupStatusProvider); });
        return false;
      });
    }
  });
  // After the first frame the gate follows the programs' readiness.
  firstDraw_ = signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>&) {
        firstDraw_.disconnect();
        Glib::signal_idle().connect_once([this, alive = std::weak_ptr<bool>(alive_)] {
          if (!alive.lock()) return;
          firstFrameDrawn_ = true;
          runGuarded([this] { update(); });
        });
        return false;
      },
      true);
  // The stage page fades out with the crossfade and goes once it is over.
  transitionDone_ = property_transition_running().signal_changed().connect([this] {
    if (!get_transition_running() && stage_ == StartupStage::app) dropStagePage();
  });
  update();
}

AppGate::~AppGate() {
  firstDraw_.disconnect();
  focusIn_.disconnect();
  transitionDone_.disconnect();
}

StartupStage AppGate::decide() {
  AppSettings settings;
  try {
    settings = container_.read(settingsProvider);
  } catch (const std::exception&) {
    // Without settings no flag could be stored: the gate stays open.
    return StartupStage::app;
  }
  // The programs count only once the introduction is done, so the first
  // stages never look for them. Before the first frame the files alone
  // decide: watching the readiness starts the FFmpeg probe, whose processes
  // would slow that frame down, and a running probe does not count anyway.
  bool setupNeeded = false;
  if (settings.onboardingDone) {
    if (firstFrameDrawn_) watchSetupStatus();
    try {
      setupNeeded =
          needsSetup(watchingSetup_ ? container_.read(setupStatusProvider)
                                    : programsStatus(container_.read(toolLocatorProvider),
                                                     *container_.read(whisperModelStoreProvider),
                                                     settings.whisperModel));
    } catch (const std::exception& error) {
      logger("AppGate").warning(std::string("set-up status unavailable: ") + error.what());
    }
  }
  return startupStage(settings, setupNeeded);
}

void AppGate::watchSetupStatus() {
  if (watchingSetup_) return;
  watchingSetup_ = true;
  try {
    setupChanged_ = container_.listen(
        setupStatusProvider, [](const SetupStatus& status) { return needsSetup(status); },
        std::function<void(const bool&)>([this](const bool&) { update(); }));
  } catch (const std::exception& error) {
    logger("AppGate").warning(std::string("set-up status unavailable: ") + error.what());
  }
}

void AppGate::update() {
  const StartupStage next = decide();
  if (entered_ && next == stage_) return;
  enter(next);
}

void AppGate::enter(StartupStage stage) {
  const bool first = !entered_;
  const StartupStage previous = stage_;
  entered_ = true;
  stage_ = stage;
  if (stage == StartupStage::app) {
    showRoutedPage_();
    set_visible_child(shell_);
    // Without a running crossfade (not mapped, or the first decision) the
    // stage page goes at once.
    if (!get_transition_running()) dropStagePage();
    return;
  }
  // The routed page closes (an open editor through its own save); the shell
  // and its listeners stay.
  if (first || previous == StartupStage::app) shell_.clearPage();
  dropStagePage();
  if (stage == StartupStage::intro) intro_.emplace();
  if (stage == StartupStage::language) languageStageBegins();
  buildStagePage();
  set_visible_child(stageHost_);
}

void AppGate::rebuild() {
  if (stage_ == StartupStage::app) {
    showRoutedPage_();
    return;
  }
  buildStagePage();
}

void AppGate::dropStagePage() {
  if (stagePage_) {
    stageHost_.remove();
    delete stagePage_;
    stagePage_ = nullptr;
  }
  // The stage's state goes with its page, never before it.
  if (stage_ != StartupStage::intro) intro_.reset();
  if (stage_ != StartupStage::language) language_.reset();
}

void AppGate::buildStagePage() {
  if (stagePage_) {
    stageHost_.remove();
    delete stagePage_;
    stagePage_ = nullptr;
  }
  const std::string locale = container_.read(settingsProvider).locale;
  Gtk::Widget* page = nullptr;
  switch (stage_) {
    case StartupStage::language: {
      LanguageChoiceScreen::Callbacks callbacks{
          .onChosen = [this](const std::string& code) { storeLocale(code); },
          .onContinue = [this] { complete(&markLanguageChosen); },
          .onFirstFrame =
              [this] {
                if (!language_ || stage_ != StartupStage::language) return;
                if (auto code = language_->preselection.afterFirstFrame()) storeLocale(*code);
              },
      };
      page = new LanguageChoiceScreen(language_->preselection, locale, std::move(callbacks),
                                      !language_->shown);
      language_->shown = true;
      break;
    }
    case StartupStage::intro:
      page = new OnboardingFlow(
          *intro_, locale, [this](const std::string& code) { storeLocale(code); },
          [this] { complete(&markOnboardingDone); });
      break;
    case StartupStage::setup:
      page = new ToolSetupScreen(container_, messenger_, [this] { complete(&markSetupDone); });
      break;
    case StartupStage::app:
      return;
  }
  stagePage_ = Gtk::manage(page);
  stageHost_.add(*stagePage_);
  stagePage_->show_all();
}

void AppGate::languageStageBegins() {
  auto& settings = container_.notifier(settingsProvider)->settings();
  // A language stored before the stage began (the introduction shown again)
  // is the user's: no guess replaces it.
  const bool mayPreselect = !settings.rawValue("locale").has_value();
  language_ = std::make_unique<LanguageStage>(
      LanguageStage{LanguagePreselection(container_.read(systemLocaleProvider), mayPreselect),
                    Subscription(), false});
  if (!mayPreselect) return;
  try {
    language_->country = container_.listen(geoCountryProvider, [this] { applyCountry(); });
    applyCountry();
  } catch (const std::exception& error) {
    logger("AppGate").fine(std::string("no country lookup: ") + error.what());
  }
}

void AppGate::applyCountry() {
  if (!language_ || stage_ != StartupStage::language) return;
  const auto answer = container_.read(geoCountryProvider);
  if (!answer.hasValue()) return;
  if (auto code = language_->preselection.countryAnswered(answer.value())) storeLocale(*code);
}

void AppGate::storeLocale(const std::string& code) {
  container_.notifier(settingsProvider)->settings().setValue("locale", code);
}

void AppGate::complete(void (*mark)(SettingsNotifier&, StageDone)) {
  Gtk::Widget& context = stagePage_ ? *stagePage_ : static_cast<Gtk::Widget&>(stageHost_);
  runWithErrorSnackBar(context, [this, mark](std::function<void(Result<void>)> done) {
    mark(container_.notifier(settingsProvider)->settings(), std::move(done));
  });
}

}  // namespace tandrel
