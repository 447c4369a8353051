#pragma once

#include <string>
#include <vector>

namespace tandrel {

struct MediaProbe;
struct RenderAsset;

// The reel is BT.709 limited range. A source coded otherwise is converted
// right after the first scale of its segment's chain, which resizes it
// anyway: this is the text that follows that scale's "flags=<name>" (range
// options of the scale, then a "colorspace" filter for another matrix),
// empty for a BT.709 limited source and for HDR sources, which their tone
// mapping converts. RGB sources, and sources that were not probed, are
// converted by the scale from what the frames say they are (FFmpeg reads
// untagged YUV as BT.601); for the latter exactly, at about ten times the
// cost.
std::string sourceColourScale(const RenderAsset& asset);
// The filter that tags a converted picture as BT.709 limited, so that later
// conversions (to RGBA for a transform, and back) read it as what it now
// is: FFmpeg 5.1's scale converts but keeps the frame's old tags.
inline constexpr const char* kBt709Tags = "setparams=colorspace=bt709:range=tv";

// Filters that work on RGB only are entered and left through these: by the
// time they run the picture is BT.709 limited, and FFmpeg 5.1 left to itself
// reads a frame tagged BT.709 so but codes the RGB result back with BT.601
// (a pink's green came out 17 levels high), and reads untagged frames as
// BT.601.
inline constexpr const char* kBt709ToRgb =
    "scale=in_color_matrix=bt709:in_range=tv:flags=accurate_rnd+full_chroma_int";
inline constexpr const char* kRgbToBt709 = "scale=out_color_matrix=bt709:out_range=tv";
// The filters joined by commas, each run of RGB-only ones (colorlevels,
// colorchannelmixer, lutrgb) between kBt709ToRgb and kRgbToBt709 and a
// yuv420p format.
std::string throughBt709Rgb(const std::vector<std::string>& filters);

// The colour fields of a source from its probe.
void setSourceColour(RenderAsset& asset, const MediaProbe& probe);

}  // namespace tandrel
