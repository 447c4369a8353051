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

}  // namespace tandrel
