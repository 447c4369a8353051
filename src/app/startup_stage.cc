/*
 * Decides what a start shows and stores the flags behind that decision. needsSetup reduces the
 * programs' status to a yes or no, which startupStage weighs with the stored flags; the mark
 * functions write those flags as text settings.
 */
#include "app/startup_stage.h"

#include "core/app_settings.h"
#include "core/settings_notifier.h"
#include "core/setup_providers.h"
#include "media/setup_status.h"

namespace tandrel {

bool needsSetup(const SetupStatus& status) {
  if (!status.ffmpegReady || !status.whisperReady || !status.ytDlpReady || !status.modelReady) {
    return true;
  }
  // Checked before the list, so a failed probe asks for set-up even if an earlier answer is still
  // held.
  if (status.encoders.hasError()) return true;
  // A probe run again keeps its previous answer until it ends, so a retry
  // does not flash the application in between.
  if (const auto* list = status.encoders.valueOrNull()) return list->empty();
  return false;
}

StartupStage startupStage(const AppSettings& settings, bool needsSetup) {
  // The language flag counts only until onboarding is done; after that, a missing language choice
  // no longer brings its stage back.
  if (!settings.onboardingDone) {
    return settings.languageChosen ? StartupStage::intro : StartupStage::language;
  }
  // Either condition is enough: a finished set-up reappears when, say, a program has gone missing.
  if (!settings.setupDone || needsSetup) return StartupStage::setup;
  return StartupStage::app;
}

void markLanguageChosen(SettingsNotifier& settings, StageDone done) {
  settings.setValue("language_chosen", "true", std::move(done));
}

void markOnboardingDone(SettingsNotifier& settings, StageDone done) {
  settings.setValue("onboarding_done", "true", std::move(done));
}

void markSetupDone(SettingsNotifier& settings, StageDone done) {
  settings.setValue("setup_done", "true", std::move(done));
}

const std::array<UiLanguage, 10>& supportedUiLanguages() {
  static const std::array<UiLanguage, 10> languages = {{
      {"id", "Bahasa Indonesia", "Indonesian"},
      {"en", "English", "English"},
      {"ms", "Bahasa Melayu", "Malay"},
      {"ar", "العربية", "Arabic"},
      {"hi", "हिन्दी", "Hindi"},
      {"zh", "简体中文", "Chinese (Simplified)"},
      {"nl", "Nederlands", "Dutch"},
      {"es", "Español", "Spanish"},
      {"fr", "Français", "French"},
      {"pt", "Português", "Portuguese"},
  }};
  return languages;
}

std::string normalizeUiLanguage(std::string_view code) {
  return isUiLanguageCode(code) ? std::string(code) : "id";
}

}  // namespace tandrel
