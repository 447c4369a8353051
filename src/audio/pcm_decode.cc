/*
 * Decodes a file's sound by letting FFmpeg write raw 32-bit floats into a scratch folder and then
 * loading that file whole into memory. The asynchronous form runs the same function on a
 * background worker.
 */
#include "audio/pcm_decode.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "core/ffmpeg_input.h"
#include "core/ffmpeg_service.h"
#include "core/scratch_folder.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

PcmSamples readFloatFile(const fs::path& file) {
  // Opened at the end, so tellg gives the size in bytes before the seek back to the start.
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) throw std::system_error(errno, std::generic_category(), "open " + file.string());
  const std::streamoff size = in.tellg();
  if (size < 0) throw std::runtime_error("Cannot read the size of " + file.string());
  // A size of 4002 leaves a remainder of 2 and is refused; an empty file passes and gives no
  // samples.
  if (size % 4 != 0)
    throw std::invalid_argument("Decoded sound of " + std::to_string(size) +
                                " bytes is not whole 32-bit samples");
  PcmSamples samples(static_cast<size_t>(size / 4));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(samples.data()), size))
    throw std::runtime_error("Cannot read " + file.string());
  static_assert(std::endian::native == std::endian::little,
                "f32le output is read in place on little-endian machines");
  return samples;
}

}  // namespace

PcmSamples decodeMonoPcm(const FfmpegService& ffmpeg, const std::string& path, int sampleRate) {
  // Comes before the folder is made, so a path refused here leaves nothing behind.
  const std::string input = inputFile(path, path);
  const ScratchFolder folder("tandrel_pcm");
  const fs::path output = folder.path() / "a.f32";
  const std::string program = ffmpeg.locator().require(Tool::ffmpeg);
  ProcessRunOptions options;
  options.captureStdout = false;
  // The first_pts=0 pads or trims the beginning, so that sample 0 lies at time zero even when the
  // sound track starts later.
  ffmpeg.runner().run(program,
                      {"-hide_banner", "-loglevel", "error", "-y", "-i", input, "-vn", "-af",
                       "aresample=async=1:first_pts=0", "-ac", "1", "-ar",
                       std::to_string(sampleRate), "-f", "f32le", output.string()},
                      options);
  return readFloatFile(output);
}

void decodeMonoPcmAsync(std::shared_ptr<const FfmpegService> ffmpeg, std::string path,
                        int sampleRate, std::function<void(Result<PcmSamples>)> done) {
  // The task owns the path and a share of the service, so both outlive the caller's own copies.
  runInBackground([ffmpeg = std::move(ffmpeg), path = std::move(path),
                   sampleRate] { return decodeMonoPcm(*ffmpeg, path, sampleRate); },
                  std::move(done));
}

}  // namespace tandrel
