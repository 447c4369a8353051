/*
 * Checks the hint texts of single menu rows for both keyboard layouts, looked up by the row's
 * place in the menu.
 */
#include <gtest/gtest.h>

#include <string>

#include "editor/selection_menu_hints.h"

namespace tandrel {
namespace {

TEST(SelectionMenuHints, HintsFollowTheKeyboard) {
  struct Case {
    std::size_t row;  // 1-based, as the menu shows them
    const char* pc;
    const char* mac;
  } cases[] = {
      {1, "Ctrl+C", "⌘C"},
      {5, "⌫", "⌫"},
      {6, "", ""},
      {7, "S", "S"},
      {11, "Ctrl+Shift+G", "⌘⇧G"},
      {13, "Ctrl+Shift+V", "⌘⇧V"},
      {19, "Shift+E", "⇧E"},
      {20, "", ""},
  };
  const auto pc = selectionMenuHints(false);
  const auto mac = selectionMenuHints(true);
  for (const Case& k : cases) {
    EXPECT_EQ(pc[k.row - 1], k.pc) << k.row;
    EXPECT_EQ(mac[k.row - 1], k.mac) << k.row;
  }
  // Holds only in a build whose kMacKeyboard picks the same list as false.
  EXPECT_EQ(selectionMenuHints(kMacKeyboard), pc);
}

}  // namespace
}  // namespace tandrel
