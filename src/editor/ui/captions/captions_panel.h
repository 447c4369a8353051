#pragma once

#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/switch.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "captions/caption_enums.h"
#include "editor/inspector_hosts.h"
#include "timeline/timeline_controller.h"

namespace Gtk {
class Button;
class Label;
}  // namespace Gtk

namespace tandrel {

class CaptionLineEditor;
class CaptionPresetChooser;
class CaptionStyleEditor;
class CaptionTranslationSection;
class Container;
class InspectorHeader;
class InspectorHint;
class LabeledSlider;
class ToggleRow;
struct CaptionTrack;
template <class T>
class LabeledDropdown;

// The keywords typed into the captions panel: split at commas, each part
// trimmed and in lower case, empty parts dropped; order and repeats kept.
std::vector<std::string> parseCaptionKeywords(const std::string& text);

// The inspector of the captions: on and off, the selected line's editor,
// sync, regenerate, presets, highlight and line animation, words per line,
// vertical position, keywords, the translation and the styles. It keeps no
// track: it reads the controller's caption track after every change and
// updates its rows in place; every change is one commit through the
// controller under its "cap-" key. The controller outlives the panel.
class CaptionsPanel : public Gtk::Box, public PlayheadFollower {
 public:
  CaptionsPanel(tandrel::Container& container, TimelineController& controller,
                std::optional<std::string> lineId, int64_t playheadMs);
  ~CaptionsPanel() override;
  CaptionsPanel(const CaptionsPanel&) = delete;
  CaptionsPanel& operator=(const CaptionsPanel&) = delete;

  void setPlayhead(int64_t playheadMs) override;
  // Shows the editor of another line (none: the captions as a whole).
  void setLineId(std::optional<std::string> lineId);

  Gtk::Switch& onSwitch() { return *on_; }
  InspectorHeader& header() { return *header_; }
  CaptionLineEditor* lineEditor() { return lineEditor_; }
  ToggleRow& syncRow() { return *sync_; }
  Gtk::Button& regenerateButton() { return *regenerate_; }
  CaptionPresetChooser& presetChooser() { return *presets_; }
  LabeledDropdown<CaptionHighlight>& highlightDropdown() { return *highlight_; }
  LabeledDropdown<TextAnimation>& animationDropdown() { return *animation_; }
  LabeledSlider& wordsSlider() { return *words_; }
  InspectorHint& editedNote() { return *editedNote_; }
  LabeledSlider& ySlider() { return *y_; }
  Gtk::Button& keywordsButton() { return *suggestKeywords_; }
  Gtk::Entry& keywordsField() { return *keywords_; }
  CaptionTranslationSection& translationSection() { return *translation_; }
  CaptionStyleEditor& styleEditor() { return *styleEditor_; }
  CaptionStyleEditor& translationStyleEditor() { return *translationStyleEditor_; }

  // The regenerate button's action: asks first when the lines were edited
  // by hand.
  void confirmAndRegenerateCaptions();

 private:
  void refresh();
  void showLineEditor();
  void switchChanged();
  void commit(CaptionTrack track, const std::string& key);
  void wordsChanged(double value);
  // Whether the controller holds a transcript of some media of the reel.
  bool holdsReelTranscripts() const;
  void submitKeywords();
  void regenerate();

  tandrel::Container& container_;
  TimelineController& controller_;
  std::optional<std::string> lineId_;
  int64_t playheadMs_;
  TimelineController::ListenerId listener_ = 0;
  bool updating_ = false;
  std::string shownKeywords_;

  InspectorHeader* header_;
  Gtk::Switch* on_;
  Gtk::Box* lineSlot_;
  CaptionLineEditor* lineEditor_ = nullptr;
  ToggleRow* sync_;
  Gtk::Button* regenerate_;
  CaptionPresetChooser* presets_;
  LabeledDropdown<CaptionHighlight>* highlight_;
  LabeledDropdown<TextAnimation>* animation_;
  LabeledSlider* words_;
  InspectorHint* editedNote_;
  LabeledSlider* y_;
  Gtk::Button* suggestKeywords_;
  Gtk::Entry* keywords_;
  CaptionTranslationSection* translation_;
  CaptionStyleEditor* styleEditor_;
  CaptionStyleEditor* translationStyleEditor_;
};

}  // namespace tandrel
