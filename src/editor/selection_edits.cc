// The editor's edits on the selection: clipboard, attributes, nudges and the
// split at the playhead with its trims.
#include <algorithm>
#include <limits>
#include <utility>

#include "core/uuid.h"
#include "editor/editor_screen_state.h"
#include "l10n/current_texts.h"
#include "timeline/editor_snapshot.h"
#include "timeline/ops/caption_edits.h"
#include "timeline/ops/caption_lines.h"
#include "timeline/ops/deletion.h"
#include "timeline/ops/item_moves.h"
#include "timeline/ops/selection.h"
#include "timeline/ops/split_item.h"
#include "timeline/ops/split_segment.h"
#include "timeline/ops/tracks.h"
#include "timeline/overlay_items.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"

namespace tandrel {

namespace {

// Nudges count frames of 30 per second.
constexpr int64_t kNudgeFramesPerSecond = 30;
constexpr const char* kNudgeKey = "nudge";

// Segments and caption lines have edit calls of their own, so they are kept out even when they
// carry an id. A selection without an id counts as no item.
bool isOverlayItem(const SelectedItem& item) {
  return item.id && item.kind != SelectionKind::segment && item.kind != SelectionKind::captions;
}

}  // namespace

std::vector<std::string> EditorScreenState::selectedItemIds() const {
  std::vector<std::string> ids;
  if (!controller_) return ids;
  for (const SelectedItem& item : selectedItems(*controller_)) {
    if (isOverlayItem(item)) ids.push_back(*item.id);
  }
  return ids;
}

// The refs are plain pointers into the current composition and last only as long as its snapshot.
// A caller that keeps them past an edit has to hold that snapshot too, as copySelection and
// placeCopies do. Ids that no longer resolve are skipped.
std::vector<ItemRef> EditorScreenState::selectedItemObjects() const {
  std::vector<ItemRef> items;
  if (!controller_) return items;
  for (const SelectedItem& item : selectedItems(*controller_)) {
    if (!item.id) continue;
    if (auto found = findItemById(controller_->composition(), *item.id)) items.push_back(*found);
  }
  return items;
}

void EditorScreenState::copySelection() {
  if (!controller_ || closed_) return;
  auto items = selectedItemObjects();
  // With nothing to copy, the former clipboard stays as it was.
  if (items.empty()) return;
  clipboardSnapshot_ = controller_->currentSnapshot();
  clipboardItems_ = std::move(items);
  clipboard_.notify();
}

void EditorScreenState::cutSelection() {
  if (!controller_ || closed_) return;
  // The copy has to come first: it resolves the selected ids in the current composition, which the
  // deletion changes.
  copySelection();
  deleteSelected(*controller_);
}

void EditorScreenState::pasteClipboard() { placeCopies(clipboardItems_); }

void EditorScreenState::duplicateSelection() {
  // Each copy starts where its own original ends, whatever the playhead: an original ending at
  // 3500 ms gets its copy at 3500 ms.
  placeCopies(selectedItemObjects(), [](const ItemRef& item) { return itemEnd(item); });
}

// Copies the items one by one and then selects what was placed. Without startOf the group moves to
// the playhead as a whole; with it each item gets its own start.
void EditorScreenState::placeCopies(const std::vector<ItemRef>& items,
                                    const std::function<int64_t(const ItemRef&)>& startOf) {
  if (!controller_ || closed_ || items.empty()) return;
  // The items may point into the current snapshot, which the first commit
  // replaces: keep it (and the list, which may be the clipboard) alive.
  const SnapshotPtr keep = controller_->currentSnapshot();
  const SnapshotPtr keepClipboard = clipboardSnapshot_;
  const std::vector<ItemRef> originals = items;
  // The earliest start is the group's anchor, which keeps the gaps between the items: with
  // originals at 1000 and 1800 ms and the playhead at 5000, the copies start at 5000 and 5800.
  int64_t earliest = std::numeric_limits<int64_t>::max();
  for (const ItemRef& item : originals) earliest = std::min(earliest, timelineItemSpan(item).first);
  const int64_t playhead = playheadMs();
  // One commit per copy (each its own undo step), told to the screen once.
  const auto hold = controller_->holdNotifications();
  std::vector<SelectedItem> placed;
  for (const ItemRef& item : originals) {
    const int64_t start =
        startOf ? startOf(item) : playhead + (timelineItemSpan(item).first - earliest);
    SelectedItem copy = placeItemCopy(*controller_, item, start, [] { return newUuidV4(); });
    // A copy without an id was not placed, so it must not reach the selection.
    if (copy.id) placed.push_back(std::move(copy));
  }
  if (placed.empty()) return;
  // The first copy is the primary; the others join with their groups, as
  // toggling each in turn would add them (fresh copies share no group).
  std::vector<SelectedItem> others;
  for (const SelectedItem& copy : placed) {
    // The first copy is not repeated among the others, yet the loop below still adds the members
    // of its group.
    if (copy != placed.front()) others.push_back(copy);
    for (SelectedItem& member : controller_->selectionWithGroup(copy)) {
      others.push_back(std::move(member));
    }
  }
  controller_->setSelection(placed.front(), std::move(others));
}

void EditorScreenState::copyAttributes() {
  if (!controller_ || closed_) return;
  const auto& primary = controller_->primarySelection();
  if (!primary) return;
  // The qualifier is needed: inside the class the plain name finds this method, which hides the
  // free function.
  copiedSettings_ = tandrel::copyAttributes(*controller_, *primary);
  clipboard_.notify();
}

void EditorScreenState::pasteAttributes() {
  if (!controller_ || closed_ || !copiedSettings_) return;
  // Zero means that no selected item took the settings; only then is the user told.
  if (tandrel::pasteAttributes(*controller_, *copiedSettings_, selectedItems(*controller_)) == 0) {
    if (ui_.showMessage) ui_.showMessage(currentTexts().pasteAttributesSameKindOnly(), false);
  }
}

void EditorScreenState::nudgeSelection(int frames) {
  if (!controller_ || closed_) return;
  // All starts are read before anything moves, so the whole selection shifts from one common
  // state.
  std::vector<std::pair<std::string, int64_t>> starts;
  for (const std::string& id : selectedItemIds()) {
    if (auto item = findItemById(controller_->composition(), id)) {
      starts.emplace_back(id, itemStart(*item));
    }
  }
  if (starts.empty()) return;
  // Multiplying before dividing keeps the rounding loss under 1 ms: 3 frames give 3000 / 30 = 100
  // ms, where three times a rounded 33 would give 99. One frame is 33 ms, and -1 gives -33.
  moveItems(*controller_, starts, int64_t{frames} * 1000 / kNudgeFramesPerSecond, kNudgeKey);
}

// The primary selection decides what is split: a caption line, an overlay item or, for everything
// else including no selection, the segment at the playhead. A removal then deletes the part before
// or after the cut; a refused split shows a message and removes nothing.
void EditorScreenState::splitAtPlayhead(SplitRemoval removal) {
  if (!controller_ || closed_) return;
  TimelineController& c = *controller_;
  const int64_t t = playheadMs();
  // The split, its selection and a removal are told to the screen once.
  const auto hold = c.holdNotifications();
  // Copied, as the split can change the selection while the old one is still needed to name the
  // first part.
  const std::optional<SelectedItem> p = c.primarySelection();
  const std::string newId = newUuidV4();
  auto refuse = [this] {
    if (ui_.showMessage) ui_.showMessage(currentTexts().cannotSplitHere(), false);
  };

  if (p && p->kind == SelectionKind::captions && p->id) {
    if (!splitCaptionLineAt(c, *p->id, t, newId)) return refuse();
    // The new id names the part after the cut and the old id the part before it. Caption lines are
    // deleted by id, so this branch ends without going through the selection.
    if (removal == SplitRemoval::after) deleteCaptionLines(c, {newId});
    if (removal == SplitRemoval::before) deleteCaptionLines(c, {*p->id});
    return;
  }

  std::optional<SelectedItem> doomed;
  if (p && isOverlayItem(*p)) {
    if (!splitItem(c, *p->id, t, newId)) return refuse();
    if (removal == SplitRemoval::after) doomed = SelectedItem{p->kind, newId};
    if (removal == SplitRemoval::before) doomed = p;
  } else {
    if (!splitSegmentAt(c, t)) return refuse();
    // The second part is the primary selection now.
    const auto second = c.primarySelection();
    if (removal == SplitRemoval::after) doomed = second;
    if (removal == SplitRemoval::before && second && second->id) {
      // The first part is found by its place, directly before the second in the layout.
      doomed = segmentBefore(*second->id);
    }
  }
  if (removal == SplitRemoval::none || !doomed) return;
  // deleteSelected works on the selection, so the doomed part has to be selected first.
  c.select(doomed);
  deleteSelected(c);
}

std::optional<SelectedItem> EditorScreenState::segmentBefore(const std::string& segmentId) const {
  if (!controller_) return std::nullopt;
  const auto& placements = controller_->layout().placements;
  const auto at = std::find_if(placements.begin(), placements.end(),
                               [&](const PlacedSegment& p) { return p.segment.id == segmentId; });
  // An unknown id and the first segment both give nothing; std::prev must not be reached for the
  // first placement.
  if (at == placements.end() || at == placements.begin()) return std::nullopt;
  return SelectedItem{SelectionKind::segment, std::prev(at)->segment.id};
}

void EditorScreenState::bladeAt(const SelectedItem& item, int64_t timeMs) {
  if (!controller_ || closed_) return;
  // splitAtPlayhead reads both its target and its time from the editor's state, so the selection
  // and the seek have to come before it.
  controller_->select(item);
  seekPreview(timeMs);
  splitAtPlayhead();
}

// A segment's path is looked up through its asset, while video, image and audio items carry their
// own. Other kinds, and items with an empty path, give nothing.
std::optional<std::string> EditorScreenState::sourcePathOfSelection() const {
  if (!controller_) return std::nullopt;
  const auto& p = controller_->primarySelection();
  if (!p || !p->id) return std::nullopt;
  if (p->kind == SelectionKind::segment) {
    for (const ReelSegment& segment : controller_->reel().segments) {
      if (segment.id == *p->id) return assetPathFor(segment.assetId);
    }
    return std::nullopt;
  }
  const auto item = findItemById(controller_->composition(), *p->id);
  if (!item) return std::nullopt;
  std::string path;
  if (const auto* video = std::get_if<const VideoClip*>(&*item)) path = (*video)->path;
  if (const auto* image = std::get_if<const ImageOverlay*>(&*item)) path = (*image)->path;
  if (const auto* audio = std::get_if<const AudioClip*>(&*item)) path = (*audio)->path;
  if (path.empty()) return std::nullopt;
  return path;
}

}  // namespace tandrel
