#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "controls/ui/shared_dialog.h"
#include "core/reel_summary.h"
#include "render/render_options.h"

namespace Gtk {
class Label;
}  // namespace Gtk

namespace tandrel {

template <class T>
class SegmentedChoice;

class Container;
struct Reel;

// The choices of a plain render: resolution, frame rate, quality and codec,
// with a summary line (size, aspect, bitrate), a note on the codec and, above
// 1080p, a caution line. Confirm answers the chosen options (no output folder
// or name); cancel and dismissal answer nothing.
class RenderOptionsDialog : public SharedDialog {
 public:
  RenderOptionsDialog(Gtk::Widget& context, ReelAspect aspect, const RenderOptions& initial,
                      std::function<void(std::optional<RenderOptions>)> onResult);
  ~RenderOptionsDialog() override;

  const RenderOptions& current() const { return current_; }
  // Selects a choice as a click on its segment would.
  void chooseResolution(OutputResolution resolution);
  void chooseFps(int fps);
  void chooseQuality(RenderQuality quality);
  void chooseHevc(bool hevc);

  std::string summaryText() const;
  std::string noteText() const;
  // Empty while the caution line is hidden.
  std::string cautionText() const;

 protected:
  void answered(bool confirmed) override;

 private:
  void refresh();

  ReelAspect aspect_;
  RenderOptions current_;
  std::function<void(std::optional<RenderOptions>)> onResult_;
  SegmentedChoice<OutputResolution>* resolutionButtons_;
  SegmentedChoice<int>* fpsButtons_;
  SegmentedChoice<RenderQuality>* qualityButtons_;
  SegmentedChoice<bool>* codecButtons_;
  Gtk::Label* summary_;
  Gtk::Label* note_;
  Gtk::Label* caution_;
};

// Opens the dialog for the reel over the context's window, starting from the
// stored "render_options" (the defaults when unset or unreadable); on
// confirm stores the choice and answers it. Answers nothing on cancel or when
// the context went away first. Main thread.
void editRenderOptions(Gtk::Widget& context, Container& container, const Reel& reel,
                       std::function<void(std::optional<RenderOptions>)> onResult);

}  // namespace tandrel
