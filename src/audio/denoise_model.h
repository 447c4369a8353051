#pragma once

#include <filesystem>
#include <string>

namespace tandrel {

class FfmpegService;

// Installs a chosen RNNoise model as the voice clean-up's model file
// (`denoiseModelFile`), creating its folders. The file is copied beside the
// target under a part name and tried with FFmpeg's arnndn filter on a tenth
// of a second of tone; only a model FFmpeg accepts replaces the installed
// one. Throws ValidationFailure (the not-a-model text, FFmpeg's message as
// details) for a file FFmpeg refuses, BinaryNotFoundFailure without FFmpeg,
// and the file system's error when the folder or the copy cannot be made;
// on every failure the part file is gone and an installed model is
// untouched. Blocks the calling worker thread.
void installDenoiseModel(const FfmpegService& ffmpeg, const std::string& source,
                         const std::filesystem::path& target);

}  // namespace tandrel
