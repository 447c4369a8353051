#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "preview/preview_scene.h"

namespace tandrel::testing {

// The bytes of a file.
std::vector<std::uint8_t> readRawFile(const std::filesystem::path& file);
// The first frame of an FFmpeg lavfi source of width × height, written as
// raw RGBA to `file`, and its pixels.
std::shared_ptr<const ScenePixels> lavfiFrame(const std::filesystem::path& file,
                                              const std::string& source, int width, int height);
// One size × size testsrc2 frame made by FFmpeg, written as raw RGBA to
// `file`, and its pixels.
std::shared_ptr<const ScenePixels> testsrcFrame(const std::filesystem::path& file, int size);
// That frame through an FFmpeg filter (one filter thread: colorlevels of
// FFmpeg 5.1 leaves all but the first slice of packed RGBA empty), as raw
// RGBA bytes; `out` receives them.
std::vector<std::uint8_t> ffmpegFiltered(const std::filesystem::path& source, int size,
                                         const std::string& filter,
                                         const std::filesystem::path& out);

}  // namespace tandrel::testing
