#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/process_runner.h"
#include "core/video_encoder.h"

namespace tandrel {

class AnalysisJobIndex;
class FfmpegService;
class JobProgress;
class ProjectRepository;
class TranscriptRepository;
struct MediaAsset;

// What the analysis of a source needs; shared, immutable, by the jobs of one
// import service.
struct MediaAnalysisContext {
  std::shared_ptr<const ProjectRepository> projects;
  std::shared_ptr<const TranscriptRepository> transcripts;
  std::shared_ptr<const FfmpegService> ffmpeg;
  // The encoders a proxy may use, best first; empty while FFmpeg's probe
  // has not answered.
  std::vector<VideoEncoder> encoders;
  // Waits for FFmpeg's probe and answers the same list. Blocks (worker).
  std::function<std::vector<VideoEncoder>()> encoderLoader;
  bool autoProxy = true;
  // Starts the automatic transcription of an imported source; called on the
  // main thread, not waited for. May be empty.
  std::function<void(const MediaAsset&)> autoTranscribe;
  // Where each queued analysis is recorded under its source; may be null.
  std::shared_ptr<AnalysisJobIndex> jobIndex;
};

// The analysis job's body: probes the source and writes its facts, then the
// thumbnail, filmstrip, waveform, subtitle transcript and proxy, each column
// only after its step succeeded. A failed derived step is logged and
// skipped; a failed probe, a cancel or an error that is not an AppFailure
// ends the job. Blocks (job thread).
void analyzeMediaAsset(const MediaAnalysisContext& context, const MediaAsset& asset,
                       bool autoTranscribe, JobProgress& progress);

// When the thumbnail is taken: a tenth of the duration, rounded, at most
// 10 s.
int64_t thumbnailTimeMs(int64_t durationMs);

// FFmpeg's arguments for the filmstrip: 40 keyframes 72 pixels high side by
// side in one JPEG.
std::vector<std::string> filmstripArguments(const std::string& source, int64_t durationMs,
                                            const std::string& output);

// Writes the filmstrip of source to output through a part file, so a failed
// run leaves an earlier filmstrip as it was. Blocks; throws as
// ProcessRunner::run does.
void writeFilmstrip(const FfmpegService& ffmpeg, const std::string& source, int64_t durationMs,
                    const std::string& output, const ProcessRunOptions& options);

// FFmpeg's arguments (after the service's base arguments) for a proxy whose
// shorter side is 540 pixels, draft quality with the encoder, AAC 128k.
std::vector<std::string> proxyArguments(const std::string& source, VideoEncoder encoder,
                                        const std::string& output);

// The language in a subtitle file's name: the second-last of its dot-parts
// when it has three or more ("talk.en.vtt" gives "en"), else none.
std::optional<std::string> subtitleLanguageOf(const std::string& path);

}  // namespace tandrel
