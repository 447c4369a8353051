#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "preview/coalescing_task_runner.h"
#include "preview/layer_candidates.h"
#include "preview/media_player.h"
#include "preview/sync_action.h"
#include "preview/task.h"

namespace tandrel {

// What a set of layer players shares with its runs; a run holds it through a
// shared pointer, so the set may go while a run waits. Entry has a path, a
// shared media player, a constructor (path, player) and open(positionMs).
// Main thread only.
template <class Entry>
struct PlayerSetState {
  std::function<std::unique_ptr<MediaPlayer>()> makePlayer;
  std::map<std::string, std::shared_ptr<Entry>> entries;
  CoalescingTaskRunner runner;
  bool disposed = false;
  SyncTuning tuning;

  const Entry* find(const std::string& id) const {
    const auto found = entries.find(id);
    return found == entries.end() ? nullptr : found->second.get();
  }

  // Marks the set disposed and disposes every player without waiting.
  void disposePlayers() {
    if (disposed) return;
    disposed = true;
    for (const auto& [id, entry] : entries) detach(entry->player->dispose());
    entries.clear();
  }

  // The entry of the id playing the path: the one there when it plays that
  // path, else a new one (the old one's player disposed first) opened at
  // the position. created tells which.
  Task<std::shared_ptr<Entry>> entryPlaying(const std::string& id, const std::string& path,
                                            int64_t positionMs, bool& created) {
    const auto found = entries.find(id);
    std::shared_ptr<Entry> entry = found == entries.end() ? nullptr : found->second;
    if (entry && entry->path == path) co_return entry;
    if (entry) {
      entries.erase(id);
      co_await entry->player->dispose();
    }
    entry = std::make_shared<Entry>(path, makePlayer());
    entries[id] = entry;
    created = true;
    co_await entry->open(positionMs);
    co_return entry;
  }

  // Drops the entries of items that are no longer among the maxCount
  // nearest to the time (disposing their players one after the other), then
  // runs syncItem for each of those, nearest first, while the set lives.
  // changed is set when an entry left. A run cut short by dispose() ends
  // quietly.
  template <class Item, class SyncItem>
  Task<void> syncNearest(const std::vector<Item>& items, int64_t timeMs, size_t maxCount,
                         bool& changed, SyncItem syncItem) {
    const auto near = layerCandidates(items, timeMs, maxCount);
    std::set<std::string> kept;
    for (const auto* item : near) kept.insert(item->id);
    try {
      std::vector<std::shared_ptr<Entry>> leaving;
      for (auto it = entries.begin(); it != entries.end();) {
        if (kept.contains(it->first)) {
          ++it;
        } else {
          leaving.push_back(it->second);
          it = entries.erase(it);
          changed = true;
        }
      }
      for (const auto& entry : leaving) co_await entry->player->dispose();
      for (const auto* item : near) {
        if (disposed) co_return;
        co_await syncItem(*item);
      }
    } catch (...) {
      if (!disposed) throw;
    }
  }
};

}  // namespace tandrel
