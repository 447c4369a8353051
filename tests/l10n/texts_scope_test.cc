#include "l10n/ui/texts_scope.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

bool gtkReady() {
  static const bool ready = [] {
    if (!gtk_init_check(nullptr, nullptr)) return false;
    Gtk::Main::init_gtkmm_internals();
    return true;
  }();
  return ready;
}

TEST(TextsOfView, RegisteredTextsReachEveryWidgetOfTheView) {
  if (!gtkReady()) GTEST_SKIP() << "no display";
  Gtk::Window window;
  Gtk::Box box;
  Gtk::Label inWindow("a");
  window.add(box);
  box.add(inWindow);
  Gtk::Window dialog;
  dialog.set_transient_for(window);
  Gtk::Label inDialog("b");
  dialog.add(inDialog);
  Gtk::Popover popover(inWindow);
  Gtk::Label inPopover("c");
  popover.add(inPopover);
  Gtk::Label elsewhere("d");

  // Nothing registered: the program's current texts, also after they change.
  setCurrentTexts(AppLocalizations::forLocale("en"));
  EXPECT_EQ(AppLocalizations::of(inWindow).localeName(), "en");
  setCurrentTexts(AppLocalizations::forLocale("zh"));
  EXPECT_EQ(AppLocalizations::of(inWindow).localeName(), "zh");

  setScopeTexts(window, AppLocalizations::forLocale("fr"));
  for (const Gtk::Widget* w :
       {static_cast<Gtk::Widget*>(&window), static_cast<Gtk::Widget*>(&inWindow),
        static_cast<Gtk::Widget*>(&inDialog), static_cast<Gtk::Widget*>(&inPopover)}) {
    EXPECT_EQ(AppLocalizations::of(*w).localeName(), "fr");
  }
  // A widget not placed yet follows the program's language.
  EXPECT_EQ(AppLocalizations::of(elsewhere).localeName(), "zh");
  // The strict form has no fallback: the view's texts, or a failure.
  EXPECT_EQ(AppLocalizations::ofStrict(inPopover).localeName(), "fr");
  EXPECT_THROW(AppLocalizations::ofStrict(elsewhere), std::logic_error);

  // The root registers again after a language change.
  setScopeTexts(window, AppLocalizations::forLocale("ar"));
  EXPECT_EQ(AppLocalizations::of(inDialog).localeName(), "ar");
}

}  // namespace
}  // namespace tandrel
