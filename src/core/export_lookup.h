#pragma once

#include <string>

namespace tandrel {

class AppDatabase;

// Whether a row of the exports table names the file as its video. Blocks
// (a database call): not on the database worker.
bool hasExportAt(AppDatabase& database, const std::string& localPath);

}  // namespace tandrel
