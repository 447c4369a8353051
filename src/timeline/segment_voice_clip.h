#pragma once

#include "timeline/media_facts.h"

namespace tandrel {

struct AudioClip;
struct AudioMixSettings;
struct MulticamSetup;
struct PlacedSegment;

// Whether the preview plays the segment's sound as a separate, processed
// voice clip: its voice effect is not normal, its volume is above 0, it
// plays at speed exactly 1 without a speed curve, forwards, from an asset
// the editor knows and that has sound, and (when the reel's multicam group
// holds the asset) from the main angle.
bool segmentNeedsVoiceClip(const MediaLookup& assets, const PlacedSegment& placement,
                           const MulticamSetup* multicam);

// The preview-only clip "voice:" + segment id that plays the segment's
// source range with its voice effect, at the mix's source volume times the
// segment's. Meant for segments segmentNeedsVoiceClip accepts; an unknown
// asset gives an empty path, which no player opens.
AudioClip buildSegmentVoiceClip(const MediaLookup& assets, const PlacedSegment& placement,
                                const AudioMixSettings& mix);

}  // namespace tandrel
