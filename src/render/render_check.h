#pragma once

#include <map>
#include <optional>
#include <string>

namespace tandrel {

struct Reel;
struct ReelComposition;
class ProjectRepository;
class ReelRepository;

// Why a render of the reel would be refused before it starts: the message
// of the first error the platform check finds with the sources' durations
// (asset id to ms) and the composition's content; none when it may render.
std::optional<std::string> renderRefusal(const Reel& reel,
                                         const std::map<std::string, int64_t>& sourceDurations,
                                         const ReelComposition& composition);

// The same for a stored reel, reading its project's sources and its stored
// composition. Blocks on the database (worker threads).
std::optional<std::string> storedRenderRefusal(const ProjectRepository& projects,
                                               const ReelRepository& reels, const Reel& reel);

}  // namespace tandrel
