#pragma once

#include <filesystem>

namespace tandrel::testing {

// Makes a 0.6-second 160x90 H.264 clip at 25 fps with an AAC tone in the
// folder with ffmpeg (testsrc2 and sine) and returns its file.
std::filesystem::path makeTestClip(const std::filesystem::path& folder);

}  // namespace tandrel::testing
