#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "core/main_loop.h"
#include "core/subscription.h"

namespace tandrel {

class AppDatabase;
class DbSession;

// A query the database re-runs after writes to the tables it reads. The
// database holds it while it has listeners. `pending` is set while a re-run
// waits on the worker, so a burst of writes costs one run.
class WatchedQuery : public std::enable_shared_from_this<WatchedQuery> {
 public:
  WatchedQuery(std::weak_ptr<AppDatabase> db, std::set<std::string> tables)
      : db_(std::move(db)), tables_(std::move(tables)) {}
  virtual ~WatchedQuery() = default;
  const std::set<std::string>& tables() const { return tables_; }
  // On the worker: runs the query (or takes the error that kept the database
  // from opening) and posts the result to the main loop.
  virtual void rerun(DbSession* session, const std::exception_ptr& openError) = 0;
  std::atomic<bool> pending{false};

 protected:
  // Main thread: register with the database and run at once / unregister.
  void activate();
  void deactivate();

 private:
  std::weak_ptr<AppDatabase> db_;
  std::set<std::string> tables_;
};

// The results of one watched query, delivered on the main loop to every
// listener: the first result after the first listen, then one after each
// change. A listener joining later first gets the latest result.
// listeners_ and latest_ belong to the main thread; query_ runs on the worker.
template <class T>
class QueryStream : public WatchedQuery {
 public:
  using Listener = std::function<void(const Result<T>&)>;

  QueryStream(std::weak_ptr<AppDatabase> db, std::set<std::string> tables,
              std::function<T(DbSession&)> query)
      : WatchedQuery(std::move(db), std::move(tables)), query_(std::move(query)) {}

  Subscription listen(Listener listener) {
    const int id = nextId_++;
    listeners_.emplace(id, std::make_shared<Listener>(std::move(listener)));
    auto self = std::static_pointer_cast<QueryStream<T>>(shared_from_this());
    if (listeners_.size() == 1) {
      activate();
    } else if (latest_) {
      postToMain([weak = std::weak_ptr<QueryStream<T>>(self), id] {
        if (auto s = weak.lock()) s->deliverTo(id);
      });
    }
    return Subscription([weak = std::weak_ptr<QueryStream<T>>(self), id] {
      if (auto s = weak.lock()) s->remove(id);
    });
  }

  bool hasListeners() const { return !listeners_.empty(); }
  // The last result delivered; none before the first and once nobody listens.
  const std::optional<Result<T>>& latest() const { return latest_; }

  void rerun(DbSession* session, const std::exception_ptr& openError) override {
    Result<T> result = openError ? Result<T>::failure(openError) : runQuery(*session);
    auto weak =
        std::weak_ptr<QueryStream<T>>(std::static_pointer_cast<QueryStream<T>>(shared_from_this()));
    postToMain([weak, result = std::move(result)]() mutable {
      if (auto s = weak.lock()) s->deliver(std::move(result));
    });
  }

 private:
  Result<T> runQuery(DbSession& session) {
    try {
      return Result<T>::success(query_(session));
    } catch (...) {
      return Result<T>::failure(std::current_exception());
    }
  }
  void deliver(Result<T> result) {
    if (listeners_.empty()) return;
    latest_.emplace(std::move(result));
    for (const auto& [id, listener] : std::map(listeners_)) {
      if (listeners_.count(id)) (*listener)(*latest_);
    }
  }
  void deliverTo(int id) {
    const auto it = listeners_.find(id);
    if (it != listeners_.end() && latest_) (*std::shared_ptr(it->second))(*latest_);
  }
  void remove(int id) {
    if (listeners_.erase(id) && listeners_.empty()) {
      latest_.reset();
      deactivate();
    }
  }

  std::function<T(DbSession&)> query_;
  std::map<int, std::shared_ptr<Listener>> listeners_;
  std::optional<Result<T>> latest_;
  int nextId_ = 0;
};

}  // namespace tandrel
