/*
 * Matches key presses against shortcut bindings. toActivator turns a binding into a key or
 * character activator, and accepts compares a press with it.
 */
#include "controls/key_activator.h"

#include <glib.h>

#include "controls/shortcut_commands.h"

namespace tandrel {

KeyActivator::KeyActivator(bool isCharacter, std::uint32_t value, bool control, bool shift,
                           bool alt, bool meta)
    : isCharacter_(isCharacter),
      value_(value),
      control_(control),
      shift_(shift),
      alt_(alt),
      meta_(meta) {}

KeyActivator KeyActivator::forKey(std::uint32_t key, bool control, bool shift, bool alt,
                                  bool meta) {
  return {false, key, control, shift, alt, meta};
}

KeyActivator KeyActivator::forCharacter(std::uint32_t character, bool control, bool alt,
                                        bool meta) {
  // The false fills the Shift field, which accepts doesn't read for characters; being constant, it
  // also keeps equal activators equal.
  return {true, character, control, false, alt, meta};
}

bool KeyActivator::accepts(const KeyPress& press) const {
  if (press.control != control_ || press.alt != alt_ || press.meta != meta_) return false;
  // A press without a character carries 0, which must not match an activator whose value is 0, as
  // g_utf8_get_char gives for empty text.
  if (isCharacter_) return press.character != 0 && press.character == value_;
  return press.key == value_ && press.shift == shift_;
}

KeyActivator toActivator(const ShortcutBinding& binding, bool mac) {
  const bool control = binding.primary && !mac;
  const bool meta = binding.primary && mac;
  if (binding.character) {
    return KeyActivator::forCharacter(g_utf8_get_char(binding.character->c_str()), control, false,
                                      meta);
  }
  return KeyActivator::forKey(binding.key.value_or(0), control, binding.shift, binding.alt, meta);
}

}  // namespace tandrel
