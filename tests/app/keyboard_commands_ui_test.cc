/*
 * Sends key events to a real window and checks which command runs, from focus handling through the
 * command palette to the shortcut list. The KeyDispatch fixture nests a projects scope inside an
 * editor scope, and their actions append to one shared list, so a test reads the outcome as a
 * sequence of ids. Palette tests reuse that window and open the palette over either scope. Dialogs
 * open and close through the main loop, so tests settle before they look for one or expect it
 * gone. Standalone tests cover the shortcut list and the button without the fixture.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controls/active_zoomable_preview.h"
#include "controls/shortcut_commands.h"
#include "controls/ui/app_shortcuts_scope.h"
#include "controls/ui/command_palette.h"
#include "controls/ui/shortcuts_button.h"
#include "controls/ui/shortcuts_dialog.h"
#include "controls/ui/status_badge.h"
#include "l10n/app_localizations.h"
#include "l10n/ui/texts_scope.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

using testing::sendKey;
using testing::tapKey;
using testing::TestWindow;

// Finds the first visible toplevel of type T. Hidden windows are passed over, so null means that
// none is open, even if a closed one still exists.
template <class T>
T* openWindow() {
  for (auto* window : testing::toplevelWindows()) {
    if (auto* found = dynamic_cast<T*>(window); found && found->get_visible()) return found;
  }
  return nullptr;
}

void closeOpenDialogs() {
  while (auto* dialog = openWindow<Gtk::Dialog>()) dialog->response(Gtk::RESPONSE_CLOSE);
  // Lets the work that follows a response finish, so the next test step starts without leftovers.
  testing::settle();
}

std::vector<std::string> resultIds(const CommandPalette& palette) {
  std::vector<std::string> ids;
  for (const auto& row : palette.results()) ids.push_back(row.command->id);
  return ids;
}

// An editor scope whose actions record their ids; the digit keys are extra
// bindings, and so is K, which the registry's "play.stop" must win.
class KeyDispatch : public ::testing::Test {
 protected:
  // The column holds the entry, the button and the inner scope in that order, which is also the
  // Tab order. Each action records its own id, so a key that reaches the wrong scope or binding
  // shows up as a different string.
  KeyDispatch() {
    testing::ensureThemedGtk();
    std::map<std::string, AppShortcutsScope::Action> actions;
    // As the editor: no action for frame stepping and the camera keys.
    for (const auto* command : commandsForScope(ShortcutScope::editor)) {
      // Without an action these two commands stay listed in the palette but cannot run.
      if (command->id == "play.frameStepK" || command->id == "timeline.camera") continue;
      actions[command->id] = [this, id = command->id] { fired.push_back(id); };
    }
    AppShortcutsScope::ExtraBindings extra;
    // For digits the GDK key value equals the character code, so '3' serves directly as the key of
    // "angle 3".
    for (char d = '1'; d <= '9'; ++d) {
      extra.emplace_back(KeyActivator::forKey(static_cast<std::uint32_t>(d)),
                         [this, d] { fired.push_back(std::string("angle ") + d); });
    }
    extra.emplace_back(KeyActivator::forKey('k'), [this] { fired.push_back("extra k"); });
    // The predicate reads undoEnabled when it is asked, so a test can switch undo off and on after
    // the scope is built.
    outer =
        Gtk::make_managed<AppShortcutsScope>(ShortcutScope::editor, actions,
                                             std::map<std::string, AppShortcutsScope::Predicate>{
                                                 {"edit.undo", [this] { return undoEnabled; }}},
                                             extra);
    // projects.search has an action but a predicate that is false, which makes it the disabled
    // command of this scope; projects.new has no predicate and runs.
    inner = Gtk::make_managed<AppShortcutsScope>(
        ShortcutScope::projects,
        std::map<std::string, AppShortcutsScope::Action>{
            {"projects.new", [this] { fired.push_back("inner projects.new"); }},
            {"projects.search", [this] { fired.push_back("inner projects.search"); }}},
        std::map<std::string, AppShortcutsScope::Predicate>{
            {"projects.search", [] { return false; }}});
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    column->pack_start(entry, Gtk::PACK_SHRINK);
    column->pack_start(button, Gtk::PACK_SHRINK);
    inner->add(*Gtk::make_managed<Gtk::Label>("inner"));
    column->pack_start(*inner, Gtk::PACK_SHRINK);
    outer->add(*column);
    button.signal_clicked().connect([this] { fired.push_back("button clicked"); });
    // Headings and tooltips are compared as English text, so the language is fixed before anything
    // is shown.
    setScopeTexts(window.window(), AppLocalizations::forLocale("en"));
    window.show(*outer);
  }
  // Open dialogs are closed while the scopes and the list their actions write to still exist.
  ~KeyDispatch() override { closeOpenDialogs(); }

  // Declared first because the window, entry and button below are constructed as members, before
  // the constructor body runs.
  testing::GtkReady gtk;
  TestWindow window;
  Gtk::Entry entry;
  Gtk::Button button{"button"};
  // Both scopes are managed by GTK and belong to the widget tree; these pointers only refer to
  // them. A test that deletes one has to reset its pointer.
  AppShortcutsScope* outer = nullptr;
  AppShortcutsScope* inner = nullptr;
  std::vector<std::string> fired;
  bool undoEnabled = true;
};

// Every case sets the focus, taps one key and compares both the recorded commands and the text
// left in the entry. Keys that type text belong to the entry, a focused button keeps Space and
// Return, and otherwise the innermost scope that knows the key decides.
TEST_F(KeyDispatch, KeysReachTheCommandsTheFocusAllows) {
  enum class Focus { scope, entry, button, inner };
  struct Case {
    const char* what;
    Focus focus;
    guint keyval;
    guint state;
    std::vector<std::string> fired;
    // What the key must leave in the entry; empty also proves that a command key typed nothing.
    std::string entryText = "";
  };
  const guint ctrl = GDK_CONTROL_MASK;
  const guint shift = GDK_SHIFT_MASK;
  // Key values are given as they arrive with the modifiers applied. Shift+3 therefore comes as
  // numbersign and misses the binding for the digit 3, while K under Caps Lock comes as a capital
  // K and still has to stop playback. GDK_MOD2_MASK stands for Num Lock and must make no
  // difference.
  const Case cases[] = {
      {"J in a text field", Focus::entry, GDK_KEY_j, 0, {}, "j"},
      {"Space in a text field", Focus::entry, GDK_KEY_space, 0, {}, " "},
      {"Ctrl+K in a text field", Focus::entry, GDK_KEY_k, ctrl, {}},
      {"K alone stops; the registry wins over the extra K",
       Focus::scope,
       GDK_KEY_k,
       0,
       {"play.stop"}},
      {"K under Caps Lock", Focus::scope, GDK_KEY_K, GDK_LOCK_MASK, {"play.stop"}},
      {"Shift+Z is zoom to fit", Focus::scope, GDK_KEY_Z, shift, {"timeline.zoomFit"}},
      {"digit 3 is the extra angle", Focus::scope, GDK_KEY_3, 0, {"angle 3"}},
      {"Shift+3 is nothing", Focus::scope, GDK_KEY_numbersign, shift, {}},
      {"Ctrl+Shift+= zooms in", Focus::scope, GDK_KEY_plus, ctrl | shift, {"timeline.zoomIn"}},
      {"+ zooms in", Focus::scope, GDK_KEY_plus, shift, {"timeline.zoomIn"}},
      {"Num - zooms out", Focus::scope, GDK_KEY_KP_Subtract, 0, {"timeline.zoomOut"}},
      {"Alt+Left nudges", Focus::scope, GDK_KEY_Left, GDK_MOD1_MASK, {"edit.nudgeLeft"}},
      {"Shift+Alt+M", Focus::scope, GDK_KEY_M, shift | GDK_MOD1_MASK, {"timeline.prevMarker"}},
      {"Num Lock is ignored", Focus::scope, GDK_KEY_l, GDK_MOD2_MASK, {"play.forward"}},
      {"Space on a focused button clicks it", Focus::button, GDK_KEY_space, 0, {"button clicked"}},
      {"Return on a focused button clicks it",
       Focus::button,
       GDK_KEY_Return,
       0,
       {"button clicked"}},
      {"Space on the scope plays", Focus::scope, GDK_KEY_space, 0, {"play.playPause"}},
      {"the inner scope first", Focus::inner, GDK_KEY_n, ctrl, {"inner projects.new"}},
      {"a disabled inner command is consumed", Focus::inner, GDK_KEY_f, ctrl, {}},
      {"keys the inner scope lacks reach the outer one",
       Focus::inner,
       GDK_KEY_j,
       0,
       {"play.reverse"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both records are reset so that no case sees the keys of the one before.
    fired.clear();
    entry.set_text("");
    switch (c.focus) {
      case Focus::scope:
        outer->grab_focus();
        break;
      case Focus::entry:
        entry.grab_focus();
        break;
      case Focus::button:
        button.grab_focus();
        break;
      case Focus::inner:
        inner->grab_focus();
        break;
    }
    tapKey(window.window(), c.keyval, c.state);
    // A palette opened by mistake would appear only after pending events run, so the check for
    // none has to wait for them.
    testing::settle();
    EXPECT_EQ(fired, c.fired);
    EXPECT_EQ(entry.get_text(), c.entryText);
    // Matters most for Ctrl+K in the text field: it must not open the palette there, although it
    // does when the scope has the focus.
    EXPECT_EQ(openWindow<CommandPalette>(), nullptr);
  }
}

TEST_F(KeyDispatch, TabMovesThroughTheContentOfTheScopes) {
  testing::activateWindow(window.window());
  outer->grab_focus();
  tapKey(window.window(), GDK_KEY_Tab);
  EXPECT_TRUE(entry.is_focus());
  tapKey(window.window(), GDK_KEY_Tab);
  EXPECT_TRUE(button.is_focus());
  // The inner scope's content takes no focus: the scope holds it itself.
  tapKey(window.window(), GDK_KEY_Tab);
  EXPECT_TRUE(inner->is_focus());
  // Shift+Tab goes back from the inner scope to the button.
  tapKey(window.window(), GDK_KEY_Tab, GDK_SHIFT_MASK);
  EXPECT_TRUE(button.is_focus());
  // Space clicks the focused button and must not reach the play command of the scope around it.
  tapKey(window.window(), GDK_KEY_space);
  EXPECT_EQ(fired, std::vector<std::string>{"button clicked"});
}

TEST_F(KeyDispatch, DisabledCommandsAreConsumedRepeatsFireReleasesDoNot) {
  outer->grab_focus();
  undoEnabled = false;
  // Ctrl+Z matches a known command whose predicate is off, so nothing may be recorded.
  tapKey(window.window(), GDK_KEY_z, GDK_CONTROL_MASK);
  EXPECT_TRUE(fired.empty());

  // Held L: the window system repeats the press without releases.
  sendKey(window.window(), GDK_KEY_l, 0);
  sendKey(window.window(), GDK_KEY_l, 0);
  sendKey(window.window(), GDK_KEY_l, 0);
  // The last argument marks a release. Three presses and one release give three entries, so the
  // release adds none.
  sendKey(window.window(), GDK_KEY_l, 0, false);
  EXPECT_EQ(fired, std::vector<std::string>(3, "play.forward"));
  fired.clear();
  // A release without a press must not run the stop command either.
  sendKey(window.window(), GDK_KEY_k, 0, false);
  EXPECT_TRUE(fired.empty());
}

TEST_F(KeyDispatch, PaletteAndShortcutListOpenFromTheirKeys) {
  outer->grab_focus();
  tapKey(window.window(), GDK_KEY_k, GDK_CONTROL_MASK);
  testing::settle();
  auto* palette = openWindow<CommandPalette>();
  ASSERT_NE(palette, nullptr);
  // The count includes the two editor commands that have no action; they are listed all the same.
  EXPECT_EQ(palette->results().size(), 58u);
  closeOpenDialogs();

  struct Case {
    const char* what;
    guint keyval;
    guint state;
  };
  for (const Case& c : {Case{"Shift+/ gives ?", GDK_KEY_question, GDK_SHIFT_MASK},
                        Case{"Ctrl+/", GDK_KEY_slash, GDK_CONTROL_MASK}}) {
    SCOPED_TRACE(c.what);
    // The previous dialog took the keyboard, so the focus goes back to the scope before the next
    // key.
    outer->grab_focus();
    tapKey(window.window(), c.keyval, c.state);
    testing::settle();
    auto* list = openWindow<ShortcutsDialog>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->heading(), "Keyboard shortcuts · Editor");
    closeOpenDialogs();
  }
  // Opening either window must go through none of the recorded actions.
  EXPECT_TRUE(fired.empty());
}

// Puts a fake preview in place of a real one. While it reports a zoomed view, Space hands its
// action over instead of playing, because the key may be held to pan; at the identity view Space
// plays at once.
TEST_F(KeyDispatch, SpaceOverAZoomedPreviewWaitsForTheRelease) {
  auto hook = std::make_shared<ZoomablePreviewHook>();
  bool identity = false;
  std::function<void()> deferred;
  hook->isIdentity = [&] { return identity; };
  hook->isPanning = [] { return false; };
  // Only stores the action, so the test decides when it runs.
  hook->setDeferredSpaceAction = [&](std::function<void()> action) {
    deferred = std::move(action);
  };
  activeZoomablePreviewProvider().set(hook);
  outer->grab_focus();

  sendKey(window.window(), GDK_KEY_space, 0);
  // A second press without a release in between is a key repeat.
  sendKey(window.window(), GDK_KEY_space, 0);
  EXPECT_TRUE(fired.empty()) << "zoomed: neither the press nor the repeat plays";
  ASSERT_TRUE(deferred);
  sendKey(window.window(), GDK_KEY_space, 0, false);
  // The test takes the preview's part here and runs the stored action once the key is up. One
  // entry proves that the repeat did not queue a second play.
  deferred();
  EXPECT_EQ(fired, std::vector<std::string>{"play.playPause"});

  fired.clear();
  identity = true;
  sendKey(window.window(), GDK_KEY_space, 0);
  sendKey(window.window(), GDK_KEY_space, 0);
  sendKey(window.window(), GDK_KEY_space, 0, false);
  // At the identity view the press and the repeat each play, and the release adds nothing.
  EXPECT_EQ(fired, std::vector<std::string>(2, "play.playPause"));
  // The hook's functions refer to locals of this test, so it must not stay registered after they
  // are gone.
  activeZoomablePreviewProvider().clear(hook.get());
}

// The lookup goes from a widget to the nearest scope around it: the label gives the inner scope,
// the entry the outer one, and a label outside the window gives null.
TEST_F(KeyDispatch, ScopesFindTheInnermostAndTakeTheFocusOnce) {
  auto* label = dynamic_cast<Gtk::Widget*>(inner->get_child());
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(AppShortcutsScope::maybeOf(*label), inner);
  EXPECT_EQ(AppShortcutsScope::maybeOf(entry), outer);
  Gtk::Label outside("outside");
  EXPECT_EQ(AppShortcutsScope::maybeOf(outside), nullptr);
  // With no scope around the widget there are no commands to list, so the call must open nothing.
  openCommandPalette(outside);
  testing::settle();
  EXPECT_EQ(openWindow<CommandPalette>(), nullptr);
  // The outer scope took the focus when it was first shown.
  EXPECT_TRUE(window.window().get_focus() == outer || window.window().get_focus() == inner);
}

class Palette : public KeyDispatch {
 protected:
  // runCommandPalette returns while the palette is still open, so tests can type into the returned
  // window. The pointer is good only until the palette closes.
  CommandPalette* open(AppShortcutsScope& scope) {
    runCommandPalette(scope, scope);
    testing::settle();
    return openWindow<CommandPalette>();
  }
};

TEST_F(Palette, ListsTheScopesCommandsWithTheirActions) {
  auto* palette = open(*outer);
  ASSERT_NE(palette, nullptr);
  ASSERT_EQ(palette->results().size(), 58u);
  EXPECT_EQ(palette->results().front().command->id, "app.shortcuts");
  for (const auto& row : palette->results()) {
    const bool disabled =
        row.command->id == "play.frameStepK" || row.command->id == "timeline.camera";
    // An empty action marks a row that is shown but cannot run; here only the two commands the
    // fixture left out have one.
    EXPECT_EQ(bool(row.action), !disabled) << row.command->id;
  }
  auto* zoomRow = testing::findWidgetByName(*palette, "palette-timeline.zoomIn");
  ASSERT_NE(zoomRow, nullptr);
  // Zoom in has three key combinations and gets one badge for each.
  EXPECT_EQ(testing::findWidgets<StatusBadge>(*zoomRow).size(), 3u);
  closeOpenDialogs();

  auto* projects = open(*inner);
  ASSERT_NE(projects, nullptr);
  EXPECT_EQ(resultIds(*projects),
            (std::vector<std::string>{"app.shortcuts", "projects.new", "projects.search"}));
  // The inner scope does have an action for the search, so the empty one here comes from the
  // predicate.
  EXPECT_FALSE(projects->results()[2].action) << "its predicate is off";
}

// The search field keeps the focus while the arrows move the selection. A new query puts the
// selection back on the first row.
TEST_F(Palette, SelectionFollowsTypingAndArrows) {
  auto* palette = open(*outer);
  ASSERT_NE(palette, nullptr);
  // Starting on row 0, fifteen steps down reach row 15.
  for (int i = 0; i < 15; ++i) sendKey(*palette, GDK_KEY_Down, 0);
  EXPECT_EQ(palette->selected(), 15);
  EXPECT_EQ(palette->searchField().get_text(), "") << "arrows never reach the field";
  palette->searchField().set_text("zoom");
  EXPECT_EQ(palette->selected(), 0);
  EXPECT_EQ(resultIds(*palette),
            (std::vector<std::string>{"timeline.zoomIn", "timeline.zoomOut", "timeline.zoomFit"}));
  // Three rows are left, so five steps down from row 0 stop at index 2 without wrapping round.
  for (int i = 0; i < 5; ++i) sendKey(*palette, GDK_KEY_Down, 0);
  EXPECT_EQ(palette->selected(), 2) << "clamped to the last row";
  sendKey(*palette, GDK_KEY_Up, 0);
  EXPECT_EQ(palette->selected(), 1);

  // A command disabled while the palette is open cannot be run with Enter.
  palette->searchField().set_text("edit undo");
  // Switched off after the row was listed, so Enter has to ask the predicate again instead of
  // trusting what the row held. The palette stays open and nothing runs.
  undoEnabled = false;
  tapKey(*palette, GDK_KEY_Return);
  testing::settle();
  EXPECT_TRUE(palette->get_visible());
  EXPECT_TRUE(fired.empty());
  undoEnabled = true;
  // The same row runs once the predicate holds again, and only then does the palette close.
  tapKey(*palette, GDK_KEY_Return);
  testing::settle();
  EXPECT_EQ(fired, std::vector<std::string>{"edit.undo"});
  EXPECT_EQ(openWindow<CommandPalette>(), nullptr);
}

// Enter without any row must leave the palette open, while Escape closes it and runs nothing.
TEST_F(Palette, EscapeAndAnEmptyListRunNothing) {
  auto* palette = open(*outer);
  ASSERT_NE(palette, nullptr);
  palette->searchField().set_text("no such command at all");
  EXPECT_TRUE(palette->results().empty());
  tapKey(*palette, GDK_KEY_Return);
  testing::settle();
  EXPECT_TRUE(palette->get_visible());
  tapKey(*palette, GDK_KEY_Escape);
  testing::settle();
  EXPECT_EQ(openWindow<CommandPalette>(), nullptr);
  EXPECT_TRUE(fired.empty());
}

// The list can be reached by the command or by the footer button. Both ways the palette must be
// gone when the list appears, and the list keeps the scope the palette was opened for.
TEST_F(Palette, KeyboardShortcutsOpensTheListAfterThePaletteCloses) {
  for (bool footer : {false, true}) {
    SCOPED_TRACE(footer ? "footer button" : "command");
    auto* palette = open(*outer);
    ASSERT_NE(palette, nullptr);
    if (footer) {
      palette->allShortcutsButton().clicked();
    } else {
      palette->searchField().set_text("keyboard shortcuts");
      // Enter runs the selected row, so the query has to leave this single command.
      ASSERT_EQ(resultIds(*palette), std::vector<std::string>{"app.shortcuts"});
      tapKey(*palette, GDK_KEY_Return);
    }
    testing::settle();
    EXPECT_EQ(openWindow<CommandPalette>(), nullptr);
    auto* list = openWindow<ShortcutsDialog>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->heading(), "Keyboard shortcuts · Editor");
    closeOpenDialogs();
  }
}

// The palette depends on the scope it was opened over, so deleting that scope has to close it
// without running a command.
TEST_F(Palette, ClosesWithoutResultWhenItsScopeIsDestroyed) {
  auto* palette = open(*inner);
  ASSERT_NE(palette, nullptr);
  palette->searchField().set_text("new project");
  auto* parent = dynamic_cast<Gtk::Container*>(inner->get_parent());
  ASSERT_NE(parent, nullptr);
  // The scope is taken out of its parent before it is deleted, so the column does not keep a child
  // that no longer exists.
  parent->remove(*inner);
  delete inner;
  // The fixture's pointer would otherwise refer to a deleted widget.
  inner = nullptr;
  testing::settle();
  EXPECT_EQ(openWindow<CommandPalette>(), nullptr);
  EXPECT_TRUE(fired.empty());
}

// Checks the order of the list through the names of its direct children. The host label lies in no
// shortcut scope: without a scope argument the list covers all of them, with one only that scope.
TEST(ShortcutList, GroupsTheCommandsOfAllScopesOrOfOne) {
  testing::ensureThemedGtk();
  TestWindow window;
  setScopeTexts(window.window(), AppLocalizations::forLocale("en"));
  auto* host = Gtk::make_managed<Gtk::Label>("host");
  window.show(*host);

  auto* all = showShortcutsDialog(*host);
  testing::settle();
  EXPECT_EQ(all->heading(), "Keyboard shortcuts");
  std::vector<std::string> names;
  for (auto* child : all->content().get_children()) names.push_back(child->get_name());
  ASSERT_GE(names.size(), 6u);
  // Index 0 to 2 hold the general group, index 3 the divider, and index 4 starts the editor
  // section.
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3),
            (std::vector<std::string>{"shortcut-group-general", "shortcut-app.palette",
                                      "shortcut-app.shortcuts"}));
  EXPECT_EQ(names[4], "shortcut-scope-editor") << "after the divider";
  // The projects section ends the list with its view group only.
  EXPECT_EQ(std::vector<std::string>(names.end() - 4, names.end()),
            (std::vector<std::string>{"shortcut-scope-projects", "shortcut-group-view",
                                      "shortcut-projects.new", "shortcut-projects.search"}));
  // The general commands are listed once at the top and not repeated under each scope.
  EXPECT_EQ(std::count(names.begin(), names.end(), "shortcut-app.palette"), 1);
  auto* zoom = testing::findWidgetByName(all->content(), "shortcut-timeline.zoomIn");
  ASSERT_NE(zoom, nullptr);
  std::vector<std::string> chips;
  for (auto* badge : testing::findWidgets<StatusBadge>(*zoom)) chips.push_back(badge->text());
  // One chip per key combination, in this order.
  EXPECT_EQ(chips, (std::vector<std::string>{"Ctrl+=", "Ctrl+Shift+=", "+"}));
  // Gives the dialog time to draw before the picture is taken.
  testing::pumpFor(100);
  testing::saveScreenshot(*all, "artifacts/shortcut_list_all.png");
  all->response(Gtk::RESPONSE_CLOSE);
  testing::settle();

  auto* projects = showShortcutsDialog(*host, ShortcutScope::projects);
  testing::settle();
  EXPECT_EQ(projects->heading(), "Keyboard shortcuts · Projects");
  names.clear();
  for (auto* child : projects->content().get_children()) names.push_back(child->get_name());
  // For a single scope the divider and the scope heading are left out, so the general group and
  // the view group make up all six children.
  EXPECT_EQ(names, (std::vector<std::string>{"shortcut-group-general", "shortcut-app.palette",
                                             "shortcut-app.shortcuts", "shortcut-group-view",
                                             "shortcut-projects.new", "shortcut-projects.search"}));
  projects->response(Gtk::RESPONSE_CLOSE);
  testing::settle();
}

// The button sits inside a projects scope that has no actions at all, and a click must still open
// the palette.
TEST(ShortcutsButtonView, NamesThePaletteKeyAndOpensThePalette) {
  testing::ensureThemedGtk();
  TestWindow window;
  setScopeTexts(window.window(), AppLocalizations::forLocale("en"));
  auto* scope = Gtk::make_managed<AppShortcutsScope>(ShortcutScope::projects);
  auto* button = Gtk::make_managed<ShortcutsButton>();
  scope->add(*button);
  window.show(*scope);
  EXPECT_EQ(button->get_tooltip_text(), "Shortcuts & commands (Ctrl+K)");
  button->clicked();
  testing::settle();
  auto* palette = openWindow<CommandPalette>();
  ASSERT_NE(palette, nullptr);
  testing::pumpFor(100);
  testing::saveScreenshot(*palette, "artifacts/command_palette_projects.png");
  // The response GTK gives when a dialog is closed by its window frame.
  palette->response(Gtk::RESPONSE_DELETE_EVENT);
  testing::settle();
}

}  // namespace
}  // namespace tandrel
