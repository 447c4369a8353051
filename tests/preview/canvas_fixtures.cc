/*
 * Builds the reels and timeline items that the canvas tests share. The item makers fill in a span
 * of 0 to 5000 ms, so everything shows at the default preview time of 1000 ms. CanvasReel puts a
 * reel and a composition behind a TimelineController with a fake store and a manual clock; media
 * sizes are added afterwards through addAsset.
 */
#include "canvas_fixtures.h"

#include "timeline_fixtures.h"

namespace tandrel::testing {

CanvasReel::CanvasReel(ReelComposition composition, std::vector<ReelSegment> segments,
                       ReframeMode reframe) {
  Reel reel = reelOf(std::move(segments));
  reel.reframe = reframe;
  // The clock is ready here because its default initializer runs before the constructor body. The
  // controller shares it, so advancing the reel's clock moves the controller's time.
  controller = std::make_unique<TimelineController>(
      std::make_shared<FakeReelStore>(), EditorSnapshot{reel, std::move(composition)}, clock);
}

void CanvasReel::addAsset(const std::string& id, int64_t width, int64_t height) {
  MediaAsset asset;
  asset.id = id;
  asset.width = width;
  asset.height = height;
  // An asset added again under the same id replaces the earlier one.
  assets[id] = asset;
}

// x and y place the centre and width is a fraction of the canvas width: 0.5 is 180 px of 360.
ImageOverlay imageAt(std::string id, std::string track, double x, double y, double width) {
  return ImageOverlay{.id = std::move(id),
                      .trackId = std::move(track),
                      .start = 0,
                      .end = 5000,
                      .x = x,
                      .y = y,
                      .width = width};
}

VideoClip videoAt(std::string id, std::string track, double x, double y, double width) {
  return VideoClip{.id = std::move(id),
                   .trackId = std::move(track),
                   .start = 0,
                   .duration = 5000,
                   .x = x,
                   .y = y,
                   .width = width};
}

TextOverlay textAt(std::string id, std::string text, double x, double y, double size) {
  TextOverlay overlay{.id = std::move(id),
                      .text = std::move(text),
                      .trackId = "t1",
                      .start = 0,
                      .end = 5000,
                      .x = x,
                      .y = y};
  // The size counts in pixels of the 1080 px wide output, so 72 is drawn 24 px high on the 360 px
  // canvas.
  overlay.style.size = size;
  return overlay;
}

CaptionLine captionAt(std::string id, std::vector<std::string> words) {
  CaptionLine line;
  line.id = std::move(id);
  line.start = 0;
  line.end = 5000;
  std::vector<CaptionWord> list;
  int64_t at = 0;
  // Words follow each other without gaps, 300 ms each: two words take 0 to 300 and 300 to 600,
  // while the line itself lasts until 5000.
  for (std::string& word : words) {
    list.push_back({.text = std::move(word), .start = at, .end = at + 300});
    at += 300;
  }
  line.words = list;
  return line;
}

ReelComposition trackedComposition() {
  ReelComposition composition;
  composition.tracks = std::vector<Track>{{.id = "v1", .kind = TrackKind::video},
                                          {.id = "v2", .kind = TrackKind::video},
                                          {.id = "t1", .kind = TrackKind::text}};
  return composition;
}

}  // namespace tandrel::testing
