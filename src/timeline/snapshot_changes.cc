#include "timeline/snapshot_changes.h"

namespace tandrel {
namespace {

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

bool SnapshotChanges::any() const {
  return segments || segmentSettings || gaps || captions || texts || images || videos || effects ||
         audioClips || tracks || groups || rest;
}

bool SnapshotChanges::onlyOverlayItems() const {
  return !segments && !segmentSettings && !gaps && !captions && !tracks && !groups && !rest;
}

SnapshotChanges changesBetween(const EditorSnapshot& before, const EditorSnapshot& after) {
  const ReelComposition& a = before.composition;
  const ReelComposition& b = after.composition;
  SnapshotChanges changes;
  changes.segments = !before.reel.segments.sharesWith(after.reel.segments);
  changes.segmentSettings = !a.settingsBySegment.sharesWith(b.settingsBySegment);
  changes.gaps = !a.gaps.sharesWith(b.gaps);
  changes.captions =
      !sameLines(a.captions, b.captions) || !(withoutLines(a.captions) == withoutLines(b.captions));
  changes.texts = !a.texts.sharesWith(b.texts);
  changes.images = !a.images.sharesWith(b.images);
  changes.videos = !a.videos.sharesWith(b.videos);
  changes.effects = !a.effects.sharesWith(b.effects);
  changes.audioClips = !a.audioClips.sharesWith(b.audioClips);
  changes.tracks = !a.tracks.sharesWith(b.tracks) || !(a.mainTrack == b.mainTrack);
  changes.groups = !a.groups.sharesWith(b.groups);
  changes.rest = !(restOf(before.reel) == restOf(after.reel)) || !(restOf(a) == restOf(b));
  return changes;
}

}  // namespace tandrel
