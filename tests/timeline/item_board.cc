/*
 * Builds a small composition with linked, locked and plain items, and opens controllers over it.
 * Tests change a copy of the board and pass it to openBoard, which pairs it with two default
 * segments or with segments of the caller's choice. Tests reach into the lists by index, for
 * example videos[0] for "v", so new items belong at the end.
 */
#include "item_board.h"

#include "timeline_fixtures.h"

namespace tandrel::testing {

ReelComposition itemBoard() {
  // The link of s2 lives in its segment settings, and "sa" below carries the same "S" and covers
  // the same time, 2000..4000.
  ReelComposition c = withSettings({}, "s2", [](SegmentSettings& s) { s.linkId = "S"; });
  c.tracks = std::vector<Track>{{.id = "v1", .kind = TrackKind::video},
                                {.id = "vL", .kind = TrackKind::video, .locked = true},
                                {.id = "st", .kind = TrackKind::sticker},
                                {.id = "t1", .kind = TrackKind::text},
                                {.id = "a1", .kind = TrackKind::audio},
                                {.id = "aL", .kind = TrackKind::audio, .locked = true},
                                {.id = "fx", .kind = TrackKind::effect}};
  c.videos = std::vector<VideoClip>{
      {.linkId = "K",
       .id = "v",
       .trackId = "v1",
       .path = "/v.mp4",
       .start = 1000,
       .duration = 2000,
       .sourceIn = 500},
      {.id = "vlock", .trackId = "vL", .path = "/l.mp4", .start = 20, .duration = 1000}};
  // "va" mirrors "v" in path, start, duration and offset into the source, so the pair is in sync;
  // change both together. Designated initializers must follow the declaration order of the
  // members, which is why path comes before trackId here but after it for videos.
  c.audioClips = std::vector<AudioClip>{{.linkId = "K",
                                         .id = "va",
                                         .path = "/v.mp4",
                                         .trackId = "a1",
                                         .start = 1000,
                                         .duration = 2000,
                                         .sourceOffset = 500,
                                         .fadeIn = 300,
                                         .fadeOut = 300},
                                        {.linkId = "S",
                                         .id = "sa",
                                         .path = "/s.wav",
                                         .trackId = "a1",
                                         .start = 2000,
                                         .duration = 2000}};
  // Shares track v1 with "v" but starts at 4000, after that video has ended at 3000.
  c.images = std::vector<ImageOverlay>{
      {.id = "img", .path = "/i.png", .trackId = "v1", .start = 4000, .end = 5000}};
  c.texts = std::vector<TextOverlay>{
      {.id = "txt", .text = "Hi", .trackId = "t1", .start = 20, .end = 1500}};
  c.effects =
      std::vector<EffectClip>{{.id = "fx1", .trackId = "fx", .start = 200, .duration = 800}};
  return c;
}

// At normal speed the two segments lie end to end, s1 at 0..2000 and s2 at 2000..4000.
std::unique_ptr<TimelineController> openBoard(ReelComposition composition) {
  return openBoard(std::move(composition), {seg("s1", 0, 2000), seg("s2", 0, 2000)});
}

std::unique_ptr<TimelineController> openBoard(ReelComposition composition,
                                              std::vector<ReelSegment> segments) {
  return std::make_unique<TimelineController>(
      std::make_shared<FakeReelStore>(),
      EditorSnapshot{reelOf(std::move(segments)), std::move(composition)},
      std::make_shared<ManualClock>());
}

}  // namespace tandrel::testing
