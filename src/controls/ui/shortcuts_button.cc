/*
 * Builds an icon-only button that takes its name text from the localized texts each time its
 * widget hierarchy changes, and hands itself to the command palette as context when clicked.
 */
#include "controls/ui/shortcuts_button.h"

#include <gtkmm.h>

#include "controls/shortcut_commands.h"
#include "controls/ui/command_palette.h"
#include "controls/ui/material_icon.h"
#include "core/main_loop.h"
#include "l10n/app_localizations.h"

namespace tandrel {

ShortcutsButton::ShortcutsButton() {
  set_name("shortcuts-button");
  set_relief(Gtk::RELIEF_NONE);
  auto* icon = Gtk::make_managed<MaterialIcon>("keyboard", 20);
  icon->setOutlined(true);
  add(*icon);
  // The texts depend on where the button is placed.
  signal_hierarchy_changed().connect([this](Gtk::Widget*) {
    const auto texts = AppLocalizations::of(*this);
    // Relies on "app.palette" being a known command with at least one key label; the first label
    // goes into the text.
    const std::string label = texts.shortcutsButtonTooltip(
        shortcutCommandById("app.palette")->keyLabels(kMacKeyboard).front());
    nameIconButton(*this, label);
  });
  signal_clicked().connect([this] { runGuarded([&] { openCommandPalette(*this); }); });
}

}  // namespace tandrel
