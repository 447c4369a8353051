#pragma once

#include <functional>
#include <optional>

#include "controls/ui/shared_dialog.h"
#include "fx/auto_zoom_options.h"

namespace Gtk {
class Label;
class Scale;
}  // namespace Gtk

namespace tandrel {

class CompactSlider;
class Container;
class DurationSliderRow;
class ToggleRow;
template <class T>
class ChoiceChips;
template <class T>
class SegmentedChoice;

// The options of one auto-zoom run: cut points, minimum piece, zoom amount,
// style and ramp, the two switches and, when opened for a selected clip,
// whether to work on it or on the whole timeline. Rows that apply only to
// some choices show and hide in place. Answers once: the choice on confirm,
// nothing otherwise.
class AutoZoomDialog : public SharedDialog {
 public:
  AutoZoomDialog(Gtk::Widget& context, const AutoZoomOptions& initial, bool hasSelection,
                 bool allTranscribed, std::function<void(std::optional<AutoZoomChoice>)> onResult);
  ~AutoZoomDialog() override;

  const AutoZoomOptions& options() const { return options_; }
  bool wholeTimeline() const { return wholeTimeline_; }

  SegmentedChoice<AutoZoomCut>& cutChoice() { return *cut_; }
  SegmentedChoice<bool>* scopeChoice() { return scope_; }
  ChoiceChips<AutoZoomIntensity>& intensityChips() { return *intensities_; }
  ChoiceChips<AutoZoomStyle>& styleChips() { return *styles_; }
  CompactSlider& zoomSlider() { return *zoomSlider_; }
  DurationSliderRow& intervalRow() { return *interval_; }
  DurationSliderRow& minPieceRow() { return *minPiece_; }
  DurationSliderRow& rampRow() { return *ramp_; }
  Gtk::Label& transcriptNotice() { return *notice_; }
  Gtk::Label& zoomValueLabel() { return *zoomValue_; }
  ToggleRow& leaveUnzoomedRow() { return *leaveUnzoomed_; }
  ToggleRow& followFaceRow() { return *followFace_; }

 protected:
  void answered(bool confirmed) override;

 private:
  void refresh();

  AutoZoomOptions options_;
  bool hasSelection_;
  bool allTranscribed_;
  bool wholeTimeline_;
  std::function<void(std::optional<AutoZoomChoice>)> onResult_;
  SegmentedChoice<AutoZoomCut>* cut_ = nullptr;
  Gtk::Label* notice_ = nullptr;
  DurationSliderRow* interval_ = nullptr;
  DurationSliderRow* minPiece_ = nullptr;
  ChoiceChips<AutoZoomIntensity>* intensities_ = nullptr;
  CompactSlider* zoomSlider_ = nullptr;
  Gtk::Label* zoomValue_ = nullptr;
  ChoiceChips<AutoZoomStyle>* styles_ = nullptr;
  DurationSliderRow* ramp_ = nullptr;
  ToggleRow* leaveUnzoomed_ = nullptr;
  ToggleRow* followFace_ = nullptr;
  SegmentedChoice<bool>* scope_ = nullptr;
};

// Opens the dialog over the context's window with the container's last
// confirmed options (lastAutoZoomOptionsProvider); a confirmed choice is stored
// there before it is answered, a cancel stores nothing.
void askAutoZoomOptions(Gtk::Widget& context, Container& container, bool hasSelection,
                        bool allTranscribed,
                        std::function<void(std::optional<AutoZoomChoice>)> onResult);

}  // namespace tandrel
