#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <string>
#include <vector>

#include "core/shared_list.h"
#include "timeline/clip_records.h"

namespace Gtk {
class Button;
class Label;
}  // namespace Gtk

namespace tandrel {

class Container;
class CountBadgeLabel;
class InspectorHint;
class InspectorSection;
class LabeledSlider;
class MaterialIcon;

// One effect of the stack: icon, label, move up, remove and "Intensity".
class EffectCard : public Gtk::Box {
 public:
  EffectCard();
  MaterialIcon& icon() { return *icon_; }
  Gtk::Label& label() { return *label_; }
  Gtk::Button& moveUpButton() { return *moveUp_; }
  Gtk::Button& removeButton() { return *remove_; }
  LabeledSlider& intensityRow() { return *intensity_; }

 private:
  friend class EffectsStack;
  MaterialIcon* icon_;
  Gtk::Label* label_;
  Gtk::Button* moveUp_;
  Gtk::Button* remove_;
  LabeledSlider* intensity_;
};

// The inspector section "Effects" of a clip: a count beside the title, the
// hint while the list is empty, and one card per effect in the order they
// apply. It keeps no list of its own: every change passes the whole new list
// and its change key ("k<i>", "remove", "order") to onChange, and the owner
// shows the stored list again with setEffects(). Cards are kept and updated
// in place; only cards past the end of a shorter list go. Main thread only.
class EffectsStack : public Gtk::Box {
 public:
  using OnChange = std::function<void(const SharedList<ClipEffect>&, const std::string& key)>;

  EffectsStack(tandrel::Container& container, SharedList<ClipEffect> effects, OnChange onChange);
  ~EffectsStack() override;

  // Call first when the stack starts showing another clip, then setEffects.
  void setOwner(const std::string& owner);
  void setEffects(SharedList<ClipEffect> effects);
  void setOnChange(OnChange onChange) { onChange_ = std::move(onChange); }

  InspectorSection& section() { return *section_; }
  CountBadgeLabel& count() { return *count_; }
  InspectorHint& emptyHint() { return *hint_; }
  const std::vector<EffectCard*>& cards() const { return cards_; }

 private:
  void refresh();
  EffectCard& addCard();
  void report(const SharedList<ClipEffect>& effects, const std::string& key);

  SharedList<ClipEffect> effects_;
  OnChange onChange_;
  std::string owner_;
  InspectorSection* section_ = nullptr;
  CountBadgeLabel* count_ = nullptr;
  InspectorHint* hint_ = nullptr;
  Gtk::Box* cardColumn_ = nullptr;
  std::vector<EffectCard*> cards_;
};

}  // namespace tandrel
