#pragma once

namespace Gtk {
class Spinner;
}

namespace tandrel {

// Makes the spinner spin only while it is mapped. A spinner left spinning
// on a page a stack hides (or anywhere unmapped but visible) still animates
// its style, so its window makes a frame for it sixty times a second.
void spinWhileMapped(Gtk::Spinner& spinner);

}  // namespace tandrel
