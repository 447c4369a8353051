/*
 * Turns a handful of frames from the reel and one reference photo into a colour match. matchSpots
 * reads the timeline and leaves plain values, so runReferenceGrade can work from the job without
 * touching the controller. The worker grabs the photo and the spots together, gives up if either
 * side yields nothing usable, and then copies the photo and reads the LUT. derivePhotoMatch gets
 * all of it in one input.
 */
#include "editor/color/reference_grade.h"

#include <cmath>
#include <filesystem>

#include "color/color_stats.h"
#include "color/lut_files.h"
#include "core/app_failure.h"
#include "core/ascii_text.h"
#include "core/ffmpeg_service.h"
#include "core/file_names.h"
#include "core/part_file.h"
#include "editor/color/frame_grabs.h"
#include "l10n/current_texts.h"
#include "timeline/placed_segment.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

constexpr int kMatchSpots = 6;
constexpr int kSpotWidth = 160;
constexpr int kPhotoWidth = 240;

// fs::path keeps the dot in the extension, so it is cut off here: "a/Photo.JPG" gives "jpg". A
// name without an extension gives an empty string, which isSupportedPhotoPath turns down.
std::string lowerExtension(const std::string& path) {
  const std::string extension = fs::path(path).extension().string();
  return extension.empty() ? "" : asciiLowerCase(extension.substr(1));
}

}  // namespace

bool isSupportedPhotoPath(const std::string& path) {
  const std::string extension = lowerExtension(path);
  return extension == "jpg" || extension == "jpeg" || extension == "png" || extension == "webp";
}

std::vector<MatchSpot> matchSpots(const TimelineController& controller, const AssetLookup& assets) {
  std::vector<MatchSpot> spots;
  const TimelineLayout& layout = controller.layout();
  if (layout.placements.empty()) return spots;
  const int64_t mainEnd = layout.mainEnd();
  // The times are the middles of six equal parts, which keeps them off both ends of the sequence:
  // with mainEnd at 12000 they are 1000, 3000, 5000, 7000, 9000 and 11000.
  for (int i = 0; i < kMatchSpots; ++i) {
    const auto time =
        static_cast<int64_t>(std::round(static_cast<double>(mainEnd) * (i + 0.5) / kMatchSpots));
    const PlacedSegment* placement = placementUnder(layout, time);
    const auto asset = assets ? assets(placement->segment.assetId) : std::nullopt;
    // The error_code overload keeps exists from throwing, so a path that cannot be checked is
    // skipped like a missing file.
    std::error_code error;
    if (!asset || asset->localPath.empty() || !fs::exists(asset->localPath, error)) continue;
    spots.push_back({asset->localPath, placement->timelineToSource(time),
                     clipMatrixOf(placement->settings), placement->settings.shadows,
                     placement->settings.highlights});
  }
  return spots;
}

std::optional<std::string> copyReferencePhoto(const std::string& projectFolder,
                                              const std::string& photoPath, int64_t nowMs) {
  try {
    const fs::path folder = fs::path(projectFolder) / "cache" / "grade";
    fs::create_directories(folder);
    const std::string target = uniqueFilePath(
        (folder / ("ref_" + std::to_string(nowMs) + "." + lowerExtension(photoPath))).string(), {});
    writeThroughPartFile(
        target, downloadPartPath(target),
        [&](const fs::path& part) {
          // Overwriting lets the copy replace a part file already lying at that path. A failed
          // copy throws and ends in the catch below as none.
          fs::copy_file(photoPath, part, fs::copy_options::overwrite_existing);
        },
        ExistingTarget::keep);
    return target;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

PhotoMatch runReferenceGrade(const FfmpegService& ffmpeg, const ReferenceGradeJob& job) {
  // The photo takes slot 0, so the outcome of spot i sits at i + 1. Anything added ahead of the
  // spots would shift that pairing.
  std::vector<FrameRequest> requests{{job.photoPath, std::nullopt, kPhotoWidth}};
  for (const MatchSpot& spot : job.spots)
    requests.push_back({spot.path, spot.sourceMs, kSpotWidth});
  auto outcomes = grabFramesSideBySide(ffmpeg, requests);
  // Fewer than three bytes cannot hold one RGB pixel. The match cannot go on without the photo,
  // while a spot in the same state is merely left out.
  if (!outcomes[0].frame || outcomes[0].frame->bytes.size() < 3) {
    throw ValidationFailure(currentTexts().photoUnreadable());
  }
  PhotoMatchInput input;
  for (std::size_t i = 0; i < job.spots.size(); ++i) {
    auto& frame = outcomes[i + 1].frame;
    if (!frame || frame->bytes.size() < 3) continue;
    const MatchSpot& spot = job.spots[i];
    input.samples.push_back({std::move(frame->bytes), spot.matrix, spot.shadows, spot.highlights});
  }
  // This also covers a job that came with no spots at all. Both checks run before the copy, so a
  // match that stops here leaves no new file in the project.
  if (input.samples.empty()) throw ValidationFailure(currentTexts().colorMatchNoFrames());

  input.photoPath = job.photoPath;
  // The copy is a convenience: without the project or the copy the photo's
  // own path is stored.
  std::optional<std::string> folder;
  try {
    if (job.projectFolder) folder = job.projectFolder();
  } catch (const std::exception&) {
    folder.reset();
  }
  if (folder) {
    if (auto copy = copyReferencePhoto(*folder, job.photoPath, job.nowMs)) input.photoPath = *copy;
  }
  input.cubeText = readCubeText(job.lutPath);
  input.photo = std::move(outcomes[0].frame->bytes);
  return derivePhotoMatch(input);
}

}  // namespace tandrel
