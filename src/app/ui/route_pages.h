#pragma once

#include <functional>
#include <string>

namespace Gtk {
class Widget;
}

namespace tandrel {

class Container;
struct RouteMatch;

// The page of a matched route (managed, not yet owned); `navigate` goes to
// another location.
Gtk::Widget* buildRoutePage(Container& container, const RouteMatch& match,
                            std::function<void(const std::string&)> navigate = {});
// The marked placeholder of a page still to be built (managed).
Gtk::Widget* buildPlaceholderPage(const std::string& title, const std::string& details);
// The AI studio panel of a project screen's third tab (managed); its video
// tab lists the project's download jobs.
Gtk::Widget* buildAiStudioPanel(Container& container, const std::string& projectId);
// The page for a location that matches no route.
Gtk::Widget* buildRouteErrorPage(const std::string& location);

}  // namespace tandrel
