#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "editor/keyframe_controls.h"
#include "timeline/ops/keyframes.h"
#include "timeline/reframe_settings.h"

namespace tandrel {

class KeyframeButtonRow;
class LabeledSlider;

// The crop path of an advanced crop: the mode and key count with the
// keyframe buttons, the crop centre's X slider at the playhead, a hint, and
// the crop-editor and remove buttons. Edits go to onChanged with the keys
// "acr-key" (toggle), "acr-x" (slider) and "acr-remove" (none: the crop is
// removed). Updated in place with setInputs().
class KeyframeStrip : public Gtk::Box {
 public:
  using OnChanged =
      std::function<void(const std::optional<ReframeSettings>&, const std::string& key)>;
  struct Inputs {
    ReframeSettings reframe;
    KeyframeStripModel model;
    int64_t playheadMs = 0;
    OnChanged onChanged;
    std::function<void(int64_t)> onSeek;
    std::function<void()> onCropEditor;
  };

  explicit KeyframeStrip(Inputs inputs);
  void setInputs(Inputs inputs);

  const KeyframeStripState& state() const { return state_; }
  KeyframeButtonRow& buttons() { return *buttons_; }
  LabeledSlider& xSlider() { return *slider_; }
  const Gtk::Label& summary() const { return summary_; }
  Gtk::Button& cropEditorButton() { return cropEditor_; }
  Gtk::Button& removeButton() { return remove_; }

 private:
  Inputs inputs_;
  KeyframeStripState state_;
  Gtk::Label summary_;
  KeyframeButtonRow* buttons_;
  LabeledSlider* slider_;
  Gtk::Button cropEditor_;
  Gtk::Button remove_;
};

}  // namespace tandrel
