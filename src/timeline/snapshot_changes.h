#pragma once

#include <optional>

#include "timeline/editor_snapshot.h"

namespace tandrel {

// What changed between two snapshots, by list. Edits copy only the lists and
// maps they change, and undo and redo give back the stored ones, so a list
// that is still the same shared object did not change; one copied without a
// change still counts (readers may compare its items). Works across any run
// of commits, e.g. a listener comparing the snapshot it last saw with the
// current one after a held notice. The lists are told at once; the rest of
// the reel and the composition is compared when first asked for, so the
// snapshots must outlive that question.
class SnapshotChanges {
 public:
  bool segments = false;         // the reel's segment list
  bool segmentSettings = false;  // the settings by segment
  bool gaps = false;
  bool captions = false;  // the caption track: lines, look or switches
  bool texts = false;
  bool images = false;
  bool videos = false;
  bool effects = false;
  bool audioClips = false;
  bool tracks = false;  // the main track or the list of the others
  bool groups = false;

  // Anything else of the reel or the composition.
  bool rest() const;
  bool any() const;
  // Only overlay item lists changed: what the main sequence, the captions
  // and the tracks show stays.
  bool onlyOverlayItems() const;

 private:
  friend SnapshotChanges changesBetween(const EditorSnapshot& before, const EditorSnapshot& after);
  SnapshotChanges(const EditorSnapshot& before, const EditorSnapshot& after);

  const EditorSnapshot* before_;
  const EditorSnapshot* after_;
  mutable std::optional<bool> rest_;
};

SnapshotChanges changesBetween(const EditorSnapshot& before, const EditorSnapshot& after);

}  // namespace tandrel
