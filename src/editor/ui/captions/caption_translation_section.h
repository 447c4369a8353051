#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <string>

#include "captions/caption_enums.h"

namespace Gtk {
class Button;
class Label;
}  // namespace Gtk

namespace tandrel {

class CaptionPresetChooser;
class Container;
class InspectorHint;
class InspectorSection;
class LabeledSlider;
class TimelineController;
struct CaptionTrack;
struct CaptionTranslation;
template <class T>
class LabeledDropdown;

// The label of an AI output language value, else the value itself.
std::string languageLabelOf(const std::string& value);
// How many translated segments the translation holds over all its media.
int translatedSegmentCount(const CaptionTranslation& translation);

// The captions panel's translation section: a summary of the track's
// translation and its display settings (mode; in bilingual mode the
// second line's preset, highlight and position), the translate action and
// removal. Keeps no state: refresh() shows the controller's track in
// place. Each change hands the whole track to onChanged with its key
// ("tr-mode", "tr-preset", "tr-hl", "tr-y").
class CaptionTranslationSection : public Gtk::Box {
 public:
  using OnChanged = std::function<void(CaptionTrack track, const std::string& key)>;

  CaptionTranslationSection(tandrel::Container& container, TimelineController& controller,
                            OnChanged onChanged);

  void refresh();

  Gtk::Button& translateButton() { return *translate_; }
  Gtk::Label& translateLabel() { return *translateLabel_; }
  InspectorHint& emptyHint() { return *emptyHint_; }
  Gtk::Label& summary() { return *summary_; }
  LabeledDropdown<CaptionTranslationMode>& modeDropdown() { return *mode_; }
  Gtk::Box& bilingualRows() { return *bilingualRows_; }
  CaptionPresetChooser& presetChooser() { return *presets_; }
  LabeledDropdown<CaptionHighlight>& highlightDropdown() { return *highlight_; }
  LabeledSlider& ySlider() { return *y_; }
  Gtk::Button& removeChip() { return *remove_; }

 private:
  void change(const std::function<void(CaptionTranslation&)>& edit, const std::string& key);

  tandrel::Container& container_;
  TimelineController& controller_;
  OnChanged onChanged_;
  InspectorSection* section_;
  Gtk::Button* translate_;
  Gtk::Label* translateLabel_;
  InspectorHint* emptyHint_;
  Gtk::Box* rows_;
  Gtk::Label* summary_;
  LabeledDropdown<CaptionTranslationMode>* mode_;
  Gtk::Box* bilingualRows_;
  CaptionPresetChooser* presets_;
  LabeledDropdown<CaptionHighlight>* highlight_;
  LabeledSlider* y_;
  Gtk::Button* remove_;
};

}  // namespace tandrel
