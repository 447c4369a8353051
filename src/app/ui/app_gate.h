#pragma once

#include <gtkmm/stack.h>

#include <functional>
#include <memory>
#include <optional>

#include "app/onboarding_steps.h"
#include "app/startup_stage.h"
#include "controls/ui/message_bar.h"
#include "core/subscription.h"

namespace tandrel {

class Container;
class HomeShell;
class LanguagePreselection;
class Messenger;

// The start-up gate between the route table and the routed pages: shows the
// page of the pending start-up stage (language, introduction, set-up) or the
// home shell with its routed page, crossfading between the two. Follows the
// three flags of the settings and, once the introduction is done, whether
// the programs need setting up (before its first frame from the files alone,
// after it also from the FFmpeg probe); a window that regains the focus
// looks at the programs' files again. While a stage shows, the routed page is
// destroyed but the shell itself stays. Each stage keeps its state (the
// introduction's step, the language page's preselection) for as long as it
// lasts, across pages rebuilt for another language. Main thread.
class AppGate : public Gtk::Stack {
 public:
  // showRoutedPage builds the routed page into the shell; called on
  // entering the app stage and by rebuild() there.
  AppGate(tandrel::Container& container, Messenger& messenger, HomeShell& shell,
          std::function<void()> showRoutedPage);
  ~AppGate() override;

  StartupStage stage() const { return stage_; }
  // Builds the shown page again (after a language change).
  void rebuild();
  // The page of the current stage; null at the app stage.
  Gtk::Widget* stagePage() const { return stage_ == StartupStage::app ? nullptr : stagePage_; }
  MessageBarHost& stageHost() { return stageHost_; }

 private:
  struct LanguageStage;

  StartupStage decide();
  void update();
  void enter(StartupStage stage);
  void buildStagePage();
  void dropStagePage();
  void watchSetupStatus();
  void languageStageBegins();
  void storeLocale(const std::string& code);
  void applyCountry();
  // Runs a flag write; a failure shows its message over the stage page.
  void complete(void (*mark)(SettingsNotifier&, StageDone));

  tandrel::Container& container_;
  Messenger& messenger_;
  HomeShell& shell_;
  std::function<void()> showRoutedPage_;
  StartupStage stage_ = StartupStage::app;
  bool entered_ = false;
  MessageBarHost stageHost_;
  Gtk::Widget* stagePage_ = nullptr;
  std::optional<OnboardingSteps> intro_;
  std::unique_ptr<LanguageStage> language_;
  Subscription settingsChanged_;
  Subscription setupChanged_;
  bool watchingSetup_ = false;
  bool firstFrameDrawn_ = false;
  sigc::connection firstDraw_;
  sigc::connection focusIn_;
  sigc::connection transitionDone_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tandrel
