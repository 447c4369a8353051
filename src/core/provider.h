#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/async_value.h"
#include "core/listener_list.h"
#include "core/main_loop.h"

// Provider declarations: each provider is one program-wide constant naming a
// value; its state lives in a Container. Providers, their families and the
// containers are used on the main thread only.

namespace tandrel {

class ProviderRef;
class Container;

// The error of an operation with no implementation, such as reading a
// provider that must be overridden and was not.
class UnimplementedError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

namespace detail {

// The state of one provider inside one container. Owned by the container;
// lives as long as it.
class Entry {
 public:
  virtual ~Entry() = default;
  // Creates the value; may throw the creation's error.
  virtual void create(ProviderRef& ref) = 0;
  virtual void discard() = 0;

  // A function that tells this entry's listeners that its value changed
  // without being re-created; does nothing once the value was discarded.
  std::function<void()> changeSignal() {
    return [alive = std::weak_ptr<char>(aliveToken), this] {
      if (alive.lock()) notifyChanged();
    };
  }

  // The value changed in place: values created from it are marked stale
  // first (all of them, transitively), then the listeners are told; so a
  // value that depends on this one along two paths is created again once,
  // from new values only.
  void notifyChanged() {
    staleSignal.notify();
    changed.notify();
  }

  // Fields kept by the container.
  std::string_view name;
  bool built = false;
  bool building = false;
  std::uint64_t builtOrder = 0;
  std::exception_ptr error;
  std::vector<Subscription> dependencies;
  std::vector<std::function<void()>> cleanups;
  // Marked by a change upstream; created again before it is next read.
  bool stale = false;
  // Created again after a change upstream; its listeners are still to be told.
  bool unannounced = false;
  // Values created from this one with a plain watch: marked stale first.
  ListenerList staleSignal;
  ListenerList changed;
  // Exists while the current value does; completions hold it weakly.
  std::shared_ptr<char> aliveToken;
};

class ProviderBase {
 public:
  explicit ProviderBase(std::string name) : name_(std::move(name)) {}
  ProviderBase(const ProviderBase&) = delete;
  ProviderBase& operator=(const ProviderBase&) = delete;
  virtual ~ProviderBase() = default;

  const std::string& name() const { return name_; }
  virtual std::unique_ptr<Entry> makeEntry() const = 0;

 private:
  std::string name_;
};

template <class T>
class PlainEntry : public Entry {
 public:
  using Create = std::function<T(ProviderRef&)>;
  explicit PlainEntry(Create create) : create_(std::move(create)) {}
  void create(ProviderRef& ref) override { value_.emplace(create_(ref)); }
  void discard() override { value_.reset(); }
  const T& exposed() const { return *value_; }

 private:
  Create create_;
  std::optional<T> value_;
};

template <class T>
class FutureEntry : public Entry {
 public:
  using Create = std::function<std::function<T()>(ProviderRef&)>;
  explicit FutureEntry(Create create) : create_(std::move(create)) {}

  void create(ProviderRef& ref) override {
    std::function<T()> work;
    try {
      work = create_(ref);
    } catch (...) {
      value_ = AsyncValue<T>::failure(std::current_exception());
      return;
    }
    // The previous value or error stays visible until the new one arrives.
    value_ = value_.refreshing();
    runInBackground(std::move(work),
                    [alive = std::weak_ptr<char>(aliveToken), this](Result<T> result) mutable {
                      if (!alive.lock()) return;
                      value_ = result.ok() ? AsyncValue<T>::data(std::move(result).value())
                                           : AsyncValue<T>::failure(result.error());
                      notifyChanged();
                    });
  }
  // The value is kept for the refresh that follows.
  void discard() override {}
  const AsyncValue<T>& exposed() const { return value_; }

 private:
  Create create_;
  AsyncValue<T> value_ = AsyncValue<T>::loading();
};

template <class N>
class NotifierEntry : public Entry {
 public:
  using Create = std::function<std::shared_ptr<N>(ProviderRef&)>;
  explicit NotifierEntry(Create create) : create_(std::move(create)) {}

  void create(ProviderRef& ref) override {
    auto notifier = create_(ref);
    subscription_ = notifier->listen(changeSignal());
    notifier_ = std::move(notifier);
  }
  void discard() override {
    subscription_.cancel();
    notifier_.reset();
  }
  const typename N::StateType& exposed() const { return notifier_->state(); }
  const std::shared_ptr<N>& notifier() const { return notifier_; }

 private:
  Create create_;
  std::shared_ptr<N> notifier_;
  Subscription subscription_;
};

}  // namespace detail

// A provider replaced in one container, given to its constructor.
struct ProviderOverride {
  const detail::ProviderBase* provider;
  std::function<std::unique_ptr<detail::Entry>()> makeEntry;
};

// The shape every provider kind shares: a name, a creation function, and the
// entry type that holds the state in a container.
template <class EntryT, class V>
class ProviderOf : public detail::ProviderBase {
 public:
  using EntryType = EntryT;
  using Create = typename EntryT::Create;
  // What read and watch give.
  using Value = V;

  ProviderOf(std::string name, Create create)
      : ProviderBase(std::move(name)), create_(std::move(create)) {}

  std::unique_ptr<detail::Entry> makeEntry() const override {
    return std::make_unique<EntryT>(create_);
  }

 protected:
  ProviderOverride overrideWith(Create create) const {
    return {this, [create = std::move(create)]() -> std::unique_ptr<detail::Entry> {
              return std::make_unique<EntryT>(create);
            }};
  }

 private:
  Create create_;
};

[[noreturn]] void throwNotOverridden(std::string_view providerName);

// A value created synchronously on first use.
template <class T>
class Provider : public ProviderOf<detail::PlainEntry<T>, T> {
 public:
  using ProviderOf<detail::PlainEntry<T>, T>::ProviderOf;

  // A provider whose reading fails with "<name> must be overridden".
  static Provider mustBeOverridden(const std::string& name) {
    return Provider(name, [name](ProviderRef&) -> T { throwNotOverridden(name); });
  }
  ProviderOverride overrideWithValue(T value) const {
    return this->overrideWith([value = std::move(value)](ProviderRef&) { return value; });
  }
};

// A value created on a worker thread. The creation function runs on the main
// thread, reads and watches other providers there, and returns the work that
// runs on the worker. Seen as loading, value or error.
template <class T>
class FutureProvider : public ProviderOf<detail::FutureEntry<T>, AsyncValue<T>> {
 public:
  using ProviderOf<detail::FutureEntry<T>, AsyncValue<T>>::ProviderOf;

  ProviderOverride overrideWithValue(T value) const {
    return this->overrideWith([value = std::move(value)](ProviderRef&) {
      return std::function<T()>([value] { return value; });
    });
  }
};

// A notifier (see Notifier) created on first use; read and watch give its
// state, Container::notifier gives the notifier for its operations.
template <class N>
class NotifierProvider : public ProviderOf<detail::NotifierEntry<N>, typename N::StateType> {
 public:
  using ProviderOf<detail::NotifierEntry<N>, typename N::StateType>::ProviderOf;
};

// One provider per key value; the key type needs operator<. A key's provider
// is made on first use and kept as long as the family.
template <class Key, class P>
class ProviderFamily {
 public:
  using CreateForKey = std::function<std::invoke_result_t<typename P::Create, ProviderRef&>(
      ProviderRef&, const Key&)>;

  ProviderFamily(std::string name, CreateForKey create)
      : name_(std::move(name)), create_(std::move(create)) {}
  ProviderFamily(const ProviderFamily&) = delete;
  ProviderFamily& operator=(const ProviderFamily&) = delete;

  const P& operator()(const Key& key) const {
    auto found = members_.find(key);
    if (found == members_.end()) {
      auto member = std::make_unique<P>(
          name_, [create = create_, key](ProviderRef& ref) { return create(ref, key); });
      found = members_.emplace(key, std::move(member)).first;
    }
    return *found->second;
  }

 private:
  std::string name_;
  CreateForKey create_;
  mutable std::map<Key, std::unique_ptr<P>> members_;
};

}  // namespace tandrel
