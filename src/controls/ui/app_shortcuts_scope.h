#pragma once

#include <gtkmm/eventbox.h>
#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "controls/key_activator.h"
#include "controls/shortcut_bindings.h"
#include "controls/shortcut_commands.h"

namespace tandrel {

// The frame a screen puts around its content to get keyboard commands: the
// registry's bindings of its scope turned into key handling for the
// screen's actions, plus "app.palette" and "app.shortcuts". It sees only the
// keys the focused widget inside left unhandled (innermost scope first) and
// none while a text field has the focus. It takes the keyboard focus when
// first mapped unless the focus is already inside.
//
// Without a scope it is the app-wide frame around every screen: it binds
// only the commands every scope has (the palette and the shortcut list),
// answers for screens that have no scope of their own, and also takes the
// keys of its window while no widget there has the focus. It never takes
// the focus itself.
class AppShortcutsScope : public Gtk::EventBox {
 public:
  using Action = std::function<void()>;
  using Predicate = std::function<bool()>;
  using ExtraBindings = std::vector<std::pair<KeyActivator, Action>>;

  // Ids the actions lack are not bound; a missing predicate means enabled.
  // Extra bindings are the screen's own keys, tried after the registry's.
  explicit AppShortcutsScope(std::optional<ShortcutScope> scope,
                             std::map<std::string, Action> actions = {},
                             std::map<std::string, Predicate> enabled = {},
                             ExtraBindings extra = {});
  ~AppShortcutsScope() override;

  // Replaces what the screen hands over and rebuilds the bindings.
  void setActions(std::map<std::string, Action> actions,
                  std::map<std::string, Predicate> enabled = {}, ExtraBindings extra = {});

  // None for the app-wide scope.
  std::optional<ShortcutScope> scope() const { return scope_; }
  // The commands the scope binds, in registry order.
  std::vector<const ShortcutCommand*> commands() const;
  // The nearest scope at or above the widget (through parents only), or null.
  static AppShortcutsScope* maybeOf(Gtk::Widget& context);
  // "app.palette" opens the palette on this scope, "app.shortcuts" the
  // shortcut list for its scope (both on the context); any other id gives
  // the screen's action, or an empty function.
  Action actionFor(const std::string& id, Gtk::Widget& context);
  // The id's predicate now; true when it has none.
  bool isEnabled(const std::string& id) const;
  // Whether the logical key (lower-cased, as KeyPress::key) is down: its
  // press reached the scope and its release has not. Forgotten when the
  // window's focus moves or the window is deactivated, so a key released
  // elsewhere never stays down.
  bool isKeyHeld(std::uint32_t key) const { return heldKeys_.contains(key); }
  // Emitted once when the scope is destroyed.
  sigc::signal<void()>& signalGone() { return gone_; }

 protected:
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_key_release_event(GdkEventKey* event) override;
  bool on_focus(Gtk::DirectionType direction) override;
  void on_map() override;
  void on_unmap() override;

 private:
  void rebuildBindings();
  void forgetHeldKeys();

  std::optional<ShortcutScope> scope_;
  std::map<std::string, Action> actions_;
  std::map<std::string, Predicate> enabled_;
  ExtraBindings extra_;
  ShortcutBindings bindings_;
  // Hardware key codes pressed and taken by a binding and not yet released:
  // a press of one of them is a repeat.
  std::set<std::uint16_t> held_;
  // Logical keys pressed inside the scope and not yet released.
  std::set<std::uint32_t> heldKeys_;
  std::vector<sigc::connection> windowSignals_;
  bool mappedOnce_ = false;
  sigc::signal<void()> gone_;
};

// Whether the keyboard focus of the widget's window is in a text field (a
// GtkEditable or a GtkTextView, or inside one).
bool isTextInputFocused(Gtk::Widget& context);

// Space and Enter belong to a focused button, switch or combo box in the
// context's window: they activate it (a button clicks on the release), so a
// screen's own key handling must leave them alone.
bool leftToFocusedControl(Gtk::Widget& context, std::uint32_t keyval);

// The key press of a GDK event: the key without Shift and Caps Lock,
// lower-cased, the character it produces and the modifiers (Num Lock
// ignored).
KeyPress keyPressOf(const GdkEventKey& event);

}  // namespace tandrel
