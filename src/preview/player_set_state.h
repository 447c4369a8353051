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
// The players of entries that left are kept paused, as many as the set may
// hold besides its entries, and open the next items: a player is made (a
// media engine started) only when none is spare. Main thread only.
template <class Entry>
struct PlayerSetState {
  std::function<std::unique_ptr<MediaPlayer>()> makePlayer;
  std::map<std::string, std::shared_ptr<Entry>> entries;
  std::vector<std::shared_ptr<MediaPlayer>> spare;
  // The most players the set holds, entries and spare ones together.
  size_t capacity = 0;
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
    for (const auto& player : spare) detach(player->dispose());
    entries.clear();
    spare.clear();
  }

  // Keeps the player of an entry that left, paused, while the set has room
  // for it; else disposes it.
  Task<void> setAside(std::shared_ptr<MediaPlayer> player) {
    if (!disposed && entries.size() + spare.size() < capacity) {
      try {
        if (player->state().playing) co_await player->pause();
        if (!disposed) {
          spare.push_back(std::move(player));
          co_return;
        }
      } catch (...) {
        // A player that does not answer is not kept.
      }
    }
    co_await player->dispose();
  }

  // A spare player at the normal rate, else a new one.
  Task<std::shared_ptr<MediaPlayer>> takePlayer() {
    while (!spare.empty()) {
      std::shared_ptr<MediaPlayer> player = std::move(spare.back());
      spare.pop_back();
      try {
        if (player->state().rate != 1) co_await player->setRate(1);
        co_return player;
      } catch (...) {
        detach(player->dispose());
      }
    }
    co_return std::shared_ptr<MediaPlayer>(makePlayer());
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
    entry = std::make_shared<Entry>(path, co_await takePlayer());
    if (disposed) {
      co_await entry->player->dispose();
      co_return entry;
    }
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
    capacity = maxCount;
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
      for (const auto& entry : leaving) co_await setAside(entry->player);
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
