#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/listbox.h>
#include <gtkmm/scrolledwindow.h>
#include <sigc++/connection.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "controls/shortcut_commands.h"
#include "controls/ui/weak_widget.h"

namespace tandrel {

class AppShortcutsScope;

// The command palette: a modal search over the commands of one shortcut
// scope that closes with the chosen command's action. The rows are built
// once per opening and filtered as the user types. It closes without a
// result when its scope is destroyed while it is open, and deletes itself
// after closing.
class CommandPalette : public Gtk::Dialog {
 public:
  using Action = std::function<void()>;
  struct Row {
    const ShortcutCommand* command;
    // Empty when the command is disabled or the screen gives no action.
    Action action;
  };
  static constexpr int kWidth = 600;
  static constexpr int kHeight = 460;
  static constexpr int kRowHeight = 44;

  // done gets the chosen action, or an empty function when the palette was
  // dismissed; exactly once, after the palette is hidden.
  CommandPalette(Gtk::Widget& context, AppShortcutsScope& scope, std::function<void(Action)> done);
  ~CommandPalette() override;

  const std::vector<Row>& results() const { return results_; }
  int selected() const { return selected_; }
  Gtk::Entry& searchField() { return search_; }
  Gtk::Button& allShortcutsButton() { return *allShortcuts_; }
  // The rows of this opening, visible or not, in registry order.
  const std::vector<Gtk::ListBoxRow*>& rows() const { return rows_; }

  // Arrow Up (-1) and Down (+1).
  void moveSelection(int delta);
  // Chooses the result row; a row without an action does nothing.
  void choose(int index);

 private:
  void refresh(bool queryChanged);
  void markSelected();
  void finish(Action result);
  void placeOver(Gtk::Window* parent);

  WeakWidget scope_;
  std::optional<ShortcutScope> scopeValue_;
  std::function<void(Action)> done_;
  std::vector<const ShortcutCommand*> commands_;
  std::vector<Gtk::ListBoxRow*> rows_;
  std::vector<bool> visible_;
  std::vector<Row> results_;
  // The index in rows_ of each result.
  std::vector<int> resultRows_;
  int selected_ = 0;
  int markedRow_ = -1;
  bool open_ = true;
  sigc::connection scopeGone_;
  Gtk::Entry search_;
  Gtk::ScrolledWindow scroller_;
  Gtk::ListBox list_;
  Gtk::Button* allShortcuts_ = nullptr;
};

// Shows the palette over the context for the scope; done gets the chosen
// action or an empty function. Answers the palette (owned by itself).
CommandPalette* showCommandPalette(Gtk::Widget& context, AppShortcutsScope& scope,
                                   std::function<void(std::function<void()>)> done);
// Shows the palette and runs the chosen action after it has closed, only
// while the scope is still on screen.
void runCommandPalette(AppShortcutsScope& scope, Gtk::Widget& context);
// The palette of the nearest scope above the context; nothing without one.
void openCommandPalette(Gtk::Widget& context);

}  // namespace tandrel
