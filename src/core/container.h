#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/provider.h"

namespace tandrel {

// Holds the state of every provider for one run (tests make their own).
// A value is created on first read or watch and cached; when a provider it
// watches changes, every value created from it is marked stale first, then
// each is re-created once (at once when anything listens to it, else on the
// next read; its clean-ups run first) and its listeners are told. Overrides
// are fixed at construction. Main thread only: every method, every creation
// function and every listener runs on the GLib main thread.
class Container {
 public:
  template <class P, class Select>
  using SelectedOf = std::decay_t<std::invoke_result_t<Select&, const typename P::Value&>>;

  // Throws std::invalid_argument when one provider is overridden twice.
  explicit Container(std::vector<ProviderOverride> overrides = {});
  Container(const Container&) = delete;
  Container& operator=(const Container&) = delete;
  // Runs the clean-ups of every value, the latest created first.
  ~Container();

  // The provider's value; rethrows the error its creation failed with.
  template <class P>
  typename P::Value read(const P& provider) {
    auto& entry = builtEntry(provider);
    if (entry.error) std::rethrow_exception(entry.error);
    return static_cast<typename P::EntryType&>(entry).exposed();
  }

  // The notifier of a notifier provider, for its operations.
  template <class N>
  std::shared_ptr<N> notifier(const NotifierProvider<N>& provider) {
    auto& entry = builtEntry(provider);
    if (entry.error) std::rethrow_exception(entry.error);
    return static_cast<detail::NotifierEntry<N>&>(entry).notifier();
  }

  // Calls onChange after each change of the provider's value (read it then).
  template <class P>
  [[nodiscard]] Subscription listen(const P& provider, std::function<void()> onChange) {
    return builtEntry(provider).changed.add(std::move(onChange));
  }

  // Calls onChange with the selected part of the value when that part
  // changes (compared with ==); changes elsewhere in the value, and errors,
  // are not reported here.
  template <class P, class Select>
  [[nodiscard]] Subscription listen(const P& provider, Select select,
                                    std::function<void(const SelectedOf<P, Select>&)> onChange) {
    return listenSelected(provider, std::move(select),
                          [onChange = std::move(onChange)](const auto& selected) {
                            if (selected) onChange(*selected);
                          });
  }

  // Discards the value (running its clean-ups) and creates it again; for a
  // future provider this retries the work.
  void refresh(const detail::ProviderBase& provider);

 private:
  friend class ProviderRef;
  struct Impl;

  detail::Entry& entryFor(const detail::ProviderBase& provider);
  // The entry with its value created; a failed creation is kept in its error.
  detail::Entry& builtEntry(const detail::ProviderBase& provider);
  // Creates the value when it is missing or stale.
  void build(detail::Entry& entry);
  // Drops the value: watches, clean-ups, completions of its work.
  void tearDown(detail::Entry& entry);
  // Marks the value and everything created from it with plain watches stale.
  void markStale(detail::Entry& entry);
  // After a change upstream: creates a stale value again (at once when it is
  // listened to, else on the next read) and tells its listeners.
  void settle(detail::Entry& entry);
  void invalidate(detail::Entry& entry);

  // Calls onChange with the new selection (none for an error) when it
  // differs from the last one.
  template <class P, class Select, class OnChange>
  Subscription listenSelected(const P& provider, Select select, OnChange onChange) {
    using S = SelectedOf<P, Select>;
    auto& entry = builtEntry(provider);
    auto selectNow = [&entry, select = std::move(select)]() -> std::optional<S> {
      if (entry.error) return std::nullopt;
      return select(static_cast<typename P::EntryType&>(entry).exposed());
    };
    auto last = std::make_shared<std::optional<S>>(selectNow());
    return entry.changed.add(
        [last, selectNow = std::move(selectNow), onChange = std::move(onChange)]() mutable {
          auto next = selectNow();
          if (next == *last) return;
          *last = std::move(next);
          onChange(*last);
        });
  }

  std::unique_ptr<Impl> impl_;
};

// What a creation function gets: reads and watches of other providers, and
// clean-up registration. Valid only during the creation call; changeSignal()
// stays usable afterwards.
class ProviderRef {
 public:
  ProviderRef(Container& container, detail::Entry& entry) : container_(container), entry_(entry) {}
  ProviderRef(const ProviderRef&) = delete;
  ProviderRef& operator=(const ProviderRef&) = delete;

  // The value, read once: later changes do not re-create the caller.
  template <class P>
  typename P::Value read(const P& provider) {
    return container_.read(provider);
  }

  template <class N>
  std::shared_ptr<N> notifier(const NotifierProvider<N>& provider) {
    return container_.notifier(provider);
  }

  // The value; a change of it re-creates the caller. A failure of the
  // watched provider is rethrown, so the caller fails with the same error.
  template <class P>
  typename P::Value watch(const P& provider) {
    auto& upstream = container_.builtEntry(provider);
    entry_.dependencies.push_back(upstream.staleSignal.add(
        [&container = container_, &entry = entry_] { container.markStale(entry); }));
    entry_.dependencies.push_back(upstream.changed.add(
        [&container = container_, &entry = entry_] { container.settle(entry); }));
    return container_.read(provider);
  }

  // The selected part of the value; only a change of that part (or to or
  // from an error) re-creates the caller.
  template <class P, class Select>
  Container::SelectedOf<P, Select> watch(const P& provider, Select select) {
    entry_.dependencies.push_back(container_.listenSelected(
        provider, select,
        [&container = container_, &entry = entry_](const auto&) { container.invalidate(entry); }));
    return select(container_.read(provider));
  }

  // Runs when the value being created is discarded (re-created, refreshed,
  // or the container destroyed); clean-ups run latest first.
  void onDispose(std::function<void()> cleanup) { entry_.cleanups.push_back(std::move(cleanup)); }

  // For values that change in place (services with their own signals): the
  // returned function tells this provider's listeners of a change.
  std::function<void()> changeSignal() { return entry_.changeSignal(); }

 private:
  Container& container_;
  detail::Entry& entry_;
};

}  // namespace tandrel
