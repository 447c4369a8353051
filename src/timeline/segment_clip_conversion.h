#pragma once

#include <string>

namespace tandrel {

struct MediaFacts;
struct Reel;
struct ReelComposition;
struct ReelSegment;
struct SegmentSettings;
struct VideoClip;

// The width at which a source fills the reel's frame, in frame widths: at
// most 1 when the reel fits sources into the frame, else at least 1.
double sourceWidthInFrame(const Reel& reel, const MediaFacts& media);

// The overlay video that shows what the segment shows, on a track at a start;
// it keeps the segment's id, transform, keyframes, sound and effects.
VideoClip segmentToVideoClip(const Reel& reel, const ReelComposition& composition,
                             const ReelSegment& segment, const MediaFacts& media,
                             const std::string& trackId, int64_t start);

// The clip segment of an overlay video, and its settings: those stored under
// the clip's id (or the defaults) with the clip's transform, keyframes, sound,
// effects and speed, entered with a cut.
ReelSegment videoClipAsSegment(const VideoClip& clip, const MediaFacts& media);
SegmentSettings videoClipSegmentSettings(const Reel& reel, const ReelComposition& composition,
                                         const VideoClip& clip, const MediaFacts& media);

}  // namespace tandrel
