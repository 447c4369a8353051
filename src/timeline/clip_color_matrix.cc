/*
 * Builds a colour matrix of 4 rows by 5 columns, stored row by row, with offsets for a 0 to 255
 * scale in the last column.
 */
#include "timeline/clip_color_matrix.h"

#include "timeline/segment_settings.h"

namespace tandrel {

ClipColorMatrix buildClipColorMatrix(const SegmentSettings& settings) {
  const ColorAdjustValues v = settings.colorAdjustValues();
  const double c = v.contrast;
  const double s = v.saturation;
  const double b = v.brightness;
  const double gains[3] = {v.redGain, v.greenGain, v.blueGain};
  const double d = c - s;
  const double lumaParts[3] = {0.299 * d, 0.587 * d, 0.114 * d};
  // Contrast turns around 128: at 1.5 without brightness the offset is -64, and 128 times 1.5 less
  // 64 is 128 again.
  const double offset = (1 - c) * 128 + b * 255;
  ClipColorMatrix m{};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      m[5 * row + col] = gains[row] * (lumaParts[col] + (row == col ? s : 0));
    }
    m[5 * row + 4] = gains[row] * offset;
  }
  m[18] = 1;
  return m;
}

}  // namespace tandrel
