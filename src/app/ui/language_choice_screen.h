#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/ui/brand_backdrop.h"

namespace Gtk {
class Button;
}

namespace tandrel {

class CheckCard;
class LanguagePreselection;
class StaggeredEntrance;

// The language stage of the start-up gate: the ten interface languages as
// cards (own name over the English name), the one of the current code
// selected, entering one after another over 700 ms, and Continue. A tap
// marks the choice as the user's in `preselection` and reports the code;
// onFirstFrame runs once after the page was first drawn. Main thread.
class LanguageChoiceScreen : public BrandBackdrop {
 public:
  static constexpr int kEntranceMs = 700;

  struct Callbacks {
    std::function<void(const std::string& code)> onChosen;
    std::function<void()> onContinue;
    std::function<void()> onFirstFrame;
  };

  // playEntrance is false for a page rebuilt within the stage (another
  // language): its cards are in place at once.
  LanguageChoiceScreen(LanguagePreselection& preselection, const std::string& locale,
                       Callbacks callbacks, bool playEntrance = true);
  ~LanguageChoiceScreen() override;

  const std::vector<CheckCard*>& cards() const { return cards_; }
  const std::vector<StaggeredEntrance*>& entrances() const { return entrances_; }
  double entranceValue() const { return entranceValue_; }
  Gtk::Button& continueButton();

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_map() override;
  void on_unmap() override;

 private:
  void setEntranceValue(double value);

  LanguagePreselection& preselection_;
  Callbacks callbacks_;
  std::vector<CheckCard*> cards_;
  std::vector<StaggeredEntrance*> entrances_;
  Gtk::Button* continue_ = nullptr;
  double entranceValue_ = 0;
  long long entranceStartUs_ = -1;
  unsigned tickId_ = 0;
  bool firstFrameSeen_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tandrel
