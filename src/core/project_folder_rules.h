#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "core/project_folders.h"

namespace tandrel {

// As freeProjectFolder, but an empty folder (a real one, not a link to one)
// counts as free too: a restore may move into it, never into a folder that
// holds anything.
std::filesystem::path freeOrEmptyProjectFolder(
    const std::filesystem::path& workFolder, const std::string& folderName,
    const std::function<bool(const std::filesystem::path&)>& alsoTaken = {});

// Deletes what the program made in a project's root folder: the four
// sub-folders with everything in them (a link in their place loses only the
// link), then the root folder when nothing else is left in it. Anything
// else the user put there stays, and so does the root folder holding it. A
// root that is missing or not a real folder is left alone. Throws
// std::filesystem::filesystem_error.
void removeProjectFolder(const ProjectFolders& folders);

}  // namespace tandrel
