/*
 * Builds a modal list of keyboard commands from the command tables and shows it over the caller's
 * window. The constructor does all the work: it picks the commands for one scope, or the global
 * ones followed by what each scope adds, and turns them into headings and rows inside a scrolled
 * area. Nothing is updated afterwards. Closing by any route runs one shared handler, which hides
 * the dialog and deletes it from the main loop, so callers must not keep the pointer past that.
 */
#include "controls/ui/shortcuts_dialog.h"

#include <gtkmm.h>

#include <algorithm>

#include "controls/ui/status_badge.h"
#include "core/main_loop.h"
#include "l10n/app_localizations.h"

namespace tandrel {

namespace {

// Height in pixels at which the list stops growing and starts to scroll.
constexpr int kMaxContentHeight = 520;

// The title takes all spare width and wraps, while the key chips keep their natural width at the
// right edge. The returned row is managed, so the box it is packed into owns it.
Gtk::Widget* commandLine(const ShortcutCommand& command, const AppLocalizations& texts, bool mac) {
  auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  line->set_name("shortcut-" + command.id);
  line->set_margin_top(3);
  line->set_margin_bottom(3);
  auto* title = Gtk::make_managed<Gtk::Label>(command.titleIn(texts));
  title->set_xalign(0);
  title->set_line_wrap(true);
  line->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
  line->pack_end(*Gtk::make_managed<KeyChipRow>(command.keyLabels(mac)), Gtk::PACK_SHRINK);
  return line;
}

}  // namespace

// Walks the whole list once per group, so rows follow the order of kShortcutGroups first and the
// list's order second. Commands of groups B, A, B with group order A, B give heading A with one
// row, then heading B with two.
void addShortcutSections(Gtk::Box& box, const std::vector<const ShortcutCommand*>& commands,
                         const AppLocalizations& texts, bool mac) {
  for (ShortcutGroup group : kShortcutGroups) {
    bool headed = false;
    for (const ShortcutCommand* command : commands) {
      if (command->group != group) continue;
      // The heading waits for the first match, which is what keeps a group without commands from
      // leaving a bare heading.
      if (!headed) {
        auto* heading = Gtk::make_managed<Gtk::Label>(shortcutGroupLabel(group, texts));
        heading->set_name("shortcut-group-" + std::string(nameOf(group)));
        heading->set_xalign(0);
        heading->set_margin_top(10);
        heading->set_margin_bottom(4);
        heading->get_style_context()->add_class("shortcut-group-heading");
        box.pack_start(*heading, Gtk::PACK_SHRINK);
        headed = true;
      }
      box.pack_start(*commandLine(*command, texts, mac), Gtk::PACK_SHRINK);
    }
  }
}

ShortcutsDialog::ShortcutsDialog(Gtk::Widget& context, std::optional<ShortcutScope> scope)
    : Gtk::Dialog("", true), content_(Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL)) {
  set_name("shortcuts-dialog");
  get_style_context()->add_class("shared-dialog");
  // get_toplevel() returns the topmost ancestor even when it is no window, so both the type and
  // the toplevel flag are checked before the dialog is tied to it.
  if (auto* window = dynamic_cast<Gtk::Window*>(context.get_toplevel());
      window && window->get_is_toplevel()) {
    set_transient_for(*window);
  }
  property_destroy_with_parent() = true;
  set_resizable(false);
  // Opened only from inside the program's views, which carry their texts.
  const auto texts = AppLocalizations::ofStrict(context);
  // The same text serves as window title and as the label inside the dialog, and heading() returns
  // it later.
  heading_ = texts.keyboardShortcuts();
  if (scope) heading_ += " · " + shortcutScopeLabel(*scope, texts);
  set_title(heading_);

  auto* area = get_content_area();
  area->set_spacing(12);
  area->set_border_width(20);
  auto* title = Gtk::make_managed<Gtk::Label>(heading_);
  title->get_style_context()->add_class("dialog-title");
  title->set_xalign(0);
  area->pack_start(*title, Gtk::PACK_SHRINK);

  content_->set_size_request(kContentWidth, -1);
  if (scope) {
    addShortcutSections(*content_, commandsForScope(*scope), texts, kMacKeyboard);
  } else {
    // Commands shared by the scopes are listed once at the top; each scope below then shows only
    // what it adds.
    const auto global = globalShortcutCommands();
    addShortcutSections(*content_, global, texts, kMacKeyboard);
    for (ShortcutScope each : kShortcutScopes) {
      std::vector<const ShortcutCommand*> own;
      for (const ShortcutCommand* command : commandsForScope(each)) {
        // Commands are compared by address, so both lists must point at the same command objects.
        // With global commands P and Q and a scope holding P and R, only R is kept.
        if (std::find(global.begin(), global.end(), command) == global.end()) {
          own.push_back(command);
        }
      }
      // A scope that adds nothing gets neither divider nor heading.
      if (own.empty()) continue;
      auto* divider = Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL);
      divider->set_margin_top(12);
      divider->set_margin_bottom(11);
      content_->pack_start(*divider, Gtk::PACK_SHRINK);
      auto* heading = Gtk::make_managed<Gtk::Label>(shortcutScopeLabel(each, texts));
      heading->set_name("shortcut-scope-" + std::string(nameOf(each)));
      heading->set_xalign(0);
      heading->get_style_context()->add_class("title-small");
      content_->pack_start(*heading, Gtk::PACK_SHRINK);
      addShortcutSections(*content_, own, texts, kMacKeyboard);
    }
  }
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  // Without horizontal scrolling the scroller takes the content's width. With the natural height
  // passed on, a list 300 px high gets a 300 px area, while one of 900 px stops at
  // kMaxContentHeight and scrolls.
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->set_propagate_natural_height(true);
  scroller->set_max_content_height(kMaxContentHeight);
  scroller->add(*content_);
  area->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);

  auto* close = add_button(texts.close(), Gtk::RESPONSE_CLOSE);
  close->set_name("shortcuts-close");
  close->get_style_context()->add_class("flat");
  if (auto* actions = get_action_area()) actions->set_border_width(12);

  // hide() emits the hide signal, which enters this handler again; clearing open_ first makes that
  // second call return, so only one deletion is queued.
  auto finish = [this] {
    if (!open_) return;
    open_ = false;
    hide();
    // Deletion waits for an idle call because the dialog is still emitting the signal that led
    // here.
    Glib::signal_idle().connect_once([this] { delete this; });
  };
  signal_response().connect([finish](int) { runGuarded(finish); });
  // Catches closings that hide the dialog without a response, such as a direct hide() by the
  // caller.
  signal_hide().connect([finish] { runGuarded(finish); });
  area->show_all();
}

ShortcutsDialog::~ShortcutsDialog() = default;

// The dialog owns itself: the caller gets a pointer for use while it is open and must not delete
// it.
ShortcutsDialog* showShortcutsDialog(Gtk::Widget& context, std::optional<ShortcutScope> scope) {
  auto* dialog = new ShortcutsDialog(context, scope);
  dialog->present();
  return dialog;
}

}  // namespace tandrel
