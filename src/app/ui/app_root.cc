/*
 * Builds the root widget in a fixed order: the language, then the shell, then the gate wrapped
 * around it. Location changes from the shell and from pages arrive in go(), which records the
 * location, and showLocation() turns that record into a page. The gate's callback runs the same
 * showLocation(), so a location set during start-up gets its page when the gate calls back.
 */
#include "app/ui/app_root.h"

#include "app/routes.h"
#include "app/ui/app_gate.h"
#include "app/ui/home_shell.h"
#include "app/ui/route_pages.h"
#include "app/ui/text_language.h"
#include "core/container.h"
#include "core/logging.h"
#include "core/method_channel.h"
#include "core/shell_providers.h"
#include "l10n/current_texts.h"
#include "l10n/ui/texts_scope.h"
#include "render/render_providers.h"

namespace tandrel {

namespace {

// A failed settings read is logged and gives "id", so the view can still be built.
std::string localeOf(Container& container) {
  try {
    return container.read(settingsProvider).locale;
  } catch (const std::exception& error) {
    logger("AppRoot").warning(std::string("settings unavailable: ") + error.what());
    return "id";
  }
}

}  // namespace

AppRoot::AppRoot(tandrel::Container& container, Messenger* messenger)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container), location_(kInitialLocation) {
  // The gate takes a reference, so a null messenger is replaced by an unconnected one owned here.
  if (!messenger) {
    unconnected_ = std::make_unique<Messenger>();
    messenger = unconnected_.get();
  }
  set_name("app-root");
  applyLanguage(localeOf(container));
  try {
    localeChanged_ = container.listen(
        settingsProvider, [](const AppSettings& settings) { return settings.locale; },
        std::function<void(const std::string&)>([this](const std::string& locale) {
          applyLanguage(locale);
          // The texts are already switched at this point, so what the gate rebuilds reads the new
          // ones.
          if (gate_) gate_->rebuild();
        }));
  } catch (const std::exception&) {
    // Without settings the language stays the fallback one.
  }
  batteryRenderHold_ = container.listen(batteryRenderHoldProvider, [] {});
  // get_toplevel() returns the topmost ancestor even when that is no window, hence the second
  // test. During construction there is no window yet, so the window gets its texts here, once the
  // box is placed in one.
  signal_hierarchy_changed().connect([this](Gtk::Widget*) {
    if (auto* top = get_toplevel(); top && top->get_is_toplevel()) {
      setScopeTexts(*top, currentTexts());
    }
  });
  shell_ = Gtk::make_managed<HomeShell>(container_, [this](const std::string& l) { go(l); });
  gate_ = Gtk::make_managed<AppGate>(container_, *messenger, *shell_, [this] { showLocation(); });
  pack_start(*gate_, Gtk::PACK_EXPAND_WIDGET);
  gate_->show();
}

AppRoot::~AppRoot() = default;

void AppRoot::applyLanguage(const std::string& locale) {
  const auto texts = AppLocalizations::forLocale(locale);
  setCurrentTexts(texts);
  applyTextLanguage(texts.localeName());
  // The default direction reaches widgets that have none of their own, so it is not set widget by
  // widget.
  Gtk::Widget::set_default_direction(locale == "ar" ? Gtk::TEXT_DIR_RTL : Gtk::TEXT_DIR_LTR);
  setScopeTexts(*this, texts);
  if (auto* top = get_toplevel(); top && top->get_is_toplevel()) setScopeTexts(*top, texts);
}

void AppRoot::go(const std::string& location) {
  location_ = location;
  if (gate_ && gate_->stage() == StartupStage::app) showLocation();
}

void AppRoot::showLocation() {
  // The page that goes writes its pending changes on the way out: it goes
  // before the next page issues its first reads, which then see them.
  shell_->clearPage();
  auto match = matchRoute(location_);
  shell_->show(location_,
               match ? buildRoutePage(container_, *match, [this](const std::string& l) { go(l); })
                     : buildRouteErrorPage(location_));
}

}  // namespace tandrel
