/*
 * Shows when life tokens expire: a widget's own token ends with that widget, while a screen token
 * follows the surrounding message bar host and so survives the removal of a panel inside it.
 * Widgets are destroyed step by step and the weak pointers are checked in between.
 */
#include "controls/ui/widget_life_token.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>

#include "controls/ui/message_bar.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

// Compares ownership rather than addresses: two weak pointers are the same token when neither is
// ordered before the other, which needs no lock.
bool sameToken(const std::weak_ptr<const void>& a, const std::weak_ptr<const void>& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}

TEST(WidgetLifeToken, ExpiresWithItsWidgetAndTheScreenOutlivesItsPanels) {
  testing::ensureThemedGtk();
  auto window = std::make_unique<Gtk::Window>();
  auto* host = Gtk::make_managed<MessageBarHost>();
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  auto panel = std::make_unique<Gtk::Label>("panel");
  column->add(*panel);
  host->add(*column);
  window->add(*host);

  const auto own = widgetLifeToken(*panel);
  EXPECT_TRUE(sameToken(own, widgetLifeToken(*panel)));
  const auto screen = screenLifeToken(*panel);
  EXPECT_TRUE(sameToken(screen, widgetLifeToken(*host)));
  EXPECT_FALSE(sameToken(screen, own));

  panel.reset();
  EXPECT_TRUE(own.expired());
  EXPECT_FALSE(screen.expired());
  // Destroying the window also destroys the managed host, which ends the screen token.
  window.reset();
  EXPECT_TRUE(screen.expired());

  // Without a host around it, a widget's own token.
  std::weak_ptr<const void> alone;
  {
    Gtk::Label loose("loose");
    alone = screenLifeToken(loose);
    EXPECT_TRUE(sameToken(alone, widgetLifeToken(loose)));
    EXPECT_FALSE(alone.expired());
  }
  EXPECT_TRUE(alone.expired());
}

}  // namespace
}  // namespace tandrel
