/*
 * Keeps the settings in memory in step with their stored copy. A change goes to the repository
 * first; only after a successful write do the raw values change, the typed record get rebuilt from
 * them and the listeners run. Tool overrides take the same path as one encoded value, with a
 * pending copy that lets overlapping edits add up.
 */
#include "core/settings_notifier.h"

#include "core/settings_repository.h"

namespace tandrel {

// The record is built from the members, not the parameters, which have been moved from by then;
// this relies on values_ and defaultWorkDir_ being declared before state_.
SettingsNotifier::SettingsNotifier(std::shared_ptr<SettingsRepository> repository,
                                   std::map<std::string, std::string> initialValues,
                                   std::string defaultWorkDir)
    : repository_(std::move(repository)),
      values_(std::move(initialValues)),
      defaultWorkDir_(std::move(defaultWorkDir)),
      state_(AppSettings::fromMap(values_, defaultWorkDir_)) {}

std::optional<std::string> SettingsNotifier::rawValue(const std::string& key) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void SettingsNotifier::setValue(std::string key, std::optional<std::string> value,
                                std::function<void(Result<void>)> done) {
  // The weak pointer to alive_ tells the callback whether this object still exists; if not, it
  // touches no member and done is not called.
  repository_->setValue(key, value)
      .then([this, alive = std::weak_ptr<bool>(alive_), key, value,
             done = std::move(done)](Result<void> result) {
        if (alive.expired()) return;
        if (result.ok()) {
          if (value) {
            values_[key] = *value;
          } else {
            values_.erase(key);
          }
          rebuild();
        }
        if (done) done(result);
      });
}

void SettingsNotifier::setToolOverride(Tool tool, const std::string& path,
                                       std::function<void(Result<void>)> done) {
  // With no write under way, start from the current record; otherwise keep building on the pending
  // map. Setting A and then B before A is stored makes the second write carry both.
  if (overrideWrites_ == 0) pendingOverrides_ = state_.binaryOverrides;
  if (path.empty()) {
    pendingOverrides_.erase(tool);
  } else {
    pendingOverrides_[tool] = path;
  }
  ++overrideWrites_;
  setValue(
      "binary_overrides", encodeBinaryOverrides(pendingOverrides_),
      [this, alive = std::weak_ptr<bool>(alive_), done = std::move(done)](Result<void> result) {
        // Runs after rebuild(), so by the time the count reaches 0 state_ already holds the
        // written overrides.
        if (!alive.expired()) --overrideWrites_;
        if (done) done(result);
      });
}

void SettingsNotifier::rebuild() {
  state_ = AppSettings::fromMap(values_, defaultWorkDir_);
  // Iterates over a copy, so a listener may add or remove listeners; the count check skips one
  // removed earlier in the same round.
  for (const auto& [id, listener] : std::map(listeners_)) {
    if (listeners_.count(id)) listener(state_);
  }
}

int SettingsNotifier::addListener(Listener listener) {
  listeners_.emplace(nextId_, std::move(listener));
  return nextId_++;
}

void SettingsNotifier::removeListener(int id) { listeners_.erase(id); }

}  // namespace tandrel
