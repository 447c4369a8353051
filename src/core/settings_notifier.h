#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/app_settings.h"
#include "core/main_loop.h"

namespace tandrel {

class SettingsRepository;

// Holds every setting in memory and the AppSettings built from them; the one
// way the interface changes a setting. Main thread only.
class SettingsNotifier {
 public:
  using Listener = std::function<void(const AppSettings&)>;

  SettingsNotifier(std::shared_ptr<SettingsRepository> repository,
                   std::map<std::string, std::string> initialValues, std::string defaultWorkDir);

  const AppSettings& state() const { return state_; }
  // The stored text of a key, uninterpreted.
  std::optional<std::string> rawValue(const std::string& key) const;

  // Writes the key (null deletes it); once the table holds it, updates the
  // values and the record and tells the listeners, then calls done. On a
  // failed write nothing in memory changes and done gets the error.
  void setValue(std::string key, std::optional<std::string> value,
                std::function<void(Result<void>)> done = nullptr);

  // Stores the program's path as its override in "binary_overrides" (an
  // empty path removes it). Calls made before earlier ones were written
  // build on them, so two overrides set in a row are both kept.
  void setToolOverride(Tool tool, const std::string& path,
                       std::function<void(Result<void>)> done = nullptr);

  int addListener(Listener listener);
  void removeListener(int id);

 private:
  void rebuild();

  // The overrides of the latest setToolOverride not yet written, and how many
  // writes of them are under way.
  std::map<Tool, std::string> pendingOverrides_;
  int overrideWrites_ = 0;

  std::shared_ptr<SettingsRepository> repository_;
  std::map<std::string, std::string> values_;
  std::string defaultWorkDir_;
  AppSettings state_;
  std::map<int, Listener> listeners_;
  int nextId_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tandrel
