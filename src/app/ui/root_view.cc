#include "app/root_view.h"

#include "app/ui/app_root.h"
#include "app/ui/app_theme.h"
#include "platform/ui/tandrel_view.h"

namespace tandrel {

void runRootView(TandrelView& view, Container& container) {
  applyAppTheme();
  auto* root = Gtk::make_managed<AppRoot>(container);
  root->show();
  view.setRootWidget(*root);
}

}  // namespace tandrel
