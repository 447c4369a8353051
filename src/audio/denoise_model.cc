#include "audio/denoise_model.h"

#include <system_error>
#include <vector>

#include "audio/filter_path.h"
#include "core/app_failure.h"
#include "core/ffmpeg_service.h"
#include "core/part_file.h"
#include "core/process_runner.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// FFmpeg opens the model when the filter graph is configured, so a run over a
// short generated tone tells whether every render with the model would start.
void checkModel(const FfmpegService& ffmpeg, const fs::path& model) {
  const std::string program = ffmpeg.locator().require(Tool::ffmpeg);
  ProcessRunOptions options;
  options.captureStdout = false;
  options.throwOnError = false;
  const ProcessOutput out = ffmpeg.runner().run(
      program,
      {"-hide_banner", "-nostats", "-v", "error", "-f", "lavfi", "-i", "sine=d=0.1:r=48000", "-af",
       "arnndn=m=" + quoteFilterPath(model.string()), "-f", "null", "-"},
      options);
  if (out.exitCode != 0) {
    throw ValidationFailure(currentTexts().denoiseModelInvalid(),
                            out.stderr.empty() ? std::nullopt : std::optional(out.stderr));
  }
}

}  // namespace

void installDenoiseModel(const FfmpegService& ffmpeg, const std::string& source,
                         const fs::path& target) {
  fs::create_directories(target.parent_path());
  writeThroughPartFile(target, downloadPartPath(target), [&](const fs::path& part) {
    fs::copy_file(source, part, fs::copy_options::overwrite_existing);
    checkModel(ffmpeg, part);
  });
}

}  // namespace tandrel
