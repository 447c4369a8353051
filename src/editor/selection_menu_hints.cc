#include "editor/selection_menu_hints.h"

namespace tandrel {

std::string keyHint(bool primary, bool shift, std::string_view key, bool mac) {
  std::string hint;
  if (primary) hint += mac ? "⌘" : "Ctrl+";
  if (shift) hint += mac ? "⇧" : "Shift+";
  hint += key;
  return hint;
}

std::array<std::string, kSelectionMenuRows> selectionMenuHints(bool mac) {
  auto p = [mac](std::string_view key) { return keyHint(true, false, key, mac); };
  auto ps = [mac](std::string_view key) { return keyHint(true, true, key, mac); };
  return {
      p("C"),                          // copy
      p("X"),                          // cut
      p("V"),                          // paste
      p("D"),                          // duplicate
      "⌫",                             // delete
      "",                              // divider
      "S",                             // split at the playhead
      "",                              // make compound clip
      "",                              // break apart compound
      p("G"),                          // group
      ps("G"),                         // ungroup
      ps("C"),                         // copy attributes
      ps("V"),                         // paste attributes
      "",                              // divider
      "",                              // detach audio
      "",                              // advanced crop
      "",                              // auto zoom
      "",                              // replace clip
      keyHint(false, true, "E", mac),  // enable or disable
      "",                              // show file location
  };
}

}  // namespace tandrel
