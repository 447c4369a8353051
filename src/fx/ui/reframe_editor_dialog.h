#pragma once

#include <functional>
#include <optional>

#include <sigc++/connection.h>

#include "controls/ui/shared_dialog.h"
#include "fx/reframe_editor_state.h"

namespace Gtk {
class Entry;
class Label;
class ProgressBar;
}  // namespace Gtk

namespace tandrel {

class ToggleRow;
template <class T>
class SegmentedChoice;

// The crop editor: the range (segments only), the crop mode, the pan switch
// for the face modes, and the apply button that plans the crop with
// progress. Modal; a click outside does not close it. While planning every
// control and apply are disabled and Cancel (or Escape) stops the planning
// and keeps the dialog open; while idle Cancel closes it without a result.
// Answers once: the planned result, or none.
class ReframeEditorDialog : public SharedDialog {
 public:
  ReframeEditorDialog(Gtk::Widget& context, ReframeEditorRequest request,
                      SegmentReframePlanner planner,
                      std::function<void(std::optional<ReframeEditorResult>)> onResult);
  ~ReframeEditorDialog() override;

  ReframeEditorDialogState& state() { return state_; }
  SegmentedChoice<bool>* rangeChoice() { return range_; }
  SegmentedChoice<ReframeMode>& modeChoice() { return *mode_; }
  Gtk::Entry* fromEntry() { return from_; }
  Gtk::Entry* toEntry() { return to_; }
  ToggleRow& panRow() { return *pan_; }
  Gtk::ProgressBar& progressBar() { return *progressBar_; }
  Gtk::Label& errorLabel() { return *error_; }

 protected:
  bool confirmAllowed() override;
  bool dismissAllowed() override;
  void answered(bool confirmed) override;

 private:
  void refresh();

  ReframeEditorDialogState state_;
  std::function<void(std::optional<ReframeEditorResult>)> onResult_;
  std::optional<ReframeEditorResult> result_;
  SegmentedChoice<bool>* range_ = nullptr;
  Gtk::Widget* rangeFields_ = nullptr;
  Gtk::Entry* from_ = nullptr;
  Gtk::Entry* to_ = nullptr;
  sigc::connection fromChanged_;
  sigc::connection toChanged_;
  SegmentedChoice<ReframeMode>* mode_ = nullptr;
  ToggleRow* pan_ = nullptr;
  Gtk::Widget* busyRow_ = nullptr;
  Gtk::ProgressBar* progressBar_ = nullptr;
  Gtk::Label* error_ = nullptr;
};

// Opens the crop editor over the context's window; `done` gets its answer.
void openReframeEditorDialog(Gtk::Widget& context, const ReframeEditorRequest& request,
                             SegmentReframePlanner planner,
                             std::function<void(std::optional<ReframeEditorResult>)> done);

}  // namespace tandrel
