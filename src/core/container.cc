/*
 * Creates provider values on demand, caches them in one entry per provider and carries changes
 * from a value to those created from it. A change travels in two passes: markStale flags the
 * entries downstream, then settle rebuilds or drops them. The entry's flags hold the state between
 * these calls, as a read may rebuild an entry before its settle arrives.
 */
#include "core/container.h"

#include <fmt/format.h>
#include <algorithm>
#include <unordered_map>

namespace tandrel {

void throwNotOverridden(std::string_view providerName) {
  throw UnimplementedError(fmt::format("{} must be overridden", providerName));
}

struct Container::Impl {
  std::unordered_map<const detail::ProviderBase*, ProviderOverride> overrides;
  std::unordered_map<const detail::ProviderBase*, std::unique_ptr<detail::Entry>> entries;
  std::uint64_t nextBuiltOrder = 1;
};

namespace {

void runCleanups(detail::Entry& entry) {
  auto cleanups = std::move(entry.cleanups);
  entry.cleanups.clear();
  for (auto it = cleanups.rbegin(); it != cleanups.rend(); ++it) runGuarded(*it);
}

}  // namespace

Container::Container(std::vector<ProviderOverride> overrides) : impl_(std::make_unique<Impl>()) {
  for (auto& override : overrides) {
    // Taken before the move, so the error can still name the provider.
    const auto* provider = override.provider;
    if (!impl_->overrides.emplace(provider, std::move(override)).second) {
      throw std::invalid_argument(fmt::format("{} is overridden twice", provider->name()));
    }
  }
}

Container::~Container() {
  std::vector<detail::Entry*> built;
  for (auto& [provider, entry] : impl_->entries) {
    entry->dependencies.clear();
    if (entry->built) built.push_back(entry.get());
  }
  // Numbers are given after creation ends, so a value built during another's creation has the
  // lower one: if A watches B, B gets 1 and A 2, and A is cleaned up first.
  std::sort(built.begin(), built.end(),
            [](const auto* a, const auto* b) { return a->builtOrder > b->builtOrder; });
  for (auto* entry : built) {
    runCleanups(*entry);
    entry->aliveToken.reset();
  }
}

detail::Entry& Container::entryFor(const detail::ProviderBase& provider) {
  auto found = impl_->entries.find(&provider);
  if (found != impl_->entries.end()) return *found->second;
  auto override = impl_->overrides.find(&provider);
  auto entry =
      override != impl_->overrides.end() ? override->second.makeEntry() : provider.makeEntry();
  entry->name = provider.name();
  return *impl_->entries.emplace(&provider, std::move(entry)).first->second;
}

detail::Entry& Container::builtEntry(const detail::ProviderBase& provider) {
  auto& entry = entryFor(provider);
  build(entry);
  return entry;
}

void Container::build(detail::Entry& entry) {
  if (entry.stale) {
    entry.stale = false;
    tearDown(entry);
    // Remembers that listeners have not heard of this rebuild, so settle still tells them when a
    // read got here first.
    entry.unannounced = true;
  }
  if (entry.built) return;
  // Still set only when creation leads back to this entry, as when A reads B and B reads A.
  if (entry.building) {
    throw std::logic_error(fmt::format("{} depends on itself", entry.name));
  }
  entry.building = true;
  entry.aliveToken = std::make_shared<char>();
  ProviderRef ref(*this, entry);
  try {
    entry.create(ref);
    entry.error = nullptr;
  } catch (...) {
    // A failure counts as built: reads rethrow it without a new attempt until the entry is torn
    // down.
    entry.error = std::current_exception();
  }
  entry.building = false;
  entry.built = true;
  entry.builtOrder = impl_->nextBuiltOrder++;
}

void Container::tearDown(detail::Entry& entry) {
  if (!entry.built) return;
  entry.dependencies.clear();
  runCleanups(entry);
  entry.aliveToken.reset();
  entry.discard();
  entry.error = nullptr;
  entry.built = false;
}

void Container::markStale(detail::Entry& entry) {
  // Stops repeats when several watched values go stale together.
  if (!entry.built || entry.stale) return;
  entry.stale = true;
  entry.staleSignal.notify();
}

void Container::settle(detail::Entry& entry) {
  // Nobody listens, so the value is dropped and the next read creates it.
  if (entry.stale && entry.changed.empty()) {
    entry.stale = false;
    tearDown(entry);
    return;
  }
  build(entry);
  // With two changed upstreams settle runs twice; the second call finds the news already told and
  // stops here.
  if (!entry.unannounced) return;
  entry.unannounced = false;
  entry.changed.notify();
}

void Container::invalidate(detail::Entry& entry) {
  markStale(entry);
  settle(entry);
}

void Container::refresh(const detail::ProviderBase& provider) {
  auto& entry = entryFor(provider);
  if (!entry.built) return;
  invalidate(entry);
}

}  // namespace tandrel
