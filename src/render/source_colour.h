#pragma once

#include <string>

namespace tandrel {

struct MediaProbe;
struct RenderAsset;

// The reel is BT.709 limited range. A source coded otherwise is converted
// by the first scale of its segment's chain, which resizes it anyway: this
// is the text that follows that scale's "flags=<name>" (more flags, then
// the matrices and ranges), empty for a BT.709 limited source and for HDR
// sources, which their tone mapping converts. A source that was not probed
// is converted from the frames' own tags (FFmpeg reads untagged YUV as
// BT.601).
std::string sourceColourScale(const RenderAsset& asset);
// The filter that tags a converted picture as BT.709 limited, so that later
// conversions (to RGBA for a transform, and back) read it as what it now
// is: FFmpeg 5.1's scale converts but keeps the frame's old tags.
inline constexpr const char* kBt709Tags = "setparams=colorspace=bt709:range=tv";

// The colour fields of a source from its probe.
void setSourceColour(RenderAsset& asset, const MediaProbe& probe);

}  // namespace tandrel
