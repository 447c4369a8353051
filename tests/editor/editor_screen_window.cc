/*
 * Shows a reel's editor screen in a test window, in English, and returns it once it has left the
 * loading page; navigation requests are recorded, not followed.
 */
#include "editor_screen_window.h"

#include <gtkmm.h>

#include "l10n/app_localizations.h"
#include "l10n/ui/texts_scope.h"

namespace tandrel::testing {

EditorScreenWindow::EditorScreenWindow() { ensureThemedGtk(); }

EditorScreenWindow::~EditorScreenWindow() {
  Gtk::Widget::set_default_direction(Gtk::TEXT_DIR_LTR);
  // Reset here because the window is declared before the templates: left to member order, the
  // templates would be destroyed while the screen still stood.
  window_.reset();
}

ReelEditorScreen& EditorScreenWindow::show(const std::string& reelId, int width, int height,
                                           std::optional<EditorPlayerOptions> players) {
  window_.emplace(width, height);
  setScopeTexts(window_->window(), AppLocalizations::forLocale("en"));
  EditorChrome chrome;
  chrome.routes = {"/projects/p1", "/reel/" + reelId};
  chrome.templates = templates_;
  chrome.navigate = [this](const std::string& to) { recorded_.navigations.push_back(to); };
  auto* screen = Gtk::make_managed<ReelEditorScreen>(container(), "p1", reelId, chrome,
                                                     players ? std::move(*players) : fakePlayers());
  window_->show(*screen);
  EXPECT_TRUE(waitFor([&] { return screen->state().page() != EditorPage::loading; }));
  settle();
  return *screen;
}

}  // namespace tandrel::testing
