#pragma once

#include <string>

namespace Gtk {
class Widget;
}

namespace tandrel {

class Container;
struct RouteMatch;

// The page of a matched route (managed, not yet owned).
Gtk::Widget* buildRoutePage(Container& container, const RouteMatch& match);
// The page for a location that matches no route.
Gtk::Widget* buildRouteErrorPage(const std::string& location);

}  // namespace tandrel
