#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "timeline/canvas_background.h"
#include "timeline/reframe_settings.h"

namespace tandrel {

struct ReelComposition;

// The mode a segment with its own reframe settings renders in: center counts
// as autoFace (its crop keys drive the position).
ReframeMode renderReframeMode(const ReframeSettings& reframe);
bool isFitMode(ReframeMode mode);

// The reel's own canvas, else blur 45 for a fitBlur reel and colour for
// every other.
CanvasBackground reelCanvasBackground(const ReelComposition& composition, ReframeMode mode);
// The segment's own canvas, else the reel's (see reelCanvasBackground).
CanvasBackground backgroundFillFor(const ReelComposition& composition, const std::string& segmentId,
                                   ReframeMode mode);
// An image canvas without a path counts as colour.
CanvasFill effectiveFill(const CanvasBackground& canvas);
// The blur's sigma in pixels for a frame height (pixels of any scale).
double blurSigma(const CanvasBackground& canvas, double height);

// The six lower-case hexadecimal digits of an ARGB colour's RGB part.
std::string rgbHex(int64_t argb);
// The digits of a colour for FFmpeg to fill with (colour sources, pad,
// drawbox). FFmpeg 5.1 codes fill colours with BT.601 while the reel is
// BT.709: this is the colour whose BT.601 code is the BT.709 code of argb
// (as near as 8-bit RGB holds it), so that the fill shows argb.
std::string fillHex(int64_t argb);
// Scales to cover W×H and crops the overflow. `colour` follows the scale's
// flags (sourceColourScale), here and in the framing filters below.
std::string coverScale(int width, int height, const std::string& colour = "");
// ",gblur=sigma=<s>:steps=2", empty when the sigma is below 0.05.
std::string canvasBlurSuffix(const CanvasBackground& canvas, int height);

// The aspect crop of a segment at its horizontal and vertical position, or
// the two-face split screen within the plan's ranges (autoFaceMulti).
std::string reframeFilter(const std::string& input, const std::string& output, ReframeMode mode,
                          const std::vector<CropKeyframe>& panKeys, double cropX, double vertical,
                          const std::optional<SplitScreenLayout>& plan, int width, int height,
                          const std::string& colour = "");
std::string splitScreenFilter(const std::string& input, const std::string& output,
                              const std::string& cropText, const SplitScreenLayout& plan, int width,
                              int height, const std::string& colour = "");
// The picture fitted inside the frame over its canvas (colour, blurred copy
// or image; the image's label is read when the fill is image).
std::string fitWithCanvasFilter(const CanvasBackground& canvas, const std::string& imageLabel,
                                const std::string& input, const std::string& output,
                                int64_t backgroundColor, int width, int height,
                                const std::string& colour = "");
// "-loop 1 -framerate <fps> -t <seconds> -i <image>".
std::vector<std::string> canvasImageInputArgs(const std::string& imageInput, int fps,
                                              const std::string& seconds);

}  // namespace tandrel
