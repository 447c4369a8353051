#include "support/media_fixtures.h"

#include <glib.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace tandrel::testing {

void runTestFfmpeg(const std::vector<std::string>& arguments) {
  std::vector<std::string> args{"ffmpeg", "-v", "error", "-y"};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  int status = 0;
  GError* error = nullptr;
  if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                    nullptr, &status, &error) ||
      !g_spawn_check_wait_status(status, &error)) {
    const std::string message = error ? error->message : "ffmpeg failed";
    g_clear_error(&error);
    throw std::runtime_error("test media not made: " + message);
  }
}

std::filesystem::path makeTestClip(const std::filesystem::path& folder) {
  const auto file = folder / "clip.mp4";
  runTestFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25:duration=0.6", "-f", "lavfi",
                 "-i", "sine=frequency=440:duration=0.6", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                 "-c:a", "aac", "-shortest", file.string()});
  return file;
}

std::filesystem::path makeCoverArtMp3(const std::filesystem::path& folder) {
  const auto file = folder / "cover.mp3";
  runTestFfmpeg({"-f",
                 "lavfi",
                 "-i",
                 "sine=duration=0.5",
                 "-f",
                 "lavfi",
                 "-i",
                 "color=red:size=64x64:duration=0.04",
                 "-map",
                 "0:a",
                 "-map",
                 "1:v",
                 "-c:a",
                 "libmp3lame",
                 "-c:v",
                 "mjpeg",
                 "-frames:v",
                 "1",
                 "-disposition:v:0",
                 "attached_pic",
                 "-id3v2_version",
                 "3",
                 file.string()});
  return file;
}

std::filesystem::path makeRotatedCopy(const std::filesystem::path& clip) {
  auto file = clip;
  file.replace_filename("rotated" + clip.extension().string());
  runTestFfmpeg({"-i", clip.string(), "-c", "copy", "-metadata:s:v:0", "rotate=90", file.string()});
  return file;
}

}  // namespace tandrel::testing
