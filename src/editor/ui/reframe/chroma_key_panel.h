#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>

#include "fx/chroma_key_values.h"

namespace tandrel {

class LabeledSlider;
class ToggleRow;
template <class T>
class ChoiceChips;

// The chroma key rows of an overlay's inspector: the switch, and while a
// key exists the three colour chips, "Similarity", "Feather" (the key's
// blend) and the spill switch. It keeps no key of its own: every change
// passes the new key (or none) and its change key to onChange, and the
// owner shows the stored key again with setValue(). Rows are built once and
// shown or hidden in place. Main thread only.
class ChromaKeyPanel : public Gtk::Box {
 public:
  using OnChange = std::function<void(const std::optional<ChromaKey>&, const std::string& key)>;

  ChromaKeyPanel(std::optional<ChromaKey> key, OnChange onChange);
  ~ChromaKeyPanel() override;

  // Call first when the panel starts showing another item, then setValue.
  void setOwner(const std::string& owner);
  void setValue(std::optional<ChromaKey> key);
  void setOnChange(OnChange onChange) { onChange_ = std::move(onChange); }

  ToggleRow& enabledRow() { return *enabled_; }
  ChoiceChips<ChromaChip>& chips() { return *chips_; }
  LabeledSlider& similarityRow() { return *similarity_; }
  LabeledSlider& featherRow() { return *feather_; }
  ToggleRow& spillRow() { return *spill_; }

 private:
  void refresh();
  void report(const ChromaKeyChange& change);

  std::optional<ChromaKey> key_;
  OnChange onChange_;
  ToggleRow* enabled_ = nullptr;
  Gtk::Box* details_ = nullptr;
  ChoiceChips<ChromaChip>* chips_ = nullptr;
  LabeledSlider* similarity_ = nullptr;
  LabeledSlider* feather_ = nullptr;
  ToggleRow* spill_ = nullptr;
};

}  // namespace tandrel
