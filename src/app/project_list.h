#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/row_records.h"

namespace tandrel {

// The order of the project list.
enum class ProjectSort { updated, name, created };

// "ProjectSort.updated" and so on.
std::string textOf(ProjectSort sort);
std::optional<ProjectSort> projectSortNamed(std::string_view text);

// The projects whose lower-cased name contains the query trimmed and
// lower-cased (an empty query keeps all), in the sort's order: updated and
// created latest first, name by the lower-cased name ascending. Equal keys
// keep id order, so the list does not reshuffle from one run to the next.
std::vector<Project> filterAndSortProjects(const std::vector<Project>& projects,
                                           std::string_view query, ProjectSort sort);

// The paths among the given ones that name media files by their extension
// (the twelve video and audio types), in their order.
std::vector<std::string> supportedMediaPaths(const std::vector<std::string>& paths);
// The name a project created from a file gets: its file name without the
// extension.
std::string projectNameFromPath(const std::string& path);

}  // namespace tandrel
