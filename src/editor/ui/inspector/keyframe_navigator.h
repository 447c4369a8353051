#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <cstdint>
#include <functional>
#include <optional>

#include "editor/keyframe_controls.h"
#include "timeline/keyframe.h"

namespace tandrel {

class KeyframeDiamond;

// Previous, toggle and next keyframe buttons (14 px icons on 22 px buttons,
// no spacing). The toggle shows a filled diamond at a key and an outlined
// one elsewhere. Updated in place with update().
class KeyframeButtonRow : public Gtk::Box {
 public:
  struct Inputs {
    std::optional<int64_t> previous;
    std::optional<int64_t> next;
    bool atKey = false;
    bool toggleEnabled = false;
    bool showArrows = true;
    std::function<void()> onToggle;
    std::function<void(int64_t)> onSeek;
  };

  KeyframeButtonRow();
  void update(Inputs inputs);

  Gtk::Button& previousButton() { return previous_; }
  Gtk::Button& toggleButton() { return toggle_; }
  Gtk::Button& nextButton() { return next_; }
  bool showsFilledDiamond() const;

 private:
  Inputs inputs_;
  Gtk::Button previous_;
  Gtk::Button toggle_;
  Gtk::Button next_;
  KeyframeDiamond* diamond_;
};

// The keyframe buttons beside a transform row of an item: previous and next
// only when the item has keys, the toggle enabled from the item's start to
// its end (both included).
class KeyframeNavigator : public KeyframeButtonRow {
 public:
  struct Inputs {
    KeyframeList keyframes;  // times relative to the item's start
    int64_t itemStartMs = 0;
    int64_t itemEndMs = 0;
    int64_t playheadMs = 0;
    std::function<void()> onToggle;
    std::function<void(int64_t)> onSeek;
  };

  explicit KeyframeNavigator(Inputs inputs);
  void setInputs(Inputs inputs);
};

}  // namespace tandrel
