/*
 * Replaces memory-heavy reversals in a composition with pre-rendered reversed files. A first pass
 * over the timeline picks the segments, points each at its copy's path and queues the copies not
 * yet on disk; a second pass encodes the queue one by one. The new composition is returned only
 * after the whole queue succeeds, since a failed or cancelled run throws out of the loop.
 */
#include "render/reverse_cache_step.h"

#include <cmath>
#include <system_error>

#include "core/cache_key.h"
#include "core/db/row_records.h"
#include "core/ffmpeg_output.h"
#include "core/ffmpeg_service.h"
#include "core/file_names.h"
#include "core/part_file.h"
#include "l10n/current_texts.h"
#include "render/reverse_cache.h"
#include "timeline/reel.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_layout.h"

namespace tandrel {

namespace {

int sourceFps(const MediaAsset& asset) {
  return asset.fps && *asset.fps >= 1 ? static_cast<int>(std::lround(*asset.fps)) : 30;
}

// source points into the caller's asset map, which must stay alive and unchanged until the copies
// are made.
struct CopyToMake {
  std::string segmentId;
  const MediaAsset* source = nullptr;
  int64_t startMs = 0;
  int64_t endMs = 0;
  std::filesystem::path path;
};

}  // namespace

std::filesystem::path reversedCopyPath(const std::filesystem::path& cacheDir,
                                       const MediaAsset& source, int64_t startMs, int64_t endMs,
                                       const std::vector<std::string>& encoderArgs) {
  std::error_code error;
  const auto size = std::filesystem::file_size(source.localPath, error);
  const auto changed = std::filesystem::last_write_time(source.localPath, error);
  // Whatever changes the copy's content must be part of this key, or a later render would pick up
  // a stale file. Newlines keep neighbouring fields apart.
  std::string key = source.localPath + "\n" + std::to_string(error ? 0 : size) + "\n" +
                    std::to_string(changed.time_since_epoch().count()) + "\n" +
                    std::to_string(startMs) + "-" + std::to_string(endMs) + "\n" +
                    (source.hasAudio ? "a" : "-");
  for (const auto& arg : encoderArgs) key += "\n" + arg;
  return cacheDir / ("reversed_" + sha256Hex(key).substr(0, 24) + ".mp4");
}

ReelComposition withReversedCopies(const Reel& reel, const ReelComposition& composition,
                                   const std::map<std::string, MediaAsset>& assets,
                                   const ReverseCacheSetup& setup,
                                   const std::function<void(double, const std::string&)>& report) {
  std::vector<CopyToMake> copies;
  ReelComposition result = composition;
  for (const PlacedSegment& placed : TimelineLayout::compute(reel, composition).placements) {
    // A segment that already has a reversed source keeps it.
    if (!placed.settings.reversed || placed.reversedSourcePath()) continue;
    const auto asset = assets.find(placed.segment.assetId);
    if (asset == assets.end()) continue;
    const int64_t lengthMs = placed.sourceSpanMs();
    // This test uses the output size but the source's rate. At 1080×1920, 30 fps and a
    // 536870912-byte limit, 5 s needs 466560000 bytes and stays in the graph, while 6 s needs
    // 559872000 and gets a copy.
    if (reverseFrameBytes(setup.outputWidth, setup.outputHeight, sourceFps(asset->second),
                          lengthMs) <= setup.maxBytes) {
      continue;
    }
    CopyToMake copy{placed.segment.id, &asset->second, placed.segment.startMs, placed.segment.endMs,
                    reversedCopyPath(setup.cacheDir, asset->second, placed.segment.startMs,
                                     placed.segment.endMs, setup.encoderArgs)};
    // The path is set even when the file already exists; only the encoding below is skipped then.
    SegmentSettings settings = placed.settings;
    settings.reversedPath = copy.path.string();
    result = result.withSegmentSettings(placed.segment.id, settings);
    std::error_code error;
    if (!std::filesystem::is_regular_file(copy.path, error)) copies.push_back(std::move(copy));
  }
  int64_t totalMs = 0;
  for (const auto& copy : copies) totalMs += copy.endMs - copy.startMs;
  int64_t doneMs = 0;
  for (const auto& copy : copies) {
    const MediaAsset& source = *copy.source;
    const std::string status = currentTexts().reverseNamed(source.title);
    const int64_t spanMs = copy.endMs - copy.startMs;
    // Weights each copy by its span: with copies of 4000 and 6000 ms, the second at half reports
    // (4000 + 3000) / 10000 = 0.7. doneMs is captured by reference and grows only once a copy is
    // finished.
    const auto progress = [&](double fraction) {
      if (report && totalMs > 0) {
        report((static_cast<double>(doneMs) + fraction * static_cast<double>(spanMs)) /
                   static_cast<double>(totalMs),
               status);
      }
    };
    progress(0);
    // The encoder is FFmpeg's too: a file that merely has the ".part" name
    // would be truncated by it.
    const std::filesystem::path part = uniqueFilePath(ffmpegPartPath(copy.path).string(), {});
    writeThroughPartFile(copy.path, part, [&](const std::filesystem::path& target) {
      // The fallback 1920×1080 affects only how long the chunks are, not the size of the picture.
      // The chunks are measured at source size because these frames are reversed before any
      // scaling.
      const auto arguments =
          reversedFileArgs(source.localPath, copy.startMs, copy.endMs, source.hasAudio,
                           static_cast<int>(source.width.value_or(1920)),
                           static_cast<int>(source.height.value_or(1080)), sourceFps(source),
                           setup.encoderArgs, target.string(), setup.maxBytes);
      setup.ffmpeg->run(arguments, setup.cancel, spanMs, progress,
                        {.priority = setup.priority,
                         .pauseSignal = setup.pause,
                         .logTag = setup.logTag + " reversed copy " + copy.segmentId});
      // Checked inside the callback, while the output still has its part name.
      requireFfmpegOutput(target);
    });
    doneMs += spanMs;
  }
  return result;
}

}  // namespace tandrel
