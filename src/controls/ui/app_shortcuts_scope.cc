/*
 * Turns the registry's commands and a screen's own bindings into key handling for the widgets
 * inside the frame. A key press is first checked against the focused widget, then reduced to a
 * KeyPress and dispatched to the bindings, which are rebuilt whenever the screen hands over new
 * actions. Two sets record the keys that are down, one to recognise repeats and one for callers
 * that ask. While mapped, the scope listens to its window so that these sets are cleared when a
 * release could be missed.
 */
#include "controls/ui/app_shortcuts_scope.h"

#include <gtkmm.h>

#include "controls/ui/command_palette.h"
#include "controls/ui/shortcuts_dialog.h"
#include "controls/ui/weak_widget.h"
#include "core/main_loop.h"

namespace tandrel {

bool leftToFocusedControl(Gtk::Widget& context, std::uint32_t keyval) {
  if (keyval != GDK_KEY_space && keyval != GDK_KEY_Return && keyval != GDK_KEY_KP_Enter &&
      keyval != GDK_KEY_ISO_Enter && keyval != GDK_KEY_KP_Space) {
    return false;
  }
  auto* window = dynamic_cast<Gtk::Window*>(context.get_toplevel());
  if (!window) return false;
  // Only the focused widget itself is tested, not its parents, unlike the walk in
  // isTextInputFocused().
  GtkWidget* focus = gtk_window_get_focus(window->gobj());
  return focus && (GTK_IS_BUTTON(focus) || GTK_IS_SWITCH(focus) || GTK_IS_COMBO_BOX(focus));
}

KeyPress keyPressOf(const GdkEventKey& event) {
  KeyPress press;
  GdkKeymap* keymap = gdk_keymap_get_for_display(event.window ? gdk_window_get_display(event.window)
                                                              : gdk_display_get_default());
  guint unshifted = 0;
  // Translating the hardware key again without Shift and Caps Lock finds the key itself: on a US
  // layout Shift+/ gives the key "/" while the character stays "?". The other modifiers and the
  // layout group are kept.
  const auto withoutShift = static_cast<GdkModifierType>(
      event.state & ~static_cast<guint>(GDK_SHIFT_MASK | GDK_LOCK_MASK));
  if (!gdk_keymap_translate_keyboard_state(keymap, event.hardware_keycode, withoutShift,
                                           event.group, &unshifted, nullptr, nullptr, nullptr)) {
    // A key code the keymap cannot translate falls back to the key value the event carries.
    unshifted = event.keyval;
  }
  press.key = gdk_keyval_to_lower(unshifted);
  press.character = gdk_keyval_to_unicode(event.keyval);
  const guint mods = event.state & gtk_accelerator_get_default_mod_mask();
  press.control = (mods & GDK_CONTROL_MASK) != 0;
  press.shift = (mods & GDK_SHIFT_MASK) != 0;
  press.alt = (mods & GDK_MOD1_MASK) != 0;
  press.meta = (event.state & (GDK_META_MASK | GDK_SUPER_MASK | GDK_HYPER_MASK)) != 0;
  return press;
}

bool isTextInputFocused(Gtk::Widget& context) {
  auto* window = dynamic_cast<Gtk::Window*>(context.get_toplevel());
  if (!window) return false;
  // Starts at the focused widget and climbs to the window, so a focused part inside a text view or
  // an editable counts too.
  for (GtkWidget* w = gtk_window_get_focus(window->gobj()); w; w = gtk_widget_get_parent(w)) {
    if (GTK_IS_EDITABLE(w) || GTK_IS_TEXT_VIEW(w)) return true;
  }
  return false;
}

AppShortcutsScope::AppShortcutsScope(std::optional<ShortcutScope> scope,
                                     std::map<std::string, Action> actions,
                                     std::map<std::string, Predicate> enabled, ExtraBindings extra)
    : scope_(scope),
      actions_(std::move(actions)),
      enabled_(std::move(enabled)),
      extra_(std::move(extra)) {
  set_name("shortcuts-scope");
  set_can_focus(true);
  set_visible_window(false);
  rebuildBindings();
}

AppShortcutsScope::~AppShortcutsScope() {
  // The window can outlive the scope, and its handlers capture this.
  for (auto& connection : windowSignals_) connection.disconnect();
  gone_.emit();
}

void AppShortcutsScope::setActions(std::map<std::string, Action> actions,
                                   std::map<std::string, Predicate> enabled, ExtraBindings extra) {
  actions_ = std::move(actions);
  enabled_ = std::move(enabled);
  extra_ = std::move(extra);
  rebuildBindings();
}

AppShortcutsScope* AppShortcutsScope::maybeOf(Gtk::Widget& context) {
  for (Gtk::Widget* w = &context; w; w = w->get_parent()) {
    if (auto* scope = dynamic_cast<AppShortcutsScope*>(w)) return scope;
  }
  return nullptr;
}

AppShortcutsScope::Action AppShortcutsScope::actionFor(const std::string& id,
                                                       Gtk::Widget& context) {
  // These two ids are decided before the screen's actions are searched, so an entry of the same
  // name in actions_ is not used.
  if (id == "app.palette" || id == "app.shortcuts") {
    // The context may be gone by the time the action runs (a key handler
    // outlives nothing, but the palette's result runs later).
    WeakWidget self(*this);
    WeakWidget weakContext(context);
    const bool palette = id == "app.palette";
    return [self, weakContext, palette] {
      auto* scope = dynamic_cast<AppShortcutsScope*>(self.get());
      Gtk::Widget* where = weakContext.get();
      if (!scope || !where) return;
      if (palette) {
        runCommandPalette(*scope, *where);
      } else {
        showShortcutsDialog(*where, scope->scope());
      }
    };
  }
  auto found = actions_.find(id);
  return found == actions_.end() ? Action() : found->second;
}

bool AppShortcutsScope::isEnabled(const std::string& id) const {
  auto found = enabled_.find(id);
  // An entry that holds an empty function counts as enabled too, which also avoids calling it.
  return found == enabled_.end() || !found->second || found->second();
}

std::vector<const ShortcutCommand*> AppShortcutsScope::commands() const {
  return scope_ ? commandsForScope(*scope_) : globalShortcutCommands();
}

// Each binding holds a copy of its action, so a change to actions_ takes effect only after a
// rebuild. The predicate is instead looked up by id at every press, so a command can become
// enabled or disabled without one.
void AppShortcutsScope::rebuildBindings() {
  bindings_.clear();
  for (const ShortcutCommand* command : commands()) {
    // With the scope itself as context, the palette and the shortcut list opened by key appear on
    // the scope.
    Action action = actionFor(command->id, *this);
    if (!action) continue;
    for (const auto& binding : command->bindings) {
      bindings_.add(toActivator(binding, kMacKeyboard), [this, id = command->id, action] {
        if (isEnabled(id)) action();
      });
    }
  }
  for (const auto& [activator, action] : extra_) bindings_.add(activator, action);
}

bool AppShortcutsScope::on_key_press_event(GdkEventKey* event) {
  bool handled = false;
  runGuarded([&] {
    // Leaving here keeps handled false and records nothing, so the key goes on to the base class
    // and isKeyHeld() does not report it.
    if (isTextInputFocused(*this) || leftToFocusedControl(*this, event->keyval)) return;
    // The hardware code stays the same while a key is down, even if Shift changes in between, so
    // it identifies a repeat reliably.
    const bool repeat = held_.contains(event->hardware_keycode);
    const KeyPress press = keyPressOf(*event);
    // Recorded before the dispatch and whether or not a binding takes the key, so an action run by
    // this press already sees it as held. held_ below gets only the keys that were handled.
    heldKeys_.insert(press.key);
    handled = bindings_.dispatch(press, repeat);
    if (handled) held_.insert(event->hardware_keycode);
  });
  return handled || Gtk::EventBox::on_key_press_event(event);
}

bool AppShortcutsScope::on_key_release_event(GdkEventKey* event) {
  held_.erase(event->hardware_keycode);
  // keyPressOf() drops Shift, so a key pressed with Shift and released after it still yields the
  // entry stored by the press.
  heldKeys_.erase(keyPressOf(*event).key);
  return Gtk::EventBox::on_key_release_event(event);
}

bool AppShortcutsScope::on_focus(Gtk::DirectionType direction) {
  // GTK moves the focus past a focusable container without entering it, so
  // Tab and the arrows move through the content first; the scope holds the
  // focus itself only when the content has nothing that takes it.
  const bool inside = is_focus() || get_focus_child() != nullptr;
  // Moving the focus into the child changes what the test above reads, so its result is taken
  // first.
  if (auto* child = get_child(); child && child->child_focus(direction)) return true;
  // The focus was already inside and the content has no further stop: false lets it move on to
  // what follows the scope instead of catching it here.
  if (inside) return false;
  grab_focus();
  return true;
}

void AppShortcutsScope::forgetHeldKeys() {
  held_.clear();
  heldKeys_.clear();
}

void AppShortcutsScope::on_map() {
  Gtk::EventBox::on_map();
  // Mapping again must not leave two sets of handlers, and the toplevel may be a different window
  // by now.
  for (auto& connection : windowSignals_) connection.disconnect();
  windowSignals_.clear();
  if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel())) {
    // A release that happens after the focus moved, or in another window,
    // never reaches the scope.
    windowSignals_.push_back(
        top->signal_set_focus().connect([this](Gtk::Widget*) { forgetHeldKeys(); }));
    // Returning false leaves the event to the window's other handlers.
    windowSignals_.push_back(top->signal_focus_out_event().connect([this](GdkEventFocus*) {
      forgetHeldKeys();
      return false;
    }));
    windowSignals_.push_back(
        top->property_is_active().signal_changed().connect([this] { forgetHeldKeys(); }));
    // A key typed while nothing has the focus (the focused widget went with
    // the screen it was on) reaches no scope: the app-wide one takes it
    // once the window has done with it.
    if (!scope_) {
      windowSignals_.push_back(top->signal_key_press_event().connect(
          [this, top](GdkEventKey* event) {
            // The focus is tested first, so a key that a focused widget has already offered to its
            // scopes is not dispatched here a second time. The event then takes the same path as
            // any other press, repeats included.
            return top->get_focus() == nullptr && is_sensitive() && on_key_press_event(event);
          },
          true));
    }
  }
  // Only the first mapping of a screen's scope may claim the focus; when the screen is shown
  // again, the focus stays where the window has it. The app-wide scope leaves here every time.
  if (mappedOnce_ || !scope_) return;
  mappedOnce_ = true;
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  if (!window) return;
  Gtk::Widget* focus = window->get_focus();
  // A focus on the scope or on a widget inside it is kept, for example a field the screen focused
  // itself.
  if (!focus || (focus != this && !focus->is_ancestor(*this))) grab_focus();
}

// Releases no longer arrive while unmapped, so the held keys are dropped along with the window
// handlers; on_map() connects them anew.
void AppShortcutsScope::on_unmap() {
  for (auto& connection : windowSignals_) connection.disconnect();
  windowSignals_.clear();
  forgetHeldKeys();
  Gtk::EventBox::on_unmap();
}

}  // namespace tandrel
