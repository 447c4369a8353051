#pragma once

#include <map>
#include <memory>
#include <string>

// Kept apart from the container's headers: the database's headers declare a
// Subscription of their own.

namespace tandrel {

class AppDatabase;
class AppPaths;

// Opens "tandrel.sqlite" in the data folder and reads every setting;
// rethrows the database's error.
std::map<std::string, std::string> openDatabaseAndLoadSettings(
    const AppPaths& paths, std::shared_ptr<AppDatabase>& database);

// Records this run's part and working files from now on, and deletes those
// of runs that ended abruptly on a worker, off the path to the first frame;
// an export's files stay when its row was written.
void startWorkingFileJournal(const AppPaths& paths, const std::shared_ptr<AppDatabase>& database);

}  // namespace tandrel
