#include "app/root_view.h"

#include <gtkmm/window.h>

#include "app/ui/app_root.h"
#include "controls/brand_colors.h"
#include "controls/ui/app_theme.h"
#include "controls/ui/font_warm_up.h"
#include "platform/ui/tandrel_view.h"

namespace tandrel {

void runRootView(TandrelView& view, Container& container) {
  applyAppTheme();
  Gdk::RGBA background;
  background.set_rgba(kBaseBackground.r, kBaseBackground.g, kBaseBackground.b, kBaseBackground.a);
  view.setBackgroundColor(background);
  // A focusable container keeps Tab and the arrow keys out of its children:
  // the view hands the keyboard focus to the application's widgets.
  view.set_can_focus(false);
  auto* root = Gtk::make_managed<AppRoot>(container, &view.messenger());
  root->show();
  view.setRootWidget(*root);
  // The fonts of later pages load in idle turns after the first frame.
  warmUpFontsAndIconsAfterNextFrame(*root);
  auto* window = dynamic_cast<Gtk::Window*>(view.get_toplevel());
  if (window && (!window->get_focus() || window->get_focus() == &view)) {
    root->child_focus(Gtk::DIR_TAB_FORWARD);
  }
}

}  // namespace tandrel
