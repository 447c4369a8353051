#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/reel_actions.h"
#include "controls/ui/shared_dialog.h"
#include "core/db/row_records.h"
#include "media/ui/multicam_angle_sources_dialog.h"

namespace Gtk {
class CheckButton;
class Entry;
class RadioButton;
}  // namespace Gtk

namespace tandrel {

class ChoiceCard;

// Kind, title and aspect of a new empty reel. Confirm (or Enter in the
// title field) answers the choice with the title trimmed, or the default
// title when nothing but spaces was typed.
class NewReelDialog : public SharedDialog {
 public:
  NewReelDialog(Gtk::Widget& context, const std::string& defaultTitle,
                std::function<void(std::optional<NewReelChoice>)> onResult);
  ~NewReelDialog() override;

  Gtk::Entry& titleField() { return *title_; }
  void chooseKind(ReelKind kind);
  void chooseAspect(ReelAspect aspect);
  ReelKind kind() const { return kind_; }
  ReelAspect aspect() const { return aspect_; }

 protected:
  void answered(bool confirmed) override;

 private:
  std::string defaultTitle_;
  std::function<void(std::optional<NewReelChoice>)> onResult_;
  ReelKind kind_ = ReelKind::reel;
  ReelAspect aspect_ = ReelAspect::portrait9x16;
  ChoiceCard* reelCard_;
  ChoiceCard* videoCard_;
  Gtk::Entry* title_;
  std::map<ReelAspect, Gtk::RadioButton*> aspects_;
};

// Shows the dialog; the answer goes to onResult once. Fits `NewReelDialog`
// of the reel actions.
void showNewReelDialog(Gtk::Widget& context, const std::string& defaultTitle,
                       std::function<void(std::optional<NewReelChoice>)> onResult);

}  // namespace tandrel
