#include "controls/ui/app_theme.h"

#include <gtkmm.h>

#include "core/asset_paths.h"
#include "core/logging.h"

namespace tandrel {

bool applyAppTheme() {
  // One provider for the process, so that a second call replaces the sheet
  // instead of stacking another.
  static Glib::RefPtr<Gtk::CssProvider> provider;
  auto screen = Gdk::Screen::get_default();
  if (!screen) return false;
  Gtk::Settings::get_for_screen(screen)->property_gtk_application_prefer_dark_theme() = true;
  if (!provider) {
    provider = Gtk::CssProvider::create();
    Gtk::StyleContext::add_provider_for_screen(screen, provider,
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  const auto file = assetPath("theme/dark.css");
  try {
    provider->load_from_path(file.string());
    return true;
  } catch (const Glib::Error& error) {
    logger("Theme").warning("style sheet not loaded from " + file.string() + ": " +
                            std::string(error.what()));
    return false;
  }
}

}  // namespace tandrel
