#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>

namespace tandrel {

class ValueEntry;

// A narrow box for a whole-number value (coordinates such as X and Y) with an
// optional prefix and suffix. A typed finite decimal (comma or point) that
// differs from the value is reported as typed, unrounded and unclamped; any
// other text restores the shown value, and so does Escape. The typed text
// stays shown until the owner gives a different value while the box has no
// focus.
class CompactValueField : public Gtk::Box {
 public:
  CompactValueField(double value, std::function<void(double)> onChanged,
                    std::optional<std::string> prefix = std::nullopt,
                    std::optional<std::string> suffix = std::nullopt);

  // Call first when the field starts showing another item (see
  // ValueEntry::switchOwner), then give the item's value and callback.
  void setOwner(const std::string& owner);
  void setValue(double value);
  void setOnChanged(std::function<void(double)> onChanged);

  double value() const { return value_; }
  ValueEntry& entry() { return *entry_; }

 private:
  void commitText(const std::string& text);

  double value_;
  std::function<void(double)> onChanged_;
  ValueEntry* entry_;
};

}  // namespace tandrel
