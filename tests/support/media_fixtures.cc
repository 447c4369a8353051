#include "support/media_fixtures.h"

#include <glib.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace tandrel::testing {

std::filesystem::path makeTestClip(const std::filesystem::path& folder) {
  const auto file = folder / "clip.mp4";
  const std::vector<std::string> args{
      "ffmpeg", "-v",      "error",     "-y",
      "-f",     "lavfi",   "-i",        "testsrc2=size=160x90:rate=25:duration=0.6",
      "-f",     "lavfi",   "-i",        "sine=frequency=440:duration=0.6",
      "-c:v",   "libx264", "-pix_fmt",  "yuv420p",
      "-c:a",   "aac",     "-shortest", file.string()};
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
    throw std::runtime_error("test clip not made: " + message);
  }
  return file;
}

}  // namespace tandrel::testing
