#pragma once

#include <cstdint>

namespace tandrel {

// The 8-bit colour (alpha kept) whose BT.601 code is the BT.709 code of
// argb, as near as 8-bit RGB holds it: for drawing by code that knows only
// BT.601 (FFmpeg 5.1's fills and subtitle drawing) into a BT.709 picture,
// so that argb shows.
int64_t bt709ShownThroughBt601(int64_t argb);

}  // namespace tandrel
