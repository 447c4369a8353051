#pragma once

#include <string>

#include "fx/face_track.h"

namespace tandrel {

struct BeautySettings;

// The status row of a segment's beauty section.
enum class BeautyStatus {
  none,
  // The reel's face analysis is queued or running.
  analysing,
  // Beautify is on, the reel's ellipses have loaded and the segment has none.
  notAnalysed,
  // Beautify is on and the segment's analysis found no face.
  noFaces,
};

// The first status that applies; `loaded` is none while the reel's
// ellipses load.
BeautyStatus beautyStatusOf(const BeautySettings& levels, bool analysisShown,
                            const FaceTracks* loaded, const std::string& segmentId);

}  // namespace tandrel
