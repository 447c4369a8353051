#pragma once

#include <functional>
#include <optional>
#include <string>

#include "controls/ui/shared_dialog.h"
#include "core/db/row_records.h"
#include "core/subscription.h"

namespace Gtk {
class Button;
}

namespace tandrel {

class Container;

// How a new source is cut into a reel.
enum class CutMode { ai, manual, whole };

// Asks how to cut one source: with the AI clipping page (needs a transcript
// and AI access), by hand (needs a transcript) or as the whole video. A
// disabled option says why in its tooltip. Answers the mode, or none when
// closed without a choice.
class CutModeDialog : public SharedDialog {
 public:
  CutModeDialog(Gtk::Widget& context, tandrel::Container& container, const MediaAsset& asset,
                std::function<void(std::optional<CutMode>)> onResult);
  ~CutModeDialog() override;

  Gtk::Button& optionButton(CutMode mode);
  void choose(CutMode mode);

 protected:
  void answered(bool confirmed) override;

 private:
  void refresh();

  tandrel::Container& container_;
  MediaAsset asset_;
  std::function<void(std::optional<CutMode>)> onResult_;
  std::optional<CutMode> chosen_;
  bool hasTranscript_ = false;
  Gtk::Button* options_[3] = {nullptr, nullptr, nullptr};
  Subscription transcript_;
  Subscription aiAccess_;
};

// Shows the dialog (the one form of the start choice of a source). Returns
// it; it deletes itself once answered.
CutModeDialog* showStartChoiceDialog(Gtk::Widget& context, Container& container,
                                     const MediaAsset& asset,
                                     std::function<void(std::optional<CutMode>)> onResult);

}  // namespace tandrel
