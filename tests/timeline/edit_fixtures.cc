/*
 * Builds single timeline items and whole controllers for the editing tests, and renders the items
 * of a composition as text. The item builders set little more than id, track and time and leave
 * other fields at their defaults, so a test states just what matters to it. A controller gets a
 * new store and clock on each call, so tests share no state through them.
 */
#include "edit_fixtures.h"

#include "timeline_fixtures.h"

namespace tandrel::testing {
namespace {

template <class Item>
void describe(std::string& out, const char* tag, const SharedList<Item>& items) {
  // Writes id, track and start, as in "t:t2@tx:2000 ". Lengths are left out, so a comparison of
  // this text does not notice a trimmed item.
  for (const Item& item : items) {
    out += std::string(tag) + item.id + "@" + item.trackId + ":" + std::to_string(item.start);
    out += " ";
  }
}

}  // namespace

Track trackOf(std::string id, TrackKind kind, bool locked) {
  return Track{.id = std::move(id), .kind = kind, .locked = locked};
}

VideoClip videoOn(std::string track, std::string id, int64_t start, int64_t duration) {
  return VideoClip{
      .id = std::move(id), .trackId = std::move(track), .start = start, .duration = duration};
}

// Images and texts take an end time, while videos, audio clips and effects take a duration.
ImageOverlay imageOn(std::string track, std::string id, int64_t start, int64_t end) {
  return ImageOverlay{.id = std::move(id), .trackId = std::move(track), .start = start, .end = end};
}

TextOverlay textOn(std::string track, std::string id, int64_t start, int64_t end) {
  return TextOverlay{.id = std::move(id), .trackId = std::move(track), .start = start, .end = end};
}

AudioClip audioOn(std::string track, std::string id, int64_t start, int64_t duration) {
  return AudioClip{
      .id = std::move(id), .trackId = std::move(track), .start = start, .duration = duration};
}

EffectClip effectOn(std::string track, std::string id, int64_t start, int64_t duration) {
  return EffectClip{
      .id = std::move(id), .trackId = std::move(track), .start = start, .duration = duration};
}

CaptionLine captionLineOf(std::string id, int64_t start, int64_t end,
                          SharedList<CaptionWord> words) {
  CaptionLine line;
  line.id = std::move(id);
  line.start = start;
  line.end = end;
  line.words = std::move(words);
  return line;
}

std::unique_ptr<TimelineController> openEditor(std::vector<ReelSegment> segments,
                                               ReelComposition composition) {
  return std::make_unique<TimelineController>(
      std::make_shared<FakeReelStore>(),
      EditorSnapshot{reelOf(std::move(segments)), std::move(composition)},
      std::make_shared<ManualClock>());
}

std::string itemsText(const ReelComposition& composition) {
  std::string out;
  describe(out, "v:", composition.videos);
  describe(out, "i:", composition.images);
  describe(out, "t:", composition.texts);
  describe(out, "a:", composition.audioClips);
  describe(out, "e:", composition.effects);
  // Drops the space after the last item. The check is needed because pop_back on an empty string
  // is undefined.
  if (!out.empty()) out.pop_back();
  return out;
}

}  // namespace tandrel::testing
