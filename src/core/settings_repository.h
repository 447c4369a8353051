#pragma once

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

 private:
  std::shared_ptr<AppDatabase> db_;
};

}  // namespace tandrel
