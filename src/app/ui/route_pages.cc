#include "app/ui/route_pages.h"

#include <gtkmm/label.h>

#include "app/routes.h"
#include "app/ui/empty_state_view.h"
#include "app/ui/job_screens.h"
#include "l10n/current_texts.h"

namespace tandrel {

namespace {

// Stands in for a page that is still to be built: the route's title and
// its parameters.
Gtk::Widget* placeholderPage(const RouteMatch& match) {
  std::string details;
  for (const auto& [name, value] : match.params) details += name + " = " + value + "\n";
  for (const auto& [name, value] : match.query) details += "?" + name + " = " + value + "\n";
  auto* page = Gtk::make_managed<EmptyStateView>(
      "construction", std::string(routeOf(match.page).title), "[placeholder]\n" + details);
  page->set_name("placeholder-page");
  return page;
}

}  // namespace

Gtk::Widget* buildRoutePage(Container& container, const RouteMatch& match) {
  switch (match.page) {
    case RoutePage::jobs:
      return Gtk::make_managed<JobsScreen>(container);
    case RoutePage::exports:
      return Gtk::make_managed<ExportsScreen>(container);
    case RoutePage::news:
      return Gtk::make_managed<NewsScreen>();
    default:
      return placeholderPage(match);
  }
}

Gtk::Widget* buildRouteErrorPage(const std::string& location) {
  auto* page =
      Gtk::make_managed<EmptyStateView>("error_outline", currentTexts().notFound(), location);
  page->set_name("route-error-page");
  return page;
}

}  // namespace tandrel
