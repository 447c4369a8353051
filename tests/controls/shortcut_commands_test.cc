/*
 * Pins down the command registry: which commands each scope offers and in what order, that their
 * keys do not clash, how keys and titles are shown, and how the palette filters them. The tests
 * read the shared registry through pointers and references and reduce commands to their ids, so a
 * failure prints readable names. The exact counts and orders are part of the checks, so adding,
 * moving or rebinding a command means updating the numbers and lists here.
 */
#include "controls/shortcut_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "controls/key_activator.h"
#include "l10n/app_localizations.h"

namespace tandrel {
namespace {

std::vector<std::string> idsOf(const std::vector<const ShortcutCommand*>& commands) {
  std::vector<std::string> ids;
  for (const auto* command : commands) ids.push_back(command->id);
  return ids;
}

// Throws for an unknown id, so a mistyped id fails the test with its name instead of dereferencing
// null.
const ShortcutCommand& command(const std::string& id) {
  const auto* found = shortcutCommandById(id);
  if (!found) throw std::logic_error("no command " + id);
  return *found;
}

TEST(ShortcutRegistry, ScopesHoldTheirCommandsInRegistryOrder) {
  EXPECT_EQ(shortcutCommands().size(), 64u);
  struct Case {
    ShortcutScope scope;
    std::size_t size;
  };
  // The sizes add up to 95, more than the 64 commands, because one command can belong to several
  // scopes.
  for (const Case& c : {Case{ShortcutScope::editor, 59}, Case{ShortcutScope::clipper, 19},
                        Case{ShortcutScope::transcript, 13}, Case{ShortcutScope::projects, 4}}) {
    EXPECT_EQ(commandsForScope(c.scope).size(), c.size) << textOf(c.scope);
  }
  EXPECT_EQ(idsOf(commandsForScope(ShortcutScope::projects)),
            (std::vector<std::string>{"app.palette", "app.shortcuts", "projects.new",
                                      "projects.search"}));
  EXPECT_EQ(idsOf(commandsForScope(ShortcutScope::transcript)).back(), "transcript.search");
  EXPECT_EQ(idsOf(globalShortcutCommands()),
            (std::vector<std::string>{"app.palette", "app.shortcuts"}));
  // Every id is unique and is an area word, a dot and a command word.
  std::set<std::string> ids;
  for (const auto& each : shortcutCommands()) {
    // insert reports false in second when the id is already in the set, which exposes a duplicate.
    EXPECT_TRUE(ids.insert(each.id).second) << each.id;
    EXPECT_EQ(std::count(each.id.begin(), each.id.end(), '.'), 1) << each.id;
    EXPECT_FALSE(each.scopes.empty()) << each.id;
  }
}

// Compares each binding with those before it in the same scope, including earlier bindings of the
// same command. The same keys in two different scopes are allowed, since the list starts empty for
// each scope.
TEST(ShortcutRegistry, NoTwoBindingsOfOneScopeAreTriggeredByTheSameKeys) {
  for (ShortcutScope scope : kShortcutScopes) {
    std::vector<std::pair<KeyActivator, std::string>> seen;
    for (const auto* each : commandsForScope(scope)) {
      for (const auto& binding : each->bindings) {
        // Each form is compared with the Linux and the Mac forms seen so far, so a clash across
        // the two keyboards fails as well.
        for (bool mac : {false, true}) {
          const auto activator = toActivator(binding, mac);
          for (const auto& [other, id] : seen) {
            EXPECT_FALSE(other == activator) << textOf(scope) << ": " << each->id << " and " << id
                                             << " share " << binding.keyLabel(mac);
          }
        }
        // Added only after both forms were checked. A binding without the primary modifier has the
        // same form on both keyboards and would otherwise clash with itself.
        seen.emplace_back(toActivator(binding, false), each->id);
        seen.emplace_back(toActivator(binding, true), each->id);
      }
    }
  }
}

TEST(ShortcutRegistry, KeyLabelsOnLinuxAndMac) {
  struct Case {
    std::string id;
    std::vector<std::string> linux;
    std::vector<std::string> mac;
  };
  const Case cases[] = {
      {"app.palette", {"Ctrl+K"}, {"⌘K"}},
      {"app.shortcuts", {"?", "Ctrl+/"}, {"?", "⌘/"}},
      {"edit.redo", {"Ctrl+Shift+Z", "Ctrl+Y"}, {"⇧⌘Z", "⌘Y"}},
      {"edit.nudgeRight10", {"Shift+Alt+→"}, {"⌥⇧→"}},
      {"edit.delete", {"Delete", "Backspace"}, {"⌦", "⌫"}},
      {"edit.rippleDelete", {"Shift+Delete", "Shift+Backspace"}, {"⇧⌦", "⇧⌫"}},
      {"tool.select", {"V", "Esc"}, {"V", "Esc"}},
      {"play.playPause", {"Space"}, {"Space"}},
      {"play.prevCut", {"↑"}, {"↑"}},
      {"play.goEnd", {"End"}, {"End"}},
      {"timeline.zoomIn",
       {"Ctrl+=", "Ctrl+Shift+=", "+", "=", "Num +"},
       {"⌘=", "⇧⌘=", "+", "=", "Num +"}},
      // The Minus key shows U+2212; the character binding its hyphen-minus.
      {"timeline.zoomOut", {"Ctrl+−", "-", "Num −"}, {"⌘−", "-", "Num −"}},
      {"timeline.prevMarker", {"Shift+Alt+M"}, {"⌥⇧M"}},
      // A key text replaces the labels of the bindings.
      {"timeline.camera", {"1 – 9"}, {"1 – 9"}},
      {"play.frameStepK", {"K + J / L"}, {"K + J / L"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(command(c.id).keyLabels(false), c.linux) << c.id;
    EXPECT_EQ(command(c.id).keyLabels(true), c.mac) << c.id;
  }
  // Nine separate bindings stand behind the single label "1 – 9".
  EXPECT_EQ(command("timeline.camera").bindings.size(), 9u);
  EXPECT_EQ(keyNameOf('k', false), "K");
  EXPECT_EQ(keyNameOf('7', true), "7");
}

TEST(ShortcutRegistry, TextFormsAndLabels) {
  EXPECT_EQ(textOf(ShortcutScope::editor), "ShortcutScope.editor");
  EXPECT_EQ(textOf(ShortcutGroup::view), "ShortcutGroup.view");
  const auto en = AppLocalizations::forLocale("en");
  EXPECT_EQ(shortcutGroupLabel(ShortcutGroup::view, en), "View & file");
  EXPECT_EQ(shortcutScopeLabel(ShortcutScope::clipper, en), "Clip editor");
  EXPECT_EQ(command("play.frameStepK").titleIn(en), "Hold K + J / L: one frame back / forward");
  EXPECT_EQ(command("timeline.zoomFit").titleIn(en), "Zoom to fit");
  EXPECT_EQ(command("app.export").titleIn(en), "Export");
}

// The query is split at blanks and each word may match in a different place. "ctrl+z" is one word
// and finds only undo, while "ctrl z" also finds redo, whose label is Ctrl+Shift+Z, and the two
// zoom commands that have a Ctrl label and a z in their id.
TEST(ShortcutRegistry, PaletteFilterMatchesEveryWordAnywhere) {
  const auto en = AppLocalizations::forLocale("en");
  auto matching = [&](const std::string& query) {
    std::vector<std::string> ids;
    for (const auto* each : commandsForScope(ShortcutScope::editor)) {
      // The palette's own command is left out, so an empty query gives 59 - 1 = 58 commands.
      if (each->id == "app.palette") continue;
      if (commandMatchesQuery(*each, each->titleIn(en), query, false)) ids.push_back(each->id);
    }
    return ids;
  };
  using Ids = std::vector<std::string>;
  struct Case {
    std::string query;
    Ids ids;
  };
  const Case cases[] = {
      {"zoom", {"timeline.zoomIn", "timeline.zoomOut", "timeline.zoomFit"}},
      {"num", {"timeline.zoomIn", "timeline.zoomOut"}},
      {"edit undo", {"edit.undo"}},
      {"ctrl+z", {"edit.undo"}},
      {"ctrl z", {"edit.undo", "edit.redo", "timeline.zoomIn", "timeline.zoomOut"}},
      {"  ZOOM \t  Timeline  ", {"timeline.zoomIn", "timeline.zoomOut", "timeline.zoomFit"}},
      {"nothing-like-this", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(matching(c.query), c.ids) << "'" << c.query << "'";
  // A query of blanks holds no words, so nothing is filtered out.
  EXPECT_EQ(matching("   ").size(), 58u);
  EXPECT_EQ(matching("").size(), 58u);
  // Upper-case letters beyond ASCII are lowered too.
  const auto fr = AppLocalizations::forLocale("fr");
  // The title is passed in separately from the command, so any text can be tried against it; here
  // only the title can supply the "é".
  EXPECT_TRUE(commandMatchesQuery(command("edit.redo"), "Étape suivante", "é", false));
  EXPECT_TRUE(commandMatchesQuery(command("edit.redo"), command("edit.redo").titleIn(fr),
                                  "RÉTABLIR", false));
  // Every label counts, not only the three shown.
  EXPECT_TRUE(commandMatchesQuery(command("timeline.zoomIn"), "", "num +", false));
}

}  // namespace
}  // namespace tandrel
