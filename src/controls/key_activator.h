#pragma once

#include <cstdint>

namespace tandrel {

struct ShortcutBinding;

// One key press as the shortcut dispatch sees it.
struct KeyPress {
  // The pressed key's value without Shift and Caps Lock, lower-cased
  // (Shift+Z and K under Caps Lock give "z" and "k").
  std::uint32_t key = 0;
  // The character the press produces (Shift+/ gives "?"), 0 for none.
  std::uint32_t character = 0;
  bool control = false;
  bool shift = false;
  bool alt = false;
  // Meta, Super or Hyper: the command key of a Mac keyboard.
  bool meta = false;
};

// What a key press must be to trigger a binding. A key activator compares
// the key and all four modifiers; a character activator compares the
// produced character with Control, Alt and Meta, whatever Shift is.
class KeyActivator {
 public:
  static KeyActivator forKey(std::uint32_t key, bool control = false, bool shift = false,
                             bool alt = false, bool meta = false);
  static KeyActivator forCharacter(std::uint32_t character, bool control = false, bool alt = false,
                                   bool meta = false);

  bool accepts(const KeyPress& press) const;
  bool operator==(const KeyActivator&) const = default;

 private:
  KeyActivator(bool isCharacter, std::uint32_t value, bool control, bool shift, bool alt,
               bool meta);

  bool isCharacter_ = false;
  std::uint32_t value_ = 0;
  bool control_ = false;
  bool shift_ = false;
  bool alt_ = false;
  bool meta_ = false;
};

// The activator of a registry binding: primary is Control, or Meta on macOS;
// a character binding ignores its own Shift and Alt flags.
KeyActivator toActivator(const ShortcutBinding& binding, bool mac);

}  // namespace tandrel
