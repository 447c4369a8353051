/*
 * Describes each settings operation as a DbCall: the database paired with a closure that does the
 * work on the session it is given. The closures own their keys and values, so they do not depend
 * on the caller's strings. In the writing methods, a value means upsert and null means delete.
 */
#include "core/settings_repository.h"

#include "core/db/schema.h"

namespace tandrel {

DbCall<std::map<std::string, std::string>> SettingsRepository::loadAll() const {
  return {db_, [](DbSession& s) {
            std::map<std::string, std::string> out;
            for (auto& row : s.selectRows<SettingRow>()) out[row.key] = std::move(row.value);
            return out;
          }};
}

DbCall<std::optional<std::string>> SettingsRepository::getValue(std::string key) const {
  return {db_, [key = std::move(key)](DbSession& s) -> std::optional<std::string> {
            // KEY is an SQL keyword, hence the quotes around the column name; the key text itself
            // is bound to the placeholder.
            auto row = s.firstRowOrNull<SettingRow>("\"key\" = ?", {key});
            if (!row) return std::nullopt;
            return std::move(row->value);
          }};
}

DbCall<void> SettingsRepository::setValue(std::string key, std::optional<std::string> value) const {
  return {db_, [key = std::move(key), value = std::move(value)](DbSession& s) {
            if (value) {
              s.upsert(settingsInsert(key, *value));
            } else {
              s.deleteWhere(settingsTable(), "\"key\" = ?", {key});
            }
          }};
}

DbCall<std::optional<std::string>> SettingsRepository::updateValue(
    std::string key,
    std::function<std::optional<std::string>(const std::optional<std::string>&)> update) const {
  return {db_, [key = std::move(key), update = std::move(update)](DbSession& s) {
            auto row = s.firstRowOrNull<SettingRow>("\"key\" = ?", {key});
            // A missing row reaches update as null, which differs from a stored empty string. The
            // row's value is moved out, so row must not be read afterwards.
            std::optional<std::string> value =
                update(row ? std::optional<std::string>(std::move(row->value)) : std::nullopt);
            if (value) {
              s.upsert(settingsInsert(key, *value));
            } else {
              s.deleteWhere(settingsTable(), "\"key\" = ?", {key});
            }
            // Null here means the key was deleted, or was absent and stays so.
            return value;
          }};
}

}  // namespace tandrel
