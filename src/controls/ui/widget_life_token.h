#pragma once

#include <memory>

namespace Gtk {
class Widget;
}

namespace tandrel {

// A token that expires when the widget is destroyed; every call for one
// widget shares the same token. Main thread only.
std::weak_ptr<const void> widgetLifeToken(Gtk::Widget& widget);

// The token of the screen around the context: of its nearest message bar
// host (which lives as long as the screen), or of the context itself when
// it has none. Work started from a panel that the screen may replace keeps
// going while the screen lives.
std::weak_ptr<const void> screenLifeToken(Gtk::Widget& context);

}  // namespace tandrel
