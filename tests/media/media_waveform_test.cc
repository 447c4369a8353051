#include <gtest/gtest.h>

#include <filesystem>

#include "core/ffmpeg_service.h"
#include "media/media_providers.h"
#include "media/waveform_cache_key.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

FfmpegService ffmpegWith(const std::map<Tool, std::string>& overrides) {
  ToolLocator locator;
  locator.environment = {{"PATH", "/usr/bin:/bin"}};
  locator.executablePath = "/nonexistent/tandrel";
  locator.overrides = overrides;
  return FfmpegService(locator);
}

TEST(MediaWaveform, SourceFileThenCacheThenExtraction) {
  testing::TempDir dir;
  const auto clip = testing::makeTestClip(dir.path()).string();
  const auto cache = (dir / "data" / "cache" / "waves").string();
  const auto ffmpeg = ffmpegWith({});
  const auto failing = dir / "failing-ffmpeg";
  testing::writeFile(failing, "#!/bin/sh\nexit 1\n");
  fs::permissions(failing, fs::perms::owner_all);
  const auto broken = ffmpegWith({{Tool::ffmpeg, failing.string()}});

  // Not cached yet: extracted into the cache folder, made with its parents.
  const auto extracted = loadMediaWaveform(ffmpeg, cache, {std::nullopt, clip});
  ASSERT_TRUE(extracted);
  EXPECT_FALSE(extracted->peaks.empty());
  const auto cached = fs::path(cache) / (waveformCacheKey(clip) + ".wave");
  EXPECT_TRUE(fs::exists(cached));
  // Cached: read without FFmpeg, also when the given waveform file is missing.
  EXPECT_EQ(loadMediaWaveform(broken, cache, {std::nullopt, clip}), extracted);
  EXPECT_EQ(loadMediaWaveform(broken, cache, {(dir / "gone.wave").string(), clip}), extracted);
  // A source's own waveform file wins, even over a missing media file.
  const auto own = dir / "own.wave";
  testing::writeFile(own, std::string("\x32\0\0\0\x07", 5));
  EXPECT_EQ(loadMediaWaveform(broken, cache, {own.string(), "/missing.mp4"}),
            (WaveformData{50, {7}}));
  // Missing media and failed extractions give none.
  EXPECT_EQ(loadMediaWaveform(ffmpeg, cache, {std::nullopt, "/missing.mp4"}), std::nullopt);
  fs::remove(cached);
  EXPECT_EQ(loadMediaWaveform(broken, cache, {std::nullopt, clip}), std::nullopt);
}

}  // namespace
}  // namespace tandrel
