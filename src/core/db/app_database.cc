/*
 * Runs database jobs on one thread and keeps watched queries up to date. submit() queues a job and
 * wakes the worker, which opens the database if that has not succeeded yet, runs the job, turns
 * its committed changes into re-runs of the affected queries, and then hands the result over.
 * Re-runs go through the same queue, so they come after jobs already waiting. The mutex is
 * released before a job runs, so a job may submit more.
 */
#include "core/db/app_database.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "core/db/migrations.h"
#include "core/db/schema.h"
#include "core/db/sqlite_connection.h"
#include "core/logging.h"

namespace tandrel {

// The worker thread with its job queue and the registry of watched queries.
// mutex guards jobs, stopping and watched; connection and session belong to
// the worker thread.
struct AppDatabase::Worker {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Job> jobs;
  bool stopping = false;
  std::vector<std::shared_ptr<WatchedQuery>> watched;
  std::unique_ptr<SqliteConnection> connection;
  std::unique_ptr<DbSession> session;
  std::thread thread;
};

std::shared_ptr<AppDatabase> AppDatabase::open(std::filesystem::path path) {
  auto db = std::shared_ptr<AppDatabase>(new AppDatabase(std::move(path)));
  return db;
}

AppDatabase::AppDatabase(std::filesystem::path path)
    : path_(std::move(path)), worker_(std::make_unique<Worker>()) {
  worker_->thread = std::thread([this] {
    for (;;) {
      Job job;
      {
        std::unique_lock lock(worker_->mutex);
        worker_->wake.wait(lock, [&] { return worker_->stopping || !worker_->jobs.empty(); });
        // The wait also ends on stopping, but the loop exits only once the queue is empty, so jobs
        // already queued at destruction still run.
        if (worker_->jobs.empty()) return;
        job = std::move(worker_->jobs.front());
        worker_->jobs.pop_front();
      }
      std::exception_ptr openError;
      if (!worker_->connection) {
        try {
          setSqliteTempDirectoryOnce();
          auto connection = std::make_unique<SqliteConnection>(path_.string());
          prepareSchema(*connection);
          worker_->session = std::make_unique<DbSession>(*connection);
          // Stored last: if a step above throws, connection stays null and the next job tries to
          // open again, while this one receives openError. Moving the pointer leaves the object in
          // place, so the session's reference stays valid.
          worker_->connection = std::move(connection);
        } catch (...) {
          openError = std::current_exception();
          logger("Database").severe("cannot open the database", openError);
        }
      }
      std::function<void()> finish;
      runGuarded([&] { finish = job(worker_->session.get(), openError); });
      if (worker_->session) {
        const auto changes = worker_->session->takeCommittedChanges();
        if (!changes.empty()) runGuarded([&] { notifyTableUpdates(changes); });
      }
      if (finish) runGuarded(finish);
    }
  });
}

AppDatabase::~AppDatabase() {
  {
    std::lock_guard lock(worker_->mutex);
    worker_->stopping = true;
    worker_->watched.clear();
  }
  worker_->wake.notify_one();
  worker_->thread.join();
  // The session refers to the connection, so it goes first, after join() has ended the worker's
  // use of both.
  worker_->session.reset();
  worker_->connection.reset();
}

void AppDatabase::submit(Job job) {
  {
    std::lock_guard lock(worker_->mutex);
    worker_->jobs.push_back(std::move(job));
  }
  worker_->wake.notify_one();
}

void AppDatabase::requireOffWorker() const {
  if (std::this_thread::get_id() == worker_->thread.get_id()) {
    throw std::logic_error("a blocking database call from inside a database job");
  }
}

void AppDatabase::notifyTableUpdates(const std::vector<TableChange>& changes) {
  std::set<std::string> tables;
  for (const auto& change : expandTableUpdates(changes)) tables.insert(change.table);
  // Copied under the lock and scheduled after it, because scheduleRerun() takes the same
  // non-recursive mutex through submit().
  std::vector<std::shared_ptr<WatchedQuery>> affected;
  {
    std::lock_guard lock(worker_->mutex);
    for (const auto& query : worker_->watched) {
      for (const auto& table : query->tables()) {
        if (tables.count(table)) {
          affected.push_back(query);
          break;
        }
      }
    }
  }
  for (const auto& query : affected) scheduleRerun(query);
}

void AppDatabase::startWatching(const std::shared_ptr<WatchedQuery>& query) {
  {
    std::lock_guard lock(worker_->mutex);
    worker_->watched.push_back(query);
  }
  scheduleRerun(query);
}

void AppDatabase::stopWatching(const WatchedQuery* query) {
  std::lock_guard lock(worker_->mutex);
  std::erase_if(worker_->watched, [&](const auto& q) { return q.get() == query; });
}

void AppDatabase::scheduleRerun(const std::shared_ptr<WatchedQuery>& query) {
  // True means a re-run is already queued and will read the new data too.
  if (query->pending.exchange(true)) return;
  submit([query](DbSession* session, std::exception_ptr error) {
    // Cleared before the query runs, so a change announced while it reads queues another run.
    query->pending = false;
    query->rerun(session, error);
    return std::function<void()>();
  });
}

void WatchedQuery::activate() {
  if (auto db = db_.lock()) db->startWatching(shared_from_this());
}

void WatchedQuery::deactivate() {
  if (auto db = db_.lock()) db->stopWatching(this);
}

}  // namespace tandrel
