/*
 * Wires the application's shared services into the container. Repositories are built over the
 * watched database; the settings notifier combines its repository with the values loaded at
 * start-up. The job queue's provider also turns queue changes into deferred change signals, and
 * stops them before the queue is disposed. Subscriptions and the route writer hold their targets
 * weakly, so neither keeps a service alive.
 */
#include "core/shell_providers.h"

#include <algorithm>

#include "core/app_providers.h"
#include "core/container.h"
#include "core/desktop_notifications.h"
#include "core/export_repository.h"
#include "core/http_client.h"
#include "core/job_queue.h"
#include "core/main_loop.h"
#include "core/project_repository.h"
#include "core/reel_repository.h"
#include "core/schedule_repository.h"
#include "core/session_state.h"
#include "core/settings_notifier.h"
#include "core/settings_repository.h"

namespace tandrel {

AppSettingsNotifier::AppSettingsNotifier(std::shared_ptr<SettingsNotifier> settings)
    : settings_(std::move(settings)) {}

AppSettingsNotifier::~AppSettingsNotifier() = default;

// The reference is to the notifier's own record, which a change overwrites in place; copy it to
// compare old with new.
const AppSettings& AppSettingsNotifier::state() const { return settings_->state(); }

Subscription AppSettingsNotifier::listen(std::function<void()> listener) {
  // The record passed along is dropped: state() already returns the new one when listeners run.
  int id =
      settings_->addListener([listener = std::move(listener)](const AppSettings&) { listener(); });
  // Held weakly, so a subscription may outlive the settings; cancelling it then does nothing.
  return Subscription([settings = std::weak_ptr<SettingsNotifier>(settings_), id] {
    if (auto alive = settings.lock()) alive->removeListener(id);
  });
}

const Provider<std::shared_ptr<SettingsRepository>> settingsRepositoryProvider{
    "settingsRepositoryProvider", [](ProviderRef& ref) {
      return std::make_shared<SettingsRepository>(ref.watch(databaseProvider));
    }};

const NotifierProvider<AppSettingsNotifier> settingsProvider{
    "settingsProvider", [](ProviderRef& ref) {
      // Paths and initial values are read, not watched: they only seed the notifier, and
      // rebuilding it from them would discard values changed since.
      auto paths = ref.read(appPathsProvider);
      return std::make_shared<AppSettingsNotifier>(std::make_shared<SettingsNotifier>(
          ref.watch(settingsRepositoryProvider), ref.read(initialSettingsProvider),
          paths.defaultWorkDir().string()));
    }};

const Provider<std::shared_ptr<JobQueue>> jobQueueProvider{
    "jobQueueProvider", [](ProviderRef& ref) {
      auto queue = std::make_shared<JobQueue>();
      // Watchers hear of changes on the next main-loop turn, once per burst,
      // never inside the call that changed the queue: a cancel or retry
      // button's click handler must not see its own row rebuilt and deleted.
      auto alive = std::make_shared<bool>(true);
      // Shared by the listener and the posted task: true while a task is waiting. Three changes in
      // one turn post one task and give one signal.
      auto pending = std::make_shared<bool>(false);
      int id = queue->addListener([signal = ref.changeSignal(), alive, pending] {
        if (*pending) return;
        *pending = true;
        postToMain([signal, alive, pending] {
          *pending = false;
          // The pending flag is cleared before signalling, so a change made by a watcher during
          // the signal posts a new task instead of being lost. The alive flag covers a task that
          // was posted before disposal but runs after it.
          if (*alive) signal();
        });
      });
      // The order matters: clearing the flag silences a task already posted, and removing the
      // listener before dispose() keeps the changes made by cancelling jobs from posting another.
      ref.onDispose([queue, id, alive] {
        *alive = false;
        queue->removeListener(id);
        queue->dispose();
      });
      return queue;
    }};

const Provider<std::shared_ptr<ExportRepository>> exportRepositoryProvider{
    "exportRepositoryProvider", [](ProviderRef& ref) {
      return std::make_shared<ExportRepository>(ref.watch(databaseProvider));
    }};

const Provider<std::shared_ptr<ScheduleRepository>> scheduleRepositoryProvider{
    "scheduleRepositoryProvider", [](ProviderRef& ref) {
      return std::make_shared<ScheduleRepository>(ref.watch(databaseProvider));
    }};

const Provider<std::shared_ptr<DesktopNotifications>> desktopNotificationsProvider{
    "desktopNotificationsProvider", [](ProviderRef& ref) {
      // Read rather than watched, so a change of messenger does not re-create the notifications
      // object.
      return std::make_shared<DesktopNotifications>(ref.read(messengerProvider));
    }};

const Provider<std::shared_ptr<ReelRepository>> reelRepositoryProvider{
    "reelRepositoryProvider",
    [](ProviderRef& ref) { return std::make_shared<ReelRepository>(ref.watch(databaseProvider)); }};
const Provider<std::shared_ptr<ProjectRepository>> projectRepositoryProvider{
    "projectRepositoryProvider", [](ProviderRef& ref) {
      return std::make_shared<ProjectRepository>(ref.watch(databaseProvider));
    }};

const Provider<std::shared_ptr<SessionState>> sessionStateProvider{
    "sessionStateProvider", [](ProviderRef& ref) {
      return std::make_shared<SessionState>(ref.read(appPathsProvider).dataDir());
    }};

const Provider<std::shared_ptr<const HttpClient>> webClientProvider{
    "webClientProvider",
    [](ProviderRef&) { return std::shared_ptr<const HttpClient>(std::make_shared<HttpClient>()); }};

// The session's "last_route.txt", so an unclean exit can offer the route again.
const Provider<LastRouteWriter> lastRouteWriterProvider{
    "lastRouteWriterProvider", [](ProviderRef& ref) {
      // The writer may be kept longer than the session; once the session is gone, a call writes
      // nothing.
      std::weak_ptr<SessionState> session = ref.read(sessionStateProvider);
      return LastRouteWriter([session](const std::string& location) {
        if (auto s = session.lock()) s->saveLastRoute(location);
      });
    }};

// Counts over the list that snapshots() returns. Jobs in any status other than queued or running
// are left out, so an idle queue gives 0 even if it still lists other jobs.
int activeJobCount(const std::shared_ptr<JobQueue>& queue) {
  auto jobs = queue->snapshots();
  return static_cast<int>(std::count_if(jobs.begin(), jobs.end(), [](const Job& job) {
    return job.status == JobStatus::queued || job.status == JobStatus::running;
  }));
}

}  // namespace tandrel
