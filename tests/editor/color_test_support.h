#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "controls/ui/compact_slider.h"
#include "core/ffmpeg_service.h"
#include "editor/color/playhead_frame.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"
#include "tool_test_support.h"

namespace tandrel::testing {

// A one-second 160x90 testsrc2 clip (its picture changes over time).
inline std::filesystem::path makeLandscapeClip(const TempDir& dir) {
  const auto file = dir / "landscape.mp4";
  makeMedia({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25:duration=1", "-c:v", "libx264",
             "-pix_fmt", "yuv420p"},
            file);
  return file;
}

// Assets by id, looked up as the editor does.
inline AssetLookup assetLookup(std::map<std::string, MediaAsset> assets) {
  return [assets = std::move(assets)](const std::string& id) -> std::optional<MediaAsset> {
    const auto found = assets.find(id);
    if (found == assets.end()) return std::nullopt;
    return found->second;
  };
}

inline MediaAsset assetAt(std::string id, const std::filesystem::path& file,
                          std::optional<int64_t> width = 160, std::optional<int64_t> height = 90) {
  MediaAsset asset;
  asset.id = std::move(id);
  asset.localPath = file.string();
  asset.width = width;
  asset.height = height;
  return asset;
}

// The real ffmpeg behind a script that appends each run's arguments as one
// line to `log`, then runs `before` (a shell snippet that may exit).
inline std::shared_ptr<const FfmpegService> countingFfmpeg(const TempDir& dir,
                                                           const std::filesystem::path& log,
                                                           const std::string& before = "") {
  const auto program =
      script(dir, "ffmpeg-counting",
             "echo \"$*\" >> '" + log.string() + "'\n" + before + "\nexec /usr/bin/ffmpeg \"$@\"");
  return std::make_shared<FfmpegService>(locatorWith({{Tool::ffmpeg, program}}));
}

// Moves the slider as a user's drag does: its "change-value" signal.
inline void moveCompactSlider(CompactSlider& slider, double value) {
  gboolean handled = FALSE;
  g_signal_emit_by_name(slider.gobj(), "change-value", GTK_SCROLL_JUMP, value, &handled);
}

inline int lineCount(const std::filesystem::path& file) {
  if (!std::filesystem::exists(file)) return 0;
  int lines = 0;
  for (char c : readFile(file)) lines += c == '\n' ? 1 : 0;
  return lines;
}

}  // namespace tandrel::testing
