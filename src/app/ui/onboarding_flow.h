#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>

#include "app/ui/brand_backdrop.h"

namespace tandrel {

class AccentButton;
class LanguageChip;
class OnboardingSteps;
class SlideFadeIn;
class StageIllustration;
class StepProgressBar;

// The introduction of the start-up gate: seven steps, each a title, a short
// explanation and its animated illustration, paged with the buttons, the
// step marks or the arrow keys and Enter. The step lives in `steps`, which
// outlives the page, so a page rebuilt for another language stays on the
// same step. Finishing or skipping calls onFinish. Main thread.
class OnboardingFlow : public BrandBackdrop {
 public:
  static constexpr long long kIllustrationCycleUs = 4'000'000;

  OnboardingFlow(OnboardingSteps& steps, std::string locale,
                 std::function<void(const std::string& code)> onLocaleChosen,
                 std::function<void()> onFinish);
  ~OnboardingFlow() override;

  // The only way the step changes (see OnboardingSteps::goToStep).
  void goToStep(int n);

  int step() const;
  StepProgressBar& progressBar() { return *progress_; }
  SlideFadeIn* content() { return content_; }
  StageIllustration* illustration() { return illustration_; }
  LanguageChip& languageChip() { return *chip_; }
  Gtk::Button& skipButton() { return skip_; }
  Gtk::Button& nextButton();
  Gtk::Button& backButton();
  const Gtk::Label& counter() const { return counter_; }

 protected:
  void on_map() override;
  void on_unmap() override;

 private:
  void showStep();
  bool onKey(GdkEventKey* event);

  OnboardingSteps& steps_;
  std::function<void()> onFinish_;
  Gtk::Box page_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Button skip_;
  LanguageChip* chip_;
  StepProgressBar* progress_;
  Gtk::Label counter_;
  Gtk::Box contentSlot_{Gtk::ORIENTATION_VERTICAL};
  SlideFadeIn* content_ = nullptr;
  StageIllustration* illustration_ = nullptr;
  Gtk::Box buttons_{Gtk::ORIENTATION_HORIZONTAL};
  AccentButton* back_ = nullptr;
  AccentButton* next_ = nullptr;
  long long cycleStartUs_ = -1;
  unsigned tickId_ = 0;
};

}  // namespace tandrel
