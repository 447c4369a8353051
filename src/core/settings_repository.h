#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/db/app_database.h"

namespace tandrel {

// The key/value pairs of the settings table.
class SettingsRepository {
 public:
  explicit SettingsRepository(std::shared_ptr<AppDatabase> db) : db_(std::move(db)) {}

  DbCall<std::map<std::string, std::string>> loadAll() const;
  DbCall<std::optional<std::string>> getValue(std::string key) const;
  // Upserts the pair; a null value deletes the key.
  DbCall<void> setValue(std::string key, std::optional<std::string> value) const;
  // Reads the key, and writes what `update` makes of it (null deletes), in
  // one database job, so two updates never lose one another's change.
  // Answers the written value. `update` runs on the database worker.
  DbCall<std::optional<std::string>> updateValue(
      std::string key,
      std::function<std::optional<std::string>(const std::optional<std::string>&)> update) const;

 private:
  std::shared_ptr<AppDatabase> db_;
};

}  // namespace tandrel
