#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "fx/face_track.h"
#include "timeline/reel.h"
#include "timeline/reel_composition.h"
#include "timeline/reframe_settings.h"

namespace tandrel {

// One media asset as the render reads it.
struct RenderAsset {
  std::string path;  // absolute path of an existing file
  bool hasAudio = true;
  bool hdr = false;
  // The probed transfer of an HDR asset: "smpte2084" (PQ) or "arib-std-b67"
  // (HLG); empty counts as PQ.
  std::string transfer{};
  int frameRate = 30;  // the source's, for the memory a reversal holds
  // The colour coding of an SDR source (setSourceColour): its matrix tag
  // ("bt709", "smpte170m", ...; empty when untagged, none when not probed:
  // then the picture's own tags are read, untagged as BT.601), full range,
  // RGB pixels, and its height (untagged pictures of 720 lines or more
  // count as BT.709, smaller ones as BT.601).
  std::optional<std::string> colorSpace{};
  bool fullRange = false;
  bool rgb = false;
  int height = 0;
};

// Everything one render attempt's command is built from.
struct ReelRenderRequest {
  Reel reel;
  ReelComposition composition;
  int width = 1080;  // even
  int height = 1920;
  int fps = 30;
  std::string outputPath;
  std::map<std::string, RenderAsset> assets;  // by asset id
  // Overlay video files with their probed colour coding (setSourceColour), by
  // path; a file missing here is read by the tags its frames carry.
  std::map<std::string, RenderAsset> overlayFiles;
  // Names relative to FFmpeg's working folder, written into the graph quoted.
  std::optional<std::string> captionsFile;
  std::optional<std::string> fontsDir;
  std::optional<std::string> denoiseModel;
  // Face-driven crop paths and split layouts by segment id (times relative
  // to the segment's source start).
  std::map<std::string, std::vector<CropKeyframe>> cropPaths;
  std::map<std::string, SplitScreenLayout> splitPlans;
  // Baked ".cube" files of the timeline grade ("tl_<pass>", "tl_q<pass>") and
  // of each segment's grade ("c<index>_<pass>", ...); a missing key fails the
  // build.
  std::map<std::string, std::string> lutFiles;
  // Tracked faces by segment id, for skin beautify; none: no beautify.
  std::map<std::string, FaceTrackSet> faceTracks;
  bool decodeWithVideotoolbox = false;
  // FFmpeg has "zscale" (tone mapping of HDR sources); without it HDR is only
  // relabelled.
  bool zscaleAvailable = true;
  // Whether an audio clip's or overlay video's file has a sound stream (from
  // the probe); unset: every file has one.
  std::function<bool(const std::string& path)> fileHasAudio;
  std::vector<std::string> videoEncoderArgs;
  std::vector<std::string> audioEncoderArgs = {"-c:a", "aac", "-b:a", "192k", "-ar", "48000"};
};

// The argument list of one render attempt (after FFmpeg's fixed prefix) and
// the reel's length in ms.
struct ReelRenderCommand {
  std::vector<std::string> arguments;
  int64_t totalMs = 0;
};

// The complete FFmpeg argument list of a reel: inputs, one filter graph for
// picture and sound, maps, encoder options and the output. Throws
// std::invalid_argument ("Reel has no segments", "Missing source for <id>",
// "Missing LUT file for <key>") before any process starts.
ReelRenderCommand buildReelRenderCommand(const ReelRenderRequest& request);

}  // namespace tandrel
