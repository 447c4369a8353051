/*
 * Finds what differs between two snapshots mostly by asking whether their lists are the same
 * shared object, which avoids comparing items. The constructor sets the flags at once; rest()
 * compares the remaining fields by value on first use and keeps the answer.
 */
#include "timeline/snapshot_changes.h"

namespace tandrel {
namespace {

// Missing lines on both sides are equal, but missing lines differ from an empty list.
bool sameLines(const CaptionTrack& a, const CaptionTrack& b) {
  if (a.lines.has_value() != b.lines.has_value()) return false;
  return !a.lines || a.lines->sharesWith(*b.lines);
}

// The caption track with its lines left out, for comparing the rest.
CaptionTrack withoutLines(const CaptionTrack& track) {
  CaptionTrack copy = track;
  copy.lines.reset();
  return copy;
}

// The composition without the lists changesBetween compares one by one.
ReelComposition restOf(const ReelComposition& composition) {
  // A list with its own flag must be emptied here, or a change to it would show up in rest() too.
  ReelComposition rest = composition;
  rest.mainTrack = {};
  rest.gaps = {};
  rest.groups = {};
  rest.captions = {};
  rest.texts = {};
  rest.images = {};
  rest.tracks = {};
  rest.videos = {};
  rest.effects = {};
  rest.settingsBySegment = {};
  rest.audioClips = {};
  return rest;
}

Reel restOf(const Reel& reel) {
  Reel rest = reel;
  rest.segments = {};
  return rest;
}

}  // namespace

SnapshotChanges::SnapshotChanges(const EditorSnapshot& before, const EditorSnapshot& after)
    : before_(&before), after_(&after) {
  const ReelComposition& a = before.composition;
  const ReelComposition& b = after.composition;
  segments = !before.reel.segments.sharesWith(after.reel.segments);
  segmentSettings = !a.settingsBySegment.sharesWith(b.settingsBySegment);
  gaps = !a.gaps.sharesWith(b.gaps);
  // The look and switches are compared by value, and only when the lines are shared.
  captions =
      !sameLines(a.captions, b.captions) || !(withoutLines(a.captions) == withoutLines(b.captions));
  texts = !a.texts.sharesWith(b.texts);
  images = !a.images.sharesWith(b.images);
  videos = !a.videos.sharesWith(b.videos);
  effects = !a.effects.sharesWith(b.effects);
  audioClips = !a.audioClips.sharesWith(b.audioClips);
  tracks = !a.tracks.sharesWith(b.tracks) || !(a.mainTrack == b.mainTrack);
  groups = !a.groups.sharesWith(b.groups);
}

bool SnapshotChanges::rest() const {
  if (!rest_) {
    // Two references to one snapshot need no comparison.
    rest_ = before_ != after_ && (!(restOf(before_->reel) == restOf(after_->reel)) ||
                                  !(restOf(before_->composition) == restOf(after_->composition)));
  }
  return *rest_;
}

bool SnapshotChanges::any() const {
  // rest() stands last so that its copies are made only when no flag is set.
  return segments || segmentSettings || gaps || captions || texts || images || videos || effects ||
         audioClips || tracks || groups || rest();
}

bool SnapshotChanges::onlyOverlayItems() const {
  // Also true when nothing changed at all.
  return !segments && !segmentSettings && !gaps && !captions && !tracks && !groups && !rest();
}

SnapshotChanges changesBetween(const EditorSnapshot& before, const EditorSnapshot& after) {
  return SnapshotChanges(before, after);
}

}  // namespace tandrel
