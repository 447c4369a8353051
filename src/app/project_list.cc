/*
 * Filters and orders projects for display, converts the sort to and from text, and picks media
 * files and project names out of paths. filterAndSortProjects works on light entries that pair a
 * lower-cased name with a pointer, and copies the projects only once the order is settled.
 */
#include "app/project_list.h"

#include <algorithm>
#include <filesystem>
#include <tuple>

#include "core/enum_names.h"
#include "core/enum_text.h"
#include "core/media_kind.h"
#include "core/text_case.h"
#include "core/trim_white_space.h"

namespace tandrel {
namespace {

constexpr EnumNameTable<ProjectSort, 3> kProjectSortNames{{
    {ProjectSort::updated, "updated"},
    {ProjectSort::name, "name"},
    {ProjectSort::created, "created"},
}};

// A project with its lower-cased name, computed once per run.
struct SortEntry {
  std::string lowerName;
  // Points into the caller's vector, so it is valid only during the call.
  const Project* project;
};

}  // namespace

std::string textOf(ProjectSort sort) {
  return enumText("ProjectSort", enumName(kProjectSortNames, sort));
}

std::optional<ProjectSort> projectSortNamed(std::string_view text) {
  constexpr std::string_view kPrefix = "ProjectSort.";
  // Text without the prefix, such as "name" alone, gives no sort.
  if (!text.starts_with(kPrefix)) return std::nullopt;
  return enumNamed(kProjectSortNames, text.substr(kPrefix.size()));
}

std::vector<Project> filterAndSortProjects(const std::vector<Project>& projects,
                                           std::string_view query, ProjectSort sort) {
  const std::string q = lowerCaseText(trimWhiteSpace(query));
  std::vector<SortEntry> kept;
  kept.reserve(projects.size());
  for (const auto& project : projects) {
    std::string lower = lowerCaseText(project.name);
    // Both sides are lower-cased, so "reel" finds "My Reel".
    if (q.empty() || lower.find(q) != std::string::npos)
      kept.push_back({std::move(lower), &project});
  }
  std::sort(kept.begin(), kept.end(), [sort](const SortEntry& a, const SortEntry& b) {
    const Project& x = *a.project;
    const Project& y = *b.project;
    switch (sort) {
      case ProjectSort::updated:
        // The times are swapped to put the latest first, while the ids are not, so equal times
        // keep ascending ids.
        return std::tie(y.updatedAt.sinceEpoch, x.id) < std::tie(x.updatedAt.sinceEpoch, y.id);
      case ProjectSort::created:
        return std::tie(y.createdAt.sinceEpoch, x.id) < std::tie(x.createdAt.sinceEpoch, y.id);
      case ProjectSort::name:
        break;
    }
    return std::tie(a.lowerName, x.id) < std::tie(b.lowerName, y.id);
  });
  std::vector<Project> result;
  result.reserve(kept.size());
  for (const auto& entry : kept) result.push_back(*entry.project);
  return result;
}

std::vector<std::string> supportedMediaPaths(const std::vector<std::string>& paths) {
  std::vector<std::string> kept;
  for (const auto& path : paths) {
    if (isMediaPath(std::filesystem::path(path).filename().string())) kept.push_back(path);
  }
  return kept;
}

std::string projectNameFromPath(const std::string& path) {
  // Only the last extension goes: "talk.final.mp4" gives "talk.final".
  return std::filesystem::path(path).stem().string();
}

}  // namespace tandrel
