/*
 * Turns a main-sequence segment with its settings into an overlay clip, and an overlay clip back
 * into a segment with settings. Segment positions are offsets from the centre and key times run on
 * the source clock; clip positions have 0.5 as the centre and key times count from the clip's
 * start. Both directions use sourceWidthInFrame to change between a scale and a width in frame
 * widths, so a change to one direction needs its inverse in the other.
 */
#include "timeline/segment_clip_conversion.h"

#include <algorithm>

#include "timeline/media_facts.h"
#include "timeline/reel.h"
#include "timeline/reel_composition.h"
#include "timeline/time_math.h"

namespace tandrel {
namespace {

double aspectOf(ReelAspect aspect) {
  switch (aspect) {
    case ReelAspect::portrait9x16:
      return 9.0 / 16.0;
    case ReelAspect::square1x1:
      return 1.0;
    case ReelAspect::portrait4x5:
      return 4.0 / 5.0;
    case ReelAspect::landscape16x9:
      return 16.0 / 9.0;
  }
  return 9.0 / 16.0;
}

}  // namespace

double sourceWidthInFrame(const Reel& reel, const MediaFacts& media) {
  const double a = aspectOf(reel.aspectRatio);
  // An unknown or zero size cannot be divided; such a source counts as having the frame's shape,
  // which makes the result 1.
  const bool sized = media.width.value_or(0) >= 1 && media.height.value_or(0) >= 1;
  const double r = sized ? double(*media.width) / double(*media.height) : a;
  // A 1920x1080 source in a 9:16 reel gives (16/9) / (9/16) = 3.16: it is 3.16 frames wide when it
  // fills the height, and a fit mode caps that at 1.
  const double q = r / a;
  const bool fits = reel.reframe == ReframeMode::fitBlur || reel.reframe == ReframeMode::fitBlack;
  return fits ? std::min(q, 1.0) : std::max(q, 1.0);
}

VideoClip segmentToVideoClip(const Reel& reel, const ReelComposition& composition,
                             const ReelSegment& segment, const MediaFacts& media,
                             const std::string& trackId, int64_t start) {
  const SegmentSettings& settings = composition.segmentSettings(segment.id);
  const double speed = clampTo(settings.speed, 0.25, 4.0);
  const double w = sourceWidthInFrame(reel, media);
  const bool cropPlaced = reel.reframe == ReframeMode::manual || segment.manualCrop;
  // Without overhang there is nothing to pan across. At w 3, cropX 0 gives 0.5 * 2 = 1, so an
  // unscaled clip is centred at 1.5 and its left edge meets the frame's.
  const double shift = w > 1 && cropPlaced ? (0.5 - segment.cropX) * (w - 1) : 0.0;

  VideoClip clip;
  clip.id = segment.id;
  clip.trackId = trackId;
  clip.path = media.localPath;
  clip.start = start;
  clip.duration = roundMs(double(segment.lengthMs()) / speed);
  clip.sourceIn = segment.startMs;
  clip.x = shift * settings.scale + 0.5 + settings.offsetX;
  clip.y = settings.offsetY + 0.5;
  clip.width = settings.scale * w;
  clip.rotation = settings.rotation;
  clip.opacity = settings.opacity;
  clip.volume = clampTo(settings.volume, 0.0, 2.0);
  clip.keepAudio = media.hasAudio;
  clip.assetId = media.id;
  clip.clipEffects = settings.effects;
  clip.scaleY = settings.scaleY;
  clip.filter = settings.filter;
  clip.linkId = settings.linkId;
  clip.voiceEffect = settings.voiceEffect;
  clip.speed = speed;

  std::vector<Keyframe> keys;
  for (const Keyframe& k : settings.keyframes) {
    // Keys exactly on either end of the segment stay. A key at 5000 in a segment from 3000 at
    // speed 2 lands at 1000 on the clip's clock.
    if (k.time < segment.startMs || k.time > segment.endMs) continue;
    Keyframe key = k;
    key.time = roundMs(double(k.time - segment.startMs) / speed);
    // A key's width takes the place of the static scale here, so the crop shift grows with it.
    key.x = shift * k.width + 0.5 + k.x;
    key.y = k.y + 0.5;
    key.width = k.width * w;
    keys.push_back(key);
  }
  clip.keyframes = std::move(keys);
  return clip;
}

ReelSegment videoClipAsSegment(const VideoClip& clip, const MediaFacts& media) {
  ReelSegment segment;
  segment.id = clip.id;
  segment.assetId = media.id;
  segment.type = SegmentType::clip;
  segment.startMs = clip.sourceIn;
  // Undoes the division by speed: 2000 ms of clip at speed 2 covers 4000 ms of source.
  segment.endMs = clip.sourceIn + roundMs(double(clip.duration) * clip.speed);
  segment.label = media.title;
  return segment;
}

SegmentSettings videoClipSegmentSettings(const Reel& reel, const ReelComposition& composition,
                                         const VideoClip& clip, const MediaFacts& media) {
  // Fields that are not assigned below keep what is stored under the clip's id.
  SegmentSettings settings = composition.segmentSettings(clip.id);
  const double w = sourceWidthInFrame(reel, media);
  std::vector<Keyframe> keys;
  for (const Keyframe& k : clip.keyframes) {
    Keyframe key = k;
    key.time = clip.sourceIn + roundMs(double(k.time) * clip.speed);
    key.x = k.x - 0.5;
    key.y = k.y - 0.5;
    key.width = w > 0 ? k.width / w : k.width;
    keys.push_back(key);
  }
  settings.keyframes = std::move(keys);
  settings.transition = TransitionType::cut;
  settings.linkId = clip.linkId;
  settings.volume = clip.volume;
  settings.voiceEffect = clip.voiceEffect;
  settings.opacity = clip.opacity;
  settings.rotation = clip.rotation;
  settings.offsetY = clip.y - 0.5;
  settings.offsetX = clip.x - 0.5;
  settings.scaleY = clip.scaleY;
  settings.scale = w > 0 ? clip.width / w : 1.0;
  settings.effects = clip.clipEffects;
  settings.filter = clip.filter;
  settings.speed = clip.speed;
  return settings;
}

}  // namespace tandrel
