/*
 * Makes small media files with ffmpeg and measures media files for tests. Generated clips go
 * through makeMedia, which encodes into a shared cache and hands out copies, while outputs made by
 * calling runTestFfmpeg directly are encoded on each call. The measuring side reads packet times
 * through ffprobe, or decodes sound to raw floats whose tone can then be estimated from zero
 * crossings. A failing ffmpeg or ffprobe run surfaces as an exception carrying the reported
 * message.
 */
#include "support/media_fixtures.h"

#include <glib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tandrel::testing {

void runTestFfmpeg(const std::vector<std::string>& arguments) {
  std::vector<std::string> args{"ffmpeg", "-v", "error", "-y"};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers borrow from args, so args must not change from here until the process has run.
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  int status = 0;
  GError* error = nullptr;
  // Two failures are caught: the program could not be started, or it ran and ended with a non-zero
  // status. Either one fills error.
  if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                    nullptr, &status, &error) ||
      !g_spawn_check_wait_status(status, &error)) {
    const std::string message = error ? error->message : "ffmpeg failed";
    g_clear_error(&error);
    throw std::runtime_error("test media not made: " + message);
  }
}

void makeMedia(const std::vector<std::string>& arguments, const std::filesystem::path& file) {
  namespace fs = std::filesystem;
  // The program's identity joins the key: another ffmpeg makes new media.
  const fs::path program = "/usr/bin/ffmpeg";
  // With an error code, a program missing at this path puts fixed fallback values into the key in
  // place of throwing.
  std::error_code error;
  std::string key = file.extension().string() + "\n" +
                    std::to_string(fs::file_size(program, error)) + " " +
                    std::to_string(fs::last_write_time(program, error).time_since_epoch().count());
  // The line breaks keep the argument lists "ab" and "a", "b" from giving the same key.
  for (const auto& argument : arguments) key += "\n" + argument;
  char name[32];
  // The hash is padded to 16 hex digits on a 64-bit build, which with the closing zero takes 17 of
  // the 32 bytes.
  std::snprintf(name, sizeof name, "%016zx", std::hash<std::string>{}(key));
  const fs::path cache = fs::path(TANDREL_TEST_MEDIA_CACHE) / (name + file.extension().string());
  if (!fs::exists(cache)) {
    fs::create_directories(cache.parent_path());
    // Programs running at once may make the same file: each writes its own
    // and the rename puts a whole one in place.
    const fs::path part =
        cache.parent_path() / (std::string(name) + "." + std::to_string(::getpid()) + ".part" +
                               file.extension().string());
    // The part's name ends in the real extension because ffmpeg picks the container format from
    // it.
    std::vector<std::string> args = arguments;
    args.push_back(part.string());
    runTestFfmpeg(args);
    // A failed encode throws before this point, so a broken file does not get the cache name. The
    // part lies in the same folder, which keeps the rename within one file system.
    fs::rename(part, cache);
  }
  fs::copy_file(cache, file, fs::copy_options::overwrite_existing);
}

std::filesystem::path makeTestClip(const std::filesystem::path& folder) {
  const auto file = folder / "clip.mp4";
  makeMedia({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25:duration=0.6", "-f", "lavfi", "-i",
             "sine=frequency=440:duration=0.6", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a",
             "aac", "-shortest"},
            file);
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
  // Run directly and not through makeMedia, whose key covers the arguments but not the content of
  // an input file.
  runTestFfmpeg({"-i", clip.string(), "-c", "copy", "-metadata:s:v:0", "rotate=90", file.string()});
  return file;
}

std::vector<std::pair<int64_t, int64_t>> probePacketTimes(const std::filesystem::path& file) {
  const std::string path = file.string();
  const char* argv[] = {
      "ffprobe", "-v",      "error",      "-show_entries", "packet=pts_time,duration_time",
      "-of",     "csv=p=0", path.c_str(), nullptr};
  gchar* out = nullptr;
  gchar* err = nullptr;
  int status = 0;
  GError* error = nullptr;
  const bool ok = g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH,
                               nullptr, nullptr, &out, &err, &status, &error) &&
                  g_spawn_check_wait_status(status, &error);
  // The output is copied into strings first, so the GLib buffers can be freed once, before the
  // throw below. They may be null when the spawn failed.
  const std::string csv = out ? out : "";
  const std::string message = error ? error->message + std::string(": ") + (err ? err : "") : "";
  g_free(out);
  g_free(err);
  g_clear_error(&error);
  if (!ok) throw std::runtime_error("ffprobe failed: " + message);
  std::vector<std::pair<int64_t, int64_t>> times;
  std::istringstream lines(csv);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    const double pts = std::strtod(line.c_str(), nullptr);
    const double duration = std::strtod(line.c_str() + line.find(',') + 1, nullptr);
    // The end is rounded from the exact sum, not from two rounded parts: a start of 0.0234 and a
    // duration of 0.0233 give (23, 47), where adding the rounded values would give 46.
    times.emplace_back(std::llround(pts * 1000), std::llround((pts + duration) * 1000));
  }
  return times;
}

std::vector<float> decodeMonoSamples(const std::filesystem::path& file, int rate,
                                     double fromSeconds, double toSeconds) {
  const auto raw = std::filesystem::path(file.string() + ".f32");
  std::vector<std::string> args{"-i", file.string()};
  // An empty or reversed range, such as the default 0 to 0, decodes the whole file.
  if (toSeconds > fromSeconds) {
    args.insert(args.end(),
                {"-af", "atrim=" + std::to_string(fromSeconds) + ":" + std::to_string(toSeconds)});
  }
  // f32le is bare samples with no header, so the bytes can be copied straight into floats on a
  // little-endian machine.
  args.insert(args.end(),
              {"-vn", "-f", "f32le", "-ac", "1", "-ar", std::to_string(rate), raw.string()});
  runTestFfmpeg(args);
  std::ifstream in(raw, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(raw);
  // The division drops an incomplete last sample: 10 bytes give 2 samples.
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

double zeroCrossingFrequency(const std::vector<float>& samples, int rate) {
  std::optional<std::size_t> first;
  std::size_t last = 0;
  int periods = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    // A sample of exactly 0 counts as already risen, so a crossing that touches zero is counted
    // once.
    if (samples[i - 1] < 0 && samples[i] >= 0) {
      if (first) {
        ++periods;
        last = i;
      } else {
        first = i;
      }
    }
  }
  if (!first || periods == 0) return 0;
  // Whole periods are divided by the time they span: crossings at samples 100, 200 and 300 at
  // 48000 Hz give 2 * 48000 / 200 = 480 Hz.
  return periods * double(rate) / double(last - *first);
}

}  // namespace tandrel::testing
