#pragma once

#include <memory>
#include <optional>

#include "timeline/library_drop_item.h"
#include "timeline/reel.h"
#include "timeline/reel_composition.h"
#include "timeline/reel_store.h"

namespace tandrel {

// The unit of the editor's history: a reel and its composition. Held through
// SnapshotPtr, never changed after it is built, shared by any reader.
struct EditorSnapshot {
  Reel reel;
  ReelComposition composition;

  bool operator==(const EditorSnapshot&) const = default;
};

using SnapshotPtr = std::shared_ptr<const EditorSnapshot>;

// Saves a snapshot's reel and composition without copying them: the store
// shares the snapshot for as long as it reads it.
inline void saveSnapshot(ReelStore& store, const SnapshotPtr& snapshot, ReelStore::Done done) {
  store.saveSharedReel(std::shared_ptr<const Reel>(snapshot, &snapshot->reel),
                       std::shared_ptr<const ReelComposition>(snapshot, &snapshot->composition),
                       std::move(done));
}

// A composition the preview plays in place of the current one while the user
// points at a library item or drags, and the time range it loops (ms of the
// timeline; an empty range plays from startMs on). Compared by object
// identity. `item` is the library item tried out, when one is (the library
// tells by it whether a tile's look is the one playing).
struct PreviewOverride {
  ReelComposition composition;
  int64_t startMs = 0;
  int64_t endMs = 0;
  std::optional<LibraryDropItem> item{};
};

}  // namespace tandrel
