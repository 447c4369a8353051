/*
 * Provides the project stream, from a watched repository, and two slots for views on the project
 * list.
 */
#include "app/project_list_providers.h"

#include "core/container.h"
#include "core/project_repository.h"
#include "core/shell_providers.h"

namespace tandrel {

const Provider<std::shared_ptr<QueryStream<std::vector<Project>>>> projectsProvider{
    "projectsProvider",
    [](ProviderRef& ref) { return ref.watch(projectRepositoryProvider)->watchProjects(); }};

// The default is an empty std::function, which throws if called, so callers have to test it first.
const Provider<ProjectListViewBuilder> announcementStripProvider{
    "announcementStripProvider", [](ProviderRef&) { return ProjectListViewBuilder(); }};

const Provider<ProjectListViewBuilder> scheduleSummaryProvider{
    "scheduleSummaryProvider", [](ProviderRef&) { return ProjectListViewBuilder(); }};

}  // namespace tandrel
