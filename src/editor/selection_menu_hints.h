#pragma once

#include <array>
#include <cstddef>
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

}  // namespace tandrel
