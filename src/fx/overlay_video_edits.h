#pragma once

#include <optional>
#include <string>

#include "core/setting_enums.h"
#include "timeline/ops/keyframes.h"
#include "timeline/overlay_items.h"

namespace tandrel {

// ---- values of the overlay video inspector

// The speed slider's value as stored: within 0.25..4, to the nearest 0.05.
double steppedClipSpeed(double speed);
// The clip at a new speed (stepped as above) over the same source span: the
// duration becomes max(100, round(round(duration × old speed) ÷ new speed)).
VideoClip withClipSpeed(VideoClip clip, double speed);

enum class VideoPlacement { fullFrame, cornerPip };
// The placement's static values: full frame x 0.5, y 0.5, width 1,
// rotation 0, opacity 1; corner picture-in-picture x 0.75, y 0.2, width
// 0.4. Keys, stretch and blend stay.
VideoClip withVideoPlacement(VideoClip clip, VideoPlacement placement);
// The transform flag: x and y 0.5, width 0.5, rotation 0, vertical stretch 1
// and no keys; the blending flag: opacity 1 and blend normal.
VideoClip resetVideoClip(VideoClip clip, bool transform, bool blending);
// The clip's drawn height as a fraction of the canvas height, for a width
// fraction of the canvas width and the picture's aspect (width ÷ height);
// 0 for an empty canvas or aspect.
double videoClipHeightFraction(double width, double aspect, double stretch, int canvasWidth,
                               int canvasHeight);
// The crop strip's clocks of an overlay video: timeline t plays source
// sourceTimeAt(t); source s shows at start + round((s − in) ÷ speed).
KeyframeStripModel videoClipStripModel(const VideoClip& clip);

// ---- the background removal section

// The engine's name as shown: auto as the MODNet engine, the localized label
// where the texts have one, else the engine's own name.
std::string segmentEngineLabel(SegmentEngine engine);

// What the background removal section shows for a clip.
struct BackgroundRemovalView {
  bool on = false;             // the clip has a matte
  bool switchEnabled = false;  // not generating, and not off with a reason
  bool progressShown = false;  // a generation runs
  bool reasonShown = false;    // off with a reason
  bool outdatedShown = false;  // on, but the matte no longer covers the clip
  bool processAgainEnabled = false;

  bool operator==(const BackgroundRemovalView&) const = default;
};
BackgroundRemovalView backgroundRemovalView(const VideoClip& clip,
                                            const std::optional<std::string>& reason,
                                            bool generating);

}  // namespace tandrel
