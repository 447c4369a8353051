#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "controls/shortcut_commands.h"

namespace tandrel {

// A key hint: "Ctrl+" and "Shift+" before the key, or "⌘" and "⇧" on a mac
// keyboard.
std::string keyHint(bool primary, bool shift, std::string_view key, bool mac);

// The rows of the selection's context menu, dividers included.
inline constexpr std::size_t kSelectionMenuRows = 20;

// The key hint of each row of the selection's context menu (empty: none).
// The enable/disable row shows the key of "edit.toggleEnabled".
std::array<std::string, kSelectionMenuRows> selectionMenuHints(bool mac);

// One row of a context menu: a label with its key hint (may be empty) and
// the action of choosing it; a row without an action is disabled, and says
// why in its tooltip when the reason is worth telling. A divider has only
// its flag.
struct MenuRow {
  std::string name;
  std::string label;
  std::string hint;
  std::function<void()> action;
  std::string tooltip;
  bool divider = false;
};

}  // namespace tandrel
