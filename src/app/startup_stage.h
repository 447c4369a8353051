#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "core/main_loop.h"
#include "media/setup_status.h"

// The start-up gate's decision: which stage a start shows before the routed
// pages, from three settings flags and the readiness of the programs.

namespace tandrel {

struct AppSettings;
struct SetupStatus;
class SettingsNotifier;

// In the order a new user meets them; app shows the routed page.
enum class StartupStage { language, intro, setup, app };

// Whether the programs need the set-up stage: a program or the model is
// missing, the encoder probe failed or found no encoder. A probe still
// running does not count, so a start with everything in place is not held.
bool needsSetup(const SetupStatus& status);

// The stage for the flags: the language and the introduction until
// "onboarding_done", then set-up until "setup_done" and as long as
// needsSetup holds, then the application.
StartupStage startupStage(const AppSettings& settings, bool needsSetup);

// Completion of each stage: stores the flag's key as "true". done gets the
// write's outcome; on a failed write the flag stays off.
using StageDone = std::function<void(Result<void>)>;
void markLanguageChosen(SettingsNotifier& settings, StageDone done);
void markOnboardingDone(SettingsNotifier& settings, StageDone done);
void markSetupDone(SettingsNotifier& settings, StageDone done);

// One language of the interface.
struct UiLanguage {
  std::string_view code;
  // In the language itself.
  std::string_view ownName;
  std::string_view englishName;
};

// The ten interface languages in display order.
const std::array<UiLanguage, 10>& supportedUiLanguages();

// The stored code when it is one of the ten, else "id".
std::string normalizeUiLanguage(std::string_view code);

}  // namespace tandrel
