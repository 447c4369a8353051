#pragma once

#include <gtkmm/dialog.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "clipper/ai_clipping_model.h"
#include "core/subscription.h"

namespace Gtk {
class Box;
class Button;
class ComboBoxText;
class Label;
class Scale;
class Stack;
}  // namespace Gtk

namespace tandrel {

class Container;
class PreviewPlayer;
class MultiLineField;
template <class T>
class SegmentedChoice;
class SuggestionCard;
class TranscriptionSourceRow;

// Hands a suggestion to the clipping screen (append, or replace the reel's
// segments).
using UseSuggestion = std::function<void(const MediaAsset&, const ReelSuggestion&, bool replace)>;

// The AI clipping page: sources and request settings, the running view and
// the suggestion cards. Modal; Escape and the close button close it, which
// cancels a run and disposes its player. Deletes itself once closed.
class AiClippingPage : public Gtk::Dialog {
 public:
  AiClippingPage(Gtk::Widget& context, tandrel::Container& container, std::string projectId,
                 const std::optional<std::string>& sourceId, UseSuggestion onUse,
                 std::function<void(const std::string& reelId)> openReel);
  ~AiClippingPage() override;

  AiClippingModel& model() { return *model_; }
  const std::map<int, SuggestionCard*>& cards() const { return cards_; }
  Gtk::Button* generateButton() const { return generate_; }
  // The title row's cost text, the results' empty state and the preview
  // player (none before the first preview).
  Gtk::Label& costLabel() const { return *cost_; }
  Gtk::Widget& emptyState() const { return *empty_; }
  PreviewPlayer* player() const { return player_.get(); }

 protected:
  void on_response(int responseId) override;

 private:
  void refresh();
  void syncSources();
  void refreshResults();
  void rebuildButtons();
  void preview(int key);
  void closePage();

  tandrel::Container& container_;
  std::string projectId_;
  std::shared_ptr<AiClippingModel> model_;
  std::shared_ptr<PreviewPlayer> player_;
  Subscription assets_;
  Subscription transcribed_;
  std::vector<MediaAsset> assetList_;
  std::set<std::string> transcribedIds_;

  Gtk::Label* cost_;
  Gtk::Stack* stack_;
  Gtk::Box* sourceList_;
  Gtk::Label* noSources_;
  Gtk::Label* sourceHeading_;
  Gtk::Label* sourceHint_;
  std::map<std::string, TranscriptionSourceRow*> sourceRows_;
  Gtk::Label* countLabel_;
  Gtk::Scale* countScale_ = nullptr;
  SegmentedChoice<int>* target_;
  Gtk::ComboBoxText* style_;
  Gtk::ComboBoxText* language_;
  MultiLineField* niche_;
  MultiLineField* instructions_;
  Gtk::Label* estimate_;
  Gtk::Label* warning_;
  Gtk::Label* error_;
  Gtk::Label* progress_;
  Gtk::Box* playerSlot_;
  Gtk::Widget* cardScroll_;
  Gtk::Box* cardList_;
  Gtk::Widget* empty_;
  std::map<int, SuggestionCard*> cards_;
  Gtk::Button* generate_ = nullptr;
  Gtk::Button* estimateButton_ = nullptr;
  std::optional<AiClippingPhase> buttonsFor_;
  bool updating_ = false;
  bool closed_ = false;
};

// Shows the page over the context's window. With onUse it works for the
// clipping screen (one source, suggestions handed back); without, it creates
// reels and goes to a new one through openReel.
AiClippingPage* openAiClipping(Gtk::Widget& context, Container& container,
                               const std::string& projectId,
                               const std::optional<std::string>& sourceId, UseSuggestion onUse,
                               std::function<void(const std::string& reelId)> openReel);

}  // namespace tandrel
