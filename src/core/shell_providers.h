#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/app_settings.h"
#include "core/listener_list.h"
#include "core/provider.h"

// The providers of the settings and the job queue that the application root,
// the home shell and the job views watch.

namespace tandrel {

class JobQueue;
class SettingsNotifier;
class SettingsRepository;
class DesktopNotifications;
class ExportRepository;
class ReelRepository;
class ProjectRepository;
class ScheduleRepository;
class SessionState;
class HttpClient;

// Presents a SettingsNotifier as a container notifier: its state is the
// typed settings; settings() gives the operations.
class AppSettingsNotifier {
 public:
  using StateType = AppSettings;
  explicit AppSettingsNotifier(std::shared_ptr<SettingsNotifier> settings);
  ~AppSettingsNotifier();
  AppSettingsNotifier(const AppSettingsNotifier&) = delete;
  AppSettingsNotifier& operator=(const AppSettingsNotifier&) = delete;

  const AppSettings& state() const;
  [[nodiscard]] Subscription listen(std::function<void()> listener);
  SettingsNotifier& settings() { return *settings_; }
  // For views that may outlive the container: they keep it weakly.
  const std::shared_ptr<SettingsNotifier>& sharedSettings() const { return settings_; }

 private:
  std::shared_ptr<SettingsNotifier> settings_;
};

extern const Provider<std::shared_ptr<SettingsRepository>> settingsRepositoryProvider;
// The settings, first from initialSettingsProvider; writes go through
// Container::notifier(settingsProvider)->settings().setValue.
extern const NotifierProvider<AppSettingsNotifier> settingsProvider;
// The application's job queue; it tells its listeners of every change and
// is disposed (its jobs cancelled) with its container.
extern const Provider<std::shared_ptr<JobQueue>> jobQueueProvider;
extern const Provider<std::shared_ptr<ExportRepository>> exportRepositoryProvider;
extern const Provider<std::shared_ptr<ReelRepository>> reelRepositoryProvider;
extern const Provider<std::shared_ptr<ProjectRepository>> projectRepositoryProvider;
extern const Provider<std::shared_ptr<ScheduleRepository>> scheduleRepositoryProvider;
// Notifications through the runner's messenger; not set up until first used.
extern const Provider<std::shared_ptr<DesktopNotifications>> desktopNotificationsProvider;
// Writes the location the home shell moved to for crash recovery; does
// nothing unless the start-up overrides it with the session's writer.
using LastRouteWriter = std::function<void(const std::string& location)>;
extern const Provider<LastRouteWriter> lastRouteWriterProvider;
// By default a session on the data folder, not yet begun.
extern const Provider<std::shared_ptr<SessionState>> sessionStateProvider;
// The application's one HTTP client; tests override it (for example with a
// client that trusts their own certificate).
extern const Provider<std::shared_ptr<const HttpClient>> webClientProvider;

// The number of queued and running jobs, for narrowed watches of the queue.
int activeJobCount(const std::shared_ptr<JobQueue>& queue);

}  // namespace tandrel
