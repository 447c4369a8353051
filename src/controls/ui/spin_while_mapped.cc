/*
 * Ties the animation to the map and unmap signals, starting it directly when the spinner is
 * already mapped.
 */
#include "controls/ui/spin_while_mapped.h"

#include <gtkmm/spinner.h>

namespace tandrel {

void spinWhileMapped(Gtk::Spinner& spinner) {
  spinner.signal_map().connect([&spinner] { spinner.start(); });
  spinner.signal_unmap().connect([&spinner] { spinner.stop(); });
  if (spinner.get_mapped()) spinner.start();
}

}  // namespace tandrel
