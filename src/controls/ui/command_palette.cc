/*
 * Builds a modal list of one scope's commands, filters it by the search text and hands the chosen
 * action to a callback once the dialog is hidden. Typing, the arrow keys and Enter go through
 * refresh(), which rebuilds results_ from the fixed rows_. Choosing, dismissing and the loss of
 * the scope all end in finish(), which lets just the first of them through and later deletes the
 * dialog. The helpers at the end create the palette and tie the action to a scope that is still
 * mounted.
 */
#include "controls/ui/command_palette.h"

#include <gtkmm.h>

#include <algorithm>

#include "controls/ui/app_shortcuts_scope.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/shortcuts_dialog.h"
#include "controls/ui/status_badge.h"
#include "core/main_loop.h"
#include "l10n/app_localizations.h"

namespace tandrel {

namespace {

constexpr int kInsetSide = 24;
constexpr int kInsetTop = 72;
// The selected row's top edge is kept this far below the top of the list.
constexpr int kSelectedRowOffset = 160;

// Builds one row with the title above its group and the key chips at the right. The requested
// height matters beyond looks: moveSelection() computes scroll positions from kRowHeight instead
// of measuring rows.
Gtk::ListBoxRow* commandRow(const ShortcutCommand& command, const AppLocalizations& texts) {
  auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
  row->set_name("palette-" + command.id);
  row->set_size_request(-1, CommandPalette::kRowHeight);
  auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  line->set_margin_start(12);
  line->set_margin_end(12);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  column->set_valign(Gtk::ALIGN_CENTER);
  auto* title = Gtk::make_managed<Gtk::Label>(command.titleIn(texts));
  title->set_xalign(0);
  title->set_ellipsize(Pango::ELLIPSIZE_END);
  title->set_single_line_mode(true);
  auto* group = Gtk::make_managed<Gtk::Label>(shortcutGroupLabel(command.group, texts));
  group->set_xalign(0);
  group->get_style_context()->add_class("label-small");
  column->pack_start(*title, Gtk::PACK_SHRINK);
  column->pack_start(*group, Gtk::PACK_SHRINK);
  line->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
  line->pack_end(*Gtk::make_managed<KeyChipRow>(command.keyLabels(kMacKeyboard)), Gtk::PACK_SHRINK);
  row->add(*line);
  return row;
}

// Compares the GObject type name of the display, which needs no X11 header.
bool onX11(Gtk::Widget& widget) {
  auto display = widget.get_display();
  return display && std::string(G_OBJECT_TYPE_NAME(display->gobj())) == "GdkX11Display";
}

}  // namespace

CommandPalette::CommandPalette(Gtk::Widget& context, AppShortcutsScope& scope,
                               std::function<void(Action)> done)
    : Gtk::Dialog("", true), scope_(scope), scopeValue_(scope.scope()), done_(std::move(done)) {
  set_name("command-palette");
  get_style_context()->add_class("command-palette");
  set_decorated(false);
  set_resizable(false);
  property_destroy_with_parent() = true;
  auto* parent = dynamic_cast<Gtk::Window*>(context.get_toplevel());
  if (parent && parent->get_is_toplevel()) set_transient_for(*parent);
  const auto texts = AppLocalizations::of(context);

  int width = kWidth;
  int height = kHeight;
  if (parent && parent->get_realized()) {
    // The palette shrinks with its parent but keeps a usable minimum. A 500 by 400 parent gives
    // 500 - 48 = 452 wide and 400 - 72 - 24 = 304 high, while a large one gives the full kWidth by
    // kHeight.
    width = std::clamp(parent->get_allocated_width() - 2 * kInsetSide, 320, kWidth);
    height = std::clamp(parent->get_allocated_height() - kInsetTop - kInsetSide, 220, kHeight);
  }
  set_size_request(width, height);

  auto* area = get_content_area();
  area->set_spacing(0);
  search_.set_name("palette-search");
  search_.set_placeholder_text(texts.commandPaletteSearchHint());
  search_.set_icon_from_icon_name("edit-find-symbolic", Gtk::ENTRY_ICON_PRIMARY);
  search_.set_margin_start(12);
  search_.set_margin_end(12);
  search_.set_margin_top(12);
  search_.set_margin_bottom(8);
  area->pack_start(search_, Gtk::PACK_SHRINK);

  auto* empty = Gtk::make_managed<Gtk::Label>(texts.noMatchingCommand());
  empty->set_name("palette-empty");
  empty->get_style_context()->add_class("body-small");
  empty->show();
  list_.set_placeholder(*empty);
  list_.set_selection_mode(Gtk::SELECTION_NONE);
  list_.set_name("palette-list");
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(list_);
  area->pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
  area->pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL),
                   Gtk::PACK_SHRINK);

  auto* footer = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  footer->set_margin_end(8);
  footer->set_margin_top(4);
  footer->set_margin_bottom(4);
  allShortcuts_ = Gtk::make_managed<Gtk::Button>();
  allShortcuts_->set_name("palette-all-shortcuts");
  allShortcuts_->get_style_context()->add_class("flat");
  auto* buttonContent = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  buttonContent->pack_start(*Gtk::make_managed<MaterialIcon>("keyboard", 18), Gtk::PACK_SHRINK);
  buttonContent->pack_start(*Gtk::make_managed<Gtk::Label>(texts.allShortcuts()), Gtk::PACK_SHRINK);
  allShortcuts_->add(*buttonContent);
  footer->pack_start(*allShortcuts_, Gtk::PACK_SHRINK);
  auto* hint = Gtk::make_managed<Gtk::Label>("↑ ↓  ·  Enter  ·  Esc");
  hint->get_style_context()->add_class("label-small");
  footer->pack_end(*hint, Gtk::PACK_SHRINK);
  area->pack_start(*footer, Gtk::PACK_SHRINK);

  // commands_ and rows_ grow together, so one index serves both, and visible_ is sized to match.
  // The palette's own command is left out.
  for (const ShortcutCommand* command : scope.commands()) {
    if (command->id == "app.palette") continue;
    commands_.push_back(command);
    rows_.push_back(commandRow(*command, texts));
    list_.append(*rows_.back());
  }
  visible_.assign(rows_.size(), true);
  // The list is never sorted, so a row's index in it equals its index in rows_ and visible_. The
  // filter reads flags that refresh() has already computed.
  list_.set_filter_func([this](Gtk::ListBoxRow* row) {
    const int index = row->get_index();
    return index >= 0 && index < int(visible_.size()) && visible_[index];
  });

  search_.signal_changed().connect([this] { runGuarded([&] { refresh(true); }); });
  search_.signal_activate().connect([this] {
    runGuarded([&] {
      // The predicates are asked again: a command may have been disabled
      // since the last keystroke.
      refresh(false);
      if (!results_.empty()) choose(selected_);
    });
  });
  // Connected before the default handler, so that the entry does not use Up and Down itself.
  // Answering true stops the event, and the typing focus stays in the search field.
  search_.signal_key_press_event().connect(
      [this](GdkEventKey* event) {
        const bool up = event->keyval == GDK_KEY_Up || event->keyval == GDK_KEY_KP_Up;
        const bool down = event->keyval == GDK_KEY_Down || event->keyval == GDK_KEY_KP_Down;
        if (!up && !down) return false;
        runGuarded([&] { moveSelection(up ? -1 : 1); });
        return true;
      },
      false);
  list_.signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
    runGuarded([&] {
      // Translates a list index into a result index. With resultRows_ {1, 4}, activating row 4
      // finds position 1 and calls choose(1).
      auto found = std::find(resultRows_.begin(), resultRows_.end(), row->get_index());
      if (found != resultRows_.end()) choose(int(found - resultRows_.begin()));
    });
  });
  allShortcuts_->signal_clicked().connect([this, opener = WeakWidget(context)] {
    runGuarded([&] {
      // The action runs after the palette is hidden and captures nothing of it: the scope value is
      // copied, and the opener is held weakly because its page may be gone by then.
      const std::optional<ShortcutScope> scope = scopeValue_;
      finish([opener, scope] {
        if (auto* where = opener.get()) showShortcutsDialog(*where, scope);
      });
    });
  });
  scopeGone_ = scope.signalGone().connect([this] { runGuarded([&] { finish({}); }); });
  // finish() itself hides the dialog and so fires the hide handler below. The second call ends at
  // the open_ test.
  signal_response().connect([this](int) { runGuarded([&] { finish({}); }); });
  signal_hide().connect([this] { runGuarded([&] { finish({}); }); });

  // Fills results_ and marks the first row before anything is shown, so Enter works without
  // typing.
  refresh(false);
  area->show_all();
  placeOver(parent);
  search_.grab_focus();
}

CommandPalette::~CommandPalette() { scopeGone_.disconnect(); }

void CommandPalette::placeOver(Gtk::Window* parent) {
  // Window systems other than X11 do not let a client place its windows:
  // there the palette is centred on the window.
  if (!parent || !parent->get_realized() || !onX11(*parent)) {
    set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
    return;
  }
  int x = 0;
  int y = 0;
  parent->get_window()->get_origin(x, y);
  int width = 0;
  int height = 0;
  // The requested size is used because the palette has not been shown yet and has no allocation to
  // measure. A 1000 wide parent at x = 100 with a 600 wide palette gives x = 100 + 200 = 300.
  get_size_request(width, height);
  set_position(Gtk::WIN_POS_NONE);
  move(x + (parent->get_allocated_width() - width) / 2, y + kInsetTop);
}

// Recomputes matches, enabled states and actions, keeping results_ and resultRows_ parallel. If
// rows 0 and 2 of three match, resultRows_ is {0, 2} and selected_ = 1 means row 2. Once the scope
// is gone it returns early and the earlier results stay.
void CommandPalette::refresh(bool queryChanged) {
  auto* scope = dynamic_cast<AppShortcutsScope*>(scope_.get());
  if (!scope) return;
  const auto texts = AppLocalizations::of(*this);
  const std::string query = search_.get_text();
  results_.clear();
  resultRows_.clear();
  for (std::size_t i = 0; i < commands_.size(); ++i) {
    const ShortcutCommand& command = *commands_[i];
    visible_[i] = commandMatchesQuery(command, command.titleIn(texts), query, kMacKeyboard);
    if (!visible_[i]) continue;
    // A disabled command still appears among the results with an empty action; its row turns
    // insensitive and choose() refuses it.
    Action action = scope->isEnabled(command.id) ? scope->actionFor(command.id, *scope) : Action();
    rows_[i]->set_sensitive(bool(action));
    results_.push_back({&command, std::move(action)});
    resultRows_.push_back(int(i));
  }
  if (queryChanged) selected_ = 0;
  // Without a new query the selection keeps its position, limited to the list: 5 with three
  // results becomes 2, and with none it becomes 0.
  if (selected_ >= int(results_.size())) selected_ = std::max(0, int(results_.size()) - 1);
  list_.invalidate_filter();
  markSelected();
}

void CommandPalette::markSelected() {
  // markedRow_ is an index into rows_, not results_, so the highlight can be removed even after
  // the filter has changed what each result index means.
  const int row = results_.empty() ? -1 : resultRows_[selected_];
  if (row == markedRow_) return;
  if (markedRow_ >= 0) rows_[markedRow_]->get_style_context()->remove_class("selected-command");
  if (row >= 0) rows_[row]->get_style_context()->add_class("selected-command");
  markedRow_ = row;
}

void CommandPalette::moveSelection(int delta) {
  // Refreshed first, so the step is taken within the current results. The selection stops at both
  // ends and does not wrap.
  refresh(false);
  if (results_.empty()) return;
  selected_ = std::clamp(selected_ + delta, 0, int(results_.size()) - 1);
  markSelected();
  if (!scroller_.get_mapped()) return;
  auto adjustment = scroller_.get_vadjustment();
  // The furthest the list can scroll. Row 6 asks for 6 * 44 - 160 = 104, row 3 asks for -28 and
  // gets 0, and rows near the end stop at extent.
  const double extent = std::max(0.0, adjustment->get_upper() - adjustment->get_page_size());
  adjustment->set_value(
      std::clamp(double(selected_ * kRowHeight - kSelectedRowOffset), 0.0, extent));
}

void CommandPalette::choose(int index) {
  if (index < 0 || index >= int(results_.size()) || !results_[index].action) return;
  finish(results_[index].action);
}

void CommandPalette::finish(Action result) {
  if (!open_) return;
  // Must be cleared before hide(), whose signal leads back here; otherwise the callback would get
  // the empty dismissal instead of the result.
  open_ = false;
  hide();
  // Moved out first, so the member no longer holds the callback while it runs.
  auto done = std::move(done_);
  if (done) done(std::move(result));
  // Deleted from the main loop, outside the signal that runs now.
  Glib::signal_idle().connect_once([this] { delete this; });
}

CommandPalette* showCommandPalette(Gtk::Widget& context, AppShortcutsScope& scope,
                                   std::function<void(std::function<void()>)> done) {
  auto* palette = new CommandPalette(context, scope, std::move(done));
  palette->present();
  return palette;
}

// The callback holds the scope weakly and checks it when the action is due, not when the palette
// opens. A dismissal arrives as an empty action and is skipped.
void runCommandPalette(AppShortcutsScope& scope, Gtk::Widget& context) {
  // The tray or a reminder may navigate while the palette is open, and the
  // old page (with this scope) is then deleted: the action runs only while
  // its scope is still on screen.
  WeakWidget weakScope(scope);
  showCommandPalette(context, scope, [weakScope](std::function<void()> action) {
    if (action && weakScope.mounted()) action();
  });
}

void openCommandPalette(Gtk::Widget& context) {
  if (auto* scope = AppShortcutsScope::maybeOf(context)) runCommandPalette(*scope, context);
}

}  // namespace tandrel
