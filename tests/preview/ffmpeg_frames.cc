/*
 * Makes reference pixels for tests by running FFmpeg and reading back the raw RGBA file it wrote.
 * testsrcFrame builds a source text and hands it to lavfiFrame; ffmpegFiltered takes such a file
 * as its input, so the frame must already be on disk and the size given must match it.
 */
#include "ffmpeg_frames.h"

#include <fstream>
#include <iterator>

#include "support/media_fixtures.h"

namespace tandrel::testing {

std::vector<std::uint8_t> readRawFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A file that can't be opened gives an empty vector, not an error.
  return {std::istreambuf_iterator<char>(in), {}};
}

std::shared_ptr<const ScenePixels> lavfiFrame(const std::filesystem::path& file,
                                              const std::string& source, int width, int height) {
  runTestFfmpeg({"-f", "lavfi", "-i", source, "-frames:v", "1", "-s",
                 std::to_string(width) + "x" + std::to_string(height), "-pix_fmt", "rgba", "-f",
                 "rawvideo", file.string()});
  return std::make_shared<const ScenePixels>(ScenePixels{width, height, readRawFile(file)});
}

std::shared_ptr<const ScenePixels> testsrcFrame(const std::filesystem::path& file, int size) {
  return lavfiFrame(file, "testsrc2=s=" + std::to_string(size) + "x" + std::to_string(size), size,
                    size);
}

std::vector<std::uint8_t> ffmpegFiltered(const std::filesystem::path& source, int size,
                                         const std::string& filter,
                                         const std::filesystem::path& out) {
  const std::string dimensions = std::to_string(size) + "x" + std::to_string(size);
  // Raw video has no header, so the format and size go before -i to describe the input: 8x8 pixels
  // are 256 bytes.
  runTestFfmpeg({"-f", "rawvideo", "-pix_fmt", "rgba", "-s", dimensions, "-i", source.string(),
                 "-filter_threads", "1", "-vf", filter, "-pix_fmt", "rgba", "-f", "rawvideo",
                 out.string()});
  return readRawFile(out);
}

}  // namespace tandrel::testing
