#include "l10n/ui/texts_scope.h"

#include <gtkmm.h>

#include <array>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

constexpr const char* kTextsKey = "tandrel-texts";
constexpr std::array<const char*, 10> kCodes{"ar", "en", "es", "fr", "hi",
                                             "id", "ms", "nl", "pt", "zh"};

// The widget that a widget without a parent belongs to, if any.
GtkWidget* ownerOf(GtkWidget* widget) {
  if (GtkWidget* parent = gtk_widget_get_parent(widget)) return parent;
  if (GTK_IS_POPOVER(widget)) return gtk_popover_get_relative_to(GTK_POPOVER(widget));
  if (GTK_IS_MENU(widget)) return gtk_menu_get_attach_widget(GTK_MENU(widget));
  if (GTK_IS_WINDOW(widget)) {
    return reinterpret_cast<GtkWidget*>(gtk_window_get_transient_for(GTK_WINDOW(widget)));
  }
  return nullptr;
}

// The language code registered for the view the widget belongs to.
std::optional<std::string_view> scopeCodeOf(const Gtk::Widget& context) {
  // At most a few hundred steps, and a cycle of transient windows cannot
  // hold the walk.
  GtkWidget* widget = const_cast<GtkWidget*>(context.gobj());
  for (int steps = 0; widget && steps < 1000; ++steps, widget = ownerOf(widget)) {
    const int stored = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), kTextsKey));
    if (stored > 0 && stored <= int(kCodes.size())) return kCodes[stored - 1];
  }
  return std::nullopt;
}

}  // namespace

void setScopeTexts(Gtk::Widget& scope, const AppLocalizations& texts) {
  g_object_set_data(G_OBJECT(scope.gobj()), kTextsKey, GINT_TO_POINTER(texts.languageIndex() + 1));
}

AppLocalizations AppLocalizations::of(const Gtk::Widget& context) {
  // A widget that is not placed yet (built before its parent, a dialog not
  // yet transient for anything) speaks the language of the running program.
  if (const auto code = scopeCodeOf(context)) return forLocale(*code);
  return currentTexts();
}

AppLocalizations AppLocalizations::ofStrict(const Gtk::Widget& context) {
  const auto code = scopeCodeOf(context);
  if (!code) throw std::logic_error("no texts are registered above the widget");
  return forLocale(*code);
}

}  // namespace tandrel
