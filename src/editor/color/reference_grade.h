#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "color/photo_match.h"
#include "editor/color/playhead_frame.h"

namespace tandrel {

class FfmpegService;
class TimelineController;

// The extensions a reference photo may have, compared in lower case.
bool isSupportedPhotoPath(const std::string& path);

// One frame of the main sequence to sample, with the clip pre-grade it is
// shown with.
struct MatchSpot {
  std::string path;
  int64_t sourceMs = 0;
  std::optional<ClipColorMatrix> matrix;  // none when the clip's basics are neutral
  double shadows = 0;
  double highlights = 0;
};

// Up to six frames spread over the main sequence (at (i + 0.5) / 6 of its
// length); placements whose asset or file is missing are skipped. Main
// thread.
std::vector<MatchSpot> matchSpots(const TimelineController& controller, const AssetLookup& assets);

// Everything a reference grading needs off the main thread.
struct ReferenceGradeJob {
  std::string photoPath;
  std::vector<MatchSpot> spots;
  std::optional<std::string> lutPath;  // the reel's legacy LUT file
  // The open project's folder, none when the project is not found; may
  // block (runs on the worker).
  std::function<std::optional<std::string>()> projectFolder;
  int64_t nowMs = 0;
};

// Copies the photo into "<project>/cache/grade/ref_<nowMs>.<ext>" (a free
// name, through a part file) and answers the copy's path; none when any of
// it fails.
std::optional<std::string> copyReferencePhoto(const std::string& projectFolder,
                                              const std::string& photoPath, int64_t nowMs);

// The match of the reel's sampled frames to the photo: reads the photo at
// 240 pixels and the spots at 160 pixels side by side (a spot that cannot
// be read is skipped), copies the photo into the project and derives the
// match with the legacy LUT read here. Throws ValidationFailure with the
// photo-unreadable or no-frames text, or what derivePhotoMatch throws.
// Blocks (a worker's call).
PhotoMatch runReferenceGrade(const FfmpegService& ffmpeg, const ReferenceGradeJob& job);

}  // namespace tandrel
