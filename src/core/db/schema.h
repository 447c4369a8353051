#pragma once

#include <set>
#include <string_view>
#include <vector>

#include "core/db/sql_value.h"
#include "core/db/table_descriptor.h"

namespace tandrel {

inline constexpr int kSchemaVersion = 5;

const TableDescriptor& settingsTable();
const TableDescriptor& projectsTable();
const TableDescriptor& mediaAssetsTable();
const TableDescriptor& transcriptsTable();
const TableDescriptor& reelsTable();
const TableDescriptor& reelSegmentsTable();
const TableDescriptor& templatesTable();
const TableDescriptor& audioLibraryTable();
const TableDescriptor& generationsTable();
const TableDescriptor& exportsTable();
const TableDescriptor& schedulesTable();

// The eleven tables in declared order.
const std::vector<const TableDescriptor*>& allTables();

// A delete in `parent` implies a delete in `child` (ON DELETE CASCADE).
struct CascadeRule {
  std::string_view parent;
  std::string_view child;
};
const std::vector<CascadeRule>& cascadeRules();

// The reported changes with every delete they imply through cascadeRules.
std::set<TableChange> expandTableUpdates(const std::vector<TableChange>& changes);

}  // namespace tandrel
