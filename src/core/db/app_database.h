#pragma once

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "core/db/db_session.h"
#include "core/db/query_stream.h"
#include "core/main_loop.h"

namespace tandrel {

class WatchedQuery;

// The application's SQLite database. One worker thread owns the connection
// and runs every statement, one job at a time, in the order issued; the file
// is opened (and its schema created or upgraded) by the first job. After
// each job the tables its committed writes changed, expanded through the
// cascade rules, re-run the watched queries that read them.
// Thread-safe; the blocking forms must not be called from the worker itself.
class AppDatabase : public std::enable_shared_from_this<AppDatabase> {
 public:
  // Returns at once without touching the file.
  static std::shared_ptr<AppDatabase> open(std::filesystem::path path);
  ~AppDatabase();
  AppDatabase(const AppDatabase&) = delete;
  AppDatabase& operator=(const AppDatabase&) = delete;

  const std::filesystem::path& databasePath() const { return path_; }

  // Runs fn(DbSession&) on the worker and waits for it; rethrows its error.
  template <class Fn>
  auto run(Fn fn) -> std::invoke_result_t<Fn&, DbSession&> {
    using T = std::invoke_result_t<Fn&, DbSession&>;
    requireOffWorker();
    auto promise = std::make_shared<std::promise<T>>();
    auto future = promise->get_future();
    submit([fn = std::move(fn), promise](DbSession* session, std::exception_ptr error) mutable {
      auto result = std::make_shared<Result<T>>(capture<T>(fn, session, error));
      return [promise, result] {
        if (!result->ok()) return promise->set_exception(result->error());
        if constexpr (std::is_void_v<T>) {
          promise->set_value();
        } else {
          promise->set_value(std::move(*result).value());
        }
      };
    });
    return future.get();
  }

  // Runs fn(DbSession&) on the worker; done receives its Result on the main loop.
  template <class Fn, class Done>
  void runAsync(Fn fn, Done done) {
    using T = std::invoke_result_t<Fn&, DbSession&>;
    submit([fn = std::move(fn), done = std::move(done)](DbSession* session,
                                                        std::exception_ptr error) mutable {
      return [done = std::move(done), result = capture<T>(fn, session, error)]() mutable {
        postToMain([done = std::move(done), result = std::move(result)]() mutable {
          done(std::move(result));
        });
      };
    });
  }

  // A query that runs again after every committed write to one of `tables`
  // (table names) while it has listeners.
  template <class T>
  std::shared_ptr<QueryStream<T>> watch(std::set<std::string> tables,
                                        std::function<T(DbSession&)> query) {
    return std::make_shared<QueryStream<T>>(weak_from_this(), std::move(tables), std::move(query));
  }

  // Re-runs the watched queries that read the tables of `changes` and of
  // every delete they imply. Thread-safe.
  void notifyTableUpdates(const std::vector<TableChange>& changes);

  // Used by QueryStream: registration while listened, and one re-run.
  void startWatching(const std::shared_ptr<WatchedQuery>& query);
  void stopWatching(const WatchedQuery* query);
  void scheduleRerun(const std::shared_ptr<WatchedQuery>& query);

  // Captures fn's outcome as a Result, for jobs that hand it on.
  template <class T, class Fn>
  static Result<T> capture(Fn& fn, DbSession* session, const std::exception_ptr& error) {
    if (error) return Result<T>::failure(error);
    try {
      if constexpr (std::is_void_v<T>) {
        fn(*session);
        return Result<T>::success();
      } else {
        return Result<T>::success(fn(*session));
      }
    } catch (...) {
      return Result<T>::failure(std::current_exception());
    }
  }

 private:
  // A job runs on the worker with the session (or the error that kept the
  // database from opening) and returns what hands its result over; that runs
  // after the watched queries its writes affect were scheduled.
  using Job = std::function<std::function<void()>(DbSession*, std::exception_ptr)>;
  explicit AppDatabase(std::filesystem::path path);
  void submit(Job job);
  // Throws std::logic_error on the worker thread, where waiting would hang.
  void requireOffWorker() const;

  struct Worker;
  std::filesystem::path path_;
  std::unique_ptr<Worker> worker_;
};

// One call of a repository: nothing runs until it is awaited with get()
// (blocking, for job bodies and tests) or then() (result on the main loop).
template <class T>
class [[nodiscard]] DbCall {
 public:
  DbCall(std::shared_ptr<AppDatabase> db, std::function<T(DbSession&)> fn)
      : db_(std::move(db)), fn_(std::move(fn)) {}
  T get() && { return db_->run(std::move(fn_)); }
  void then(std::function<void(Result<T>)> done) && {
    db_->runAsync(std::move(fn_), std::move(done));
  }
  // A call that hands this call's result through `f` on the worker, in the
  // same job.
  template <class F>
  DbCall<std::invoke_result_t<F&, T>> map(F f) && {
    return {db_,
            [fn = std::move(fn_), f = std::move(f)](DbSession& s) mutable { return f(fn(s)); }};
  }

 private:
  std::shared_ptr<AppDatabase> db_;
  std::function<T(DbSession&)> fn_;
};

}  // namespace tandrel
