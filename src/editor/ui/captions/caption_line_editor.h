#pragma once

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include <cstdint>
#include <functional>
#include <string>

#include "captions/caption_enums.h"
#include "timeline/timeline_controller.h"

namespace Gtk {
class Button;
}

namespace tandrel {

class CaptionPresetChooser;
class CaptionStyleEditor;
class Container;
class InspectorSection;
class LabeledFieldRow;
class LabeledSlider;
class TimeRangeField;
class ToggleRow;
template <class T>
class LabeledDropdown;

// A text box of one to three wrapped lines that stores nothing while the
// user types: Enter reports the text, Escape shows the stored text again.
// The shown text is replaced only when the stored text changes, so typing is
// never overwritten by an unrelated update.
class CaptionTextField : public Gtk::ScrolledWindow {
 public:
  explicit CaptionTextField(std::function<void(const std::string&)> onSubmit);

  // Shows the stored text when it differs from the one shown last.
  void showStored(const std::string& stored);
  std::string text() const;
  // Replaces what is typed (as the user would).
  void type(const std::string& text);
  Gtk::TextView& view() { return view_; }

 private:
  bool onKey(GdkEventKey* event);

  Gtk::TextView view_;
  std::function<void(const std::string&)> onSubmit_;
  std::string stored_;
  bool shownOnce_ = false;
};

// The editor of one caption line: its text and translation, its time range,
// split at the playhead, merge with the next line of its lane, delete, and
// a look of its own (preset, vertical position, line animation, the style
// editor below) that can be handed to every line. It keeps no line: it
// reads the line, its layout and the track from the controller after every
// change and updates its rows in place; every change is one commit through
// the controller. The controller outlives the editor; a host shows a new
// editor for another line.
class CaptionLineEditor : public Gtk::Box {
 public:
  CaptionLineEditor(tandrel::Container& container, TimelineController& controller,
                    std::string lineId, int64_t playheadMs);
  ~CaptionLineEditor() override;
  CaptionLineEditor(const CaptionLineEditor&) = delete;
  CaptionLineEditor& operator=(const CaptionLineEditor&) = delete;

  void setPlayhead(int64_t ms);
  const std::string& lineId() const { return lineId_; }

  CaptionTextField& textField() { return *text_; }
  CaptionTextField& translationField() { return *translation_; }
  LabeledFieldRow& translationRow() { return *translationRow_; }
  TimeRangeField& timeRange() { return *range_; }
  Gtk::Button& splitButton() { return *split_; }
  Gtk::Button& mergeButton() { return *merge_; }
  Gtk::Button& deleteButton() { return *delete_; }
  ToggleRow& ownLookRow() { return *ownLook_; }
  CaptionPresetChooser& presetChooser() { return *presets_; }
  LabeledSlider& ySlider() { return *y_; }
  LabeledDropdown<TextAnimation>& animationDropdown() { return *animation_; }
  Gtk::Button& lookToAllButton() { return *lookToAll_; }
  CaptionStyleEditor& styleEditor() { return *styleEditor_; }
  // The rows shown only while the line has a look of its own.
  Gtk::Widget& ownLookRows() { return *ownLookRows_; }

  // The coalescing keys of the line's own look.
  static std::string yKey(const std::string& lineId);
  static std::string styleKey(const std::string& lineId, const std::string& field);

 private:
  void refresh();
  void setOwnLook(bool on);
  void rangeChanged(int64_t startMs, int64_t endMs);

  TimelineController& controller_;
  std::string lineId_;
  int64_t playheadMs_;
  TimelineController::ListenerId listener_ = 0;

  InspectorSection* section_;
  CaptionTextField* text_;
  CaptionTextField* translation_;
  LabeledFieldRow* translationRow_;
  TimeRangeField* range_;
  Gtk::Button* split_;
  Gtk::Button* merge_;
  Gtk::Button* delete_;
  ToggleRow* ownLook_;
  Gtk::Box* ownLookRows_;
  CaptionPresetChooser* presets_;
  LabeledSlider* y_;
  LabeledDropdown<TextAnimation>* animation_;
  Gtk::Button* lookToAll_;
  CaptionStyleEditor* styleEditor_;
};

}  // namespace tandrel
