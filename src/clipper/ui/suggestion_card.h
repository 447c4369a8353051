#pragma once

#include <gtkmm/frame.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "clipper/ai_clipping_model.h"
#include "l10n/app_localizations.h"

namespace Gtk {
class Button;
class Label;
}  // namespace Gtk

namespace tandrel {

class PillView;

// What a card's buttons do; the mode decides which exist.
struct SuggestionCardActions {
  std::function<void()> preview;
  std::function<void()> dismiss;
  // Clipping-screen mode: hand the suggestion back, replacing or adding.
  std::function<void(bool replace)> use;
  // Standalone mode.
  std::function<void()> open;
  std::function<void()> save;
};

// One proposed reel of the AI clipping page: title, score and length chips,
// the source, the hook quote, the HOOK and CLIP ranges, the reason and the
// buttons of the page's mode.
class SuggestionCard : public Gtk::Frame {
 public:
  SuggestionCard(const AppLocalizations& texts, AiClippingMode mode,
                 const ReelSuggestion& suggestion, const std::optional<std::string>& sourceLabel,
                 SuggestionCardActions actions);

  // While an action of the card runs its reel buttons are insensitive.
  void setBusy(bool busy);

  const PillView& scoreChip() const { return *score_; }
  const std::vector<PillView*>& rangeChips() const { return ranges_; }
  // None without hook text.
  Gtk::Label* quote() const { return quote_; }
  Gtk::Button& previewButton() { return *preview_; }
  Gtk::Button& dismissButton() { return *dismiss_; }
  // Replace (clipping screen) or Open (standalone).
  Gtk::Button& outlinedButton() { return *outlined_; }
  // Add (clipping screen) or Save (standalone).
  Gtk::Button& filledButton() { return *filled_; }

 private:
  PillView* score_;
  std::vector<PillView*> ranges_;
  Gtk::Label* quote_ = nullptr;
  Gtk::Button* preview_;
  Gtk::Button* dismiss_;
  Gtk::Button* outlined_;
  Gtk::Button* filled_;
};

}  // namespace tandrel
