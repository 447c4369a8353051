/*
 * Answers for each trim tool its name, label and shortcut from one table. The plain name is also
 * the key for the localized label and for the command id, so changing an entry's name changes both
 * lookups.
 */
#include "editor/timeline/trim_tool.h"

#include "controls/shortcut_commands.h"
#include "l10n/enum_labels.h"

namespace tandrel {

namespace {

struct ToolNames {
  std::string_view name;
  std::string_view fallback;
};

// By declaration order.
constexpr std::array<ToolNames, 6> kNames{{{"select", "Pilih"},
                                           {"blade", "Blade"},
                                           {"ripple", "Ripple"},
                                           {"roll", "Roll"},
                                           {"slip", "Slip"},
                                           {"slide", "Slide"}}};

// The enum value is used as the index without a range check, so a new TrimTool needs its entry at
// the same position in kNames.
const ToolNames& namesOf(TrimTool tool) { return kNames[static_cast<std::size_t>(tool)]; }

}  // namespace

std::string_view nameOf(TrimTool tool) { return namesOf(tool).name; }

std::string textOf(TrimTool tool) { return "TrimTool." + std::string(nameOf(tool)); }

std::string_view fallbackLabel(TrimTool tool) { return namesOf(tool).fallback; }

std::string trimToolLabel(TrimTool tool) {
  return localizedEnumLabel("TrimTool", nameOf(tool)).value_or(std::string(fallbackLabel(tool)));
}

std::string shortcutText(TrimTool tool) {
  const ShortcutCommand* command = shortcutCommandById("tool." + std::string(nameOf(tool)));
  // An unknown command or one without bindings gives an empty text; otherwise the first binding
  // speaks for the command.
  if (!command || command->bindings.empty()) return {};
  return command->bindings.front().keyLabel(kMacKeyboard);
}

}  // namespace tandrel
