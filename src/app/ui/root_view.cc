#include "app/root_view.h"

#include <gtkmm/box.h>

#include "app/ui/app_theme.h"
#include "platform/ui/tandrel_view.h"

namespace tandrel {

void runRootView(TandrelView& view, Container& /*container*/) {
  applyAppTheme();
  auto* root = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  root->show();
  view.setRootWidget(*root);
}

}  // namespace tandrel
