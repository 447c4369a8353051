#pragma once

#include <gtkmm/entry.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ai/ai_model_choices.h"
#include "app/ui/settings_card.h"
#include "controls/ui/labeled_dropdown.h"

namespace tandrel {

class GeminiClient;
class ToggleRow;

// The entry value of "Other…" among a picker's model names: no name holds a
// NUL character.
inline const std::string kCustomModelEntry = std::string("\0custom", 7);

// "AI (Gemini)": the AI switch, the API key (saved in the secret store, never
// shown unless asked for), the connection test, the Pro switch and the five
// model pickers. Its own state: whether the key is hidden, the loaded model
// names and the last status.
class AiSettingsCard : public SettingsCard {
 public:
  explicit AiSettingsCard(tandrel::Container& container);
  ~AiSettingsCard() override;

  ToggleRow& enabled() { return *enabled_; }
  ToggleRow& usePro() { return *usePro_; }
  Gtk::Entry& keyField() { return keyField_; }
  std::string keyLabel() const { return keyLabel_.get_text(); }
  Gtk::Button& eyeButton() { return *eye_; }
  Gtk::Button& saveButton() { return *save_; }
  Gtk::Button& testButton() { return *test_; }
  Gtk::Button& studioLink() { return *studio_; }
  Gtk::Button& resetModels() { return *reset_; }
  // The status, or empty while none is shown.
  std::string statusText() const;
  LabeledDropdown<std::string>& picker(AiModelKind kind) {
    return *pickers_[static_cast<int>(kind)];
  }
  // The names the picker offers, "Other…" left out.
  std::vector<std::string> pickerNames(AiModelKind kind) const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  using ClientPtr = std::shared_ptr<const GeminiClient>;
  void withClient(std::function<void(ClientPtr)> then);
  void clientChanged();
  void loadModels();
  void save();
  void testConnection();
  void setStatus(const std::optional<std::string>& status);
  void showKeyState();
  void showPickers();
  void chosen(AiModelKind kind, const std::string& name);

  tandrel::Container& container_;
  // State of the card.
  bool obscured_ = true;
  std::vector<std::string> modelNames_;
  std::optional<std::string> status_;

  bool drawn_ = false;
  std::vector<std::function<void(ClientPtr)>> waitingForClient_;
  // Answers of work on a worker are dropped once the card is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  ToggleRow* enabled_;
  ToggleRow* usePro_;
  Gtk::Label keyLabel_;
  Gtk::Entry keyField_;
  Gtk::Button* eye_;
  Gtk::Button* save_;
  Gtk::Button* test_;
  Gtk::Label statusLine_;
  Gtk::Button* studio_;
  std::array<LabeledDropdown<std::string>*, 5> pickers_{};
  std::array<std::vector<std::string>, 5> shownChoices_;
  Gtk::Button* reset_;
  std::vector<Subscription> watching_;
};

}  // namespace tandrel
