#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/db/query_stream.h"
#include "core/db/row_records.h"
#include "core/provider.h"

// The project list's data in the container, and the views other areas plug
// into the project list.

namespace Gtk {
class Widget;
}

namespace tandrel {

class Container;

// Every project, the latest updated first, again after each change of the
// table. Screens listen to the stream; listeners get the latest value at
// once.
extern const Provider<std::shared_ptr<QueryStream<std::vector<Project>>>> projectsProvider;

// A view another area shows on the project list (managed widget, or null
// for nothing). Empty by default: nothing is shown.
using ProjectListViewBuilder = std::function<Gtk::Widget*(Container&)>;
// Above the list: the announcement banner.
extern const Provider<ProjectListViewBuilder> announcementStripProvider;
// Above the grid: the posting-schedule overview.
extern const Provider<ProjectListViewBuilder> scheduleSummaryProvider;

}  // namespace tandrel
