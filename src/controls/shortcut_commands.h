#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tandrel {

class AppLocalizations;

// The places where keyboard commands apply; this order is used wherever all
// of them are listed.
enum class ShortcutScope { editor, clipper, transcript, projects };
inline constexpr std::array<ShortcutScope, 4> kShortcutScopes{
    ShortcutScope::editor, ShortcutScope::clipper, ShortcutScope::transcript,
    ShortcutScope::projects};

// Display groups, in the order of the headings of every grouped list.
enum class ShortcutGroup { general, edit, cut, playback, timeline, view, tools };
inline constexpr std::array<ShortcutGroup, 7> kShortcutGroups{
    ShortcutGroup::general,  ShortcutGroup::edit, ShortcutGroup::cut,  ShortcutGroup::playback,
    ShortcutGroup::timeline, ShortcutGroup::view, ShortcutGroup::tools};

std::string_view nameOf(ShortcutScope scope);
std::string_view nameOf(ShortcutGroup group);
// "ShortcutScope.editor", "ShortcutGroup.view".
std::string textOf(ShortcutScope scope);
std::string textOf(ShortcutGroup group);

// Whether key labels and the command modifier follow a Mac keyboard: the
// running desktop is never macOS; the functions below keep it a parameter.
inline constexpr bool kMacKeyboard = false;

// Logical keys are GDK key values; letters and digits are their lower-case
// character codes.
namespace shortcut_key {
inline constexpr std::uint32_t kSpace = 0x020;
inline constexpr std::uint32_t kMinus = 0x02d;
inline constexpr std::uint32_t kSlash = 0x02f;
inline constexpr std::uint32_t kEqual = 0x03d;
inline constexpr std::uint32_t kBackSpace = 0xff08;
inline constexpr std::uint32_t kEscape = 0xff1b;
inline constexpr std::uint32_t kHome = 0xff50;
inline constexpr std::uint32_t kLeft = 0xff51;
inline constexpr std::uint32_t kUp = 0xff52;
inline constexpr std::uint32_t kRight = 0xff53;
inline constexpr std::uint32_t kDown = 0xff54;
inline constexpr std::uint32_t kEnd = 0xff57;
inline constexpr std::uint32_t kKpAdd = 0xffab;
inline constexpr std::uint32_t kKpSubtract = 0xffad;
inline constexpr std::uint32_t kDelete = 0xffff;
}  // namespace shortcut_key

// One default key binding: either a logical key or a character that a key
// press produces. primary is Ctrl, or Cmd on macOS.
struct ShortcutBinding {
  std::optional<std::uint32_t> key = std::nullopt;
  std::optional<std::string> character = std::nullopt;
  bool primary = false;
  bool shift = false;
  bool alt = false;

  // "Ctrl+Shift+Z"; on macOS the glyphs without separators ("⇧⌘Z").
  std::string keyLabel(bool mac) const;
  bool operator==(const ShortcutBinding&) const = default;
};

// One command of the registry. The title is looked up in the texts each time
// it is shown.
struct ShortcutCommand {
  using TitleGetter = const std::string& (AppLocalizations::*)() const;

  std::string id;
  TitleGetter title = nullptr;
  ShortcutGroup group = ShortcutGroup::general;
  std::vector<ShortcutScope> scopes;
  std::vector<ShortcutBinding> bindings;
  std::optional<std::string> keyText = std::nullopt;

  const std::string& titleIn(const AppLocalizations& texts) const;
  bool appliesIn(ShortcutScope scope) const;
  // The key text alone when there is one, else one label per binding.
  std::vector<std::string> keyLabels(bool mac) const;
};

// The 64 commands, built on first use; they never change.
const std::vector<ShortcutCommand>& shortcutCommands();
// The commands that apply in the scope, in registry order.
std::vector<const ShortcutCommand*> commandsForScope(ShortcutScope scope);
// The command with the id, or null.
const ShortcutCommand* shortcutCommandById(std::string_view id);
// The commands that apply in every scope, in registry order.
std::vector<const ShortcutCommand*> globalShortcutCommands();

// The display name of a logical key: fixed names for space, arrows, Escape,
// Home, End, Delete, Backspace, "=", "−" (U+2212), "/", "Num +" and "Num −";
// the upper-cased character of any other character key; "" for a key that
// stands for no character.
std::string keyNameOf(std::uint32_t key, bool mac);

const std::string& shortcutGroupLabel(ShortcutGroup group, const AppLocalizations& texts);
const std::string& shortcutScopeLabel(ShortcutScope scope, const AppLocalizations& texts);

// The palette's filter: every word of the lower-cased query occurs in the
// lower-cased haystack of the title, the id with "." as blanks and every key
// label. A blank query matches every command.
bool commandMatchesQuery(const ShortcutCommand& command, std::string_view title,
                         std::string_view query, bool mac);

}  // namespace tandrel
