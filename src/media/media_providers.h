#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "audio/waveform_data.h"
#include "core/provider.h"

// The media import service and the waveforms of media files in the
// container.

namespace tandrel {

class FfmpegService;
class MediaImportService;
class AnalysisJobIndex;

// Re-created when a repository, FFmpeg, the link downloader, the encoder
// list or the "auto_proxy" setting changes; reads the job queue once.
extern const Provider<std::shared_ptr<MediaImportService>> mediaImportServiceProvider;
// Which job last analysed each source (for the sources' failed state).
extern const Provider<std::shared_ptr<AnalysisJobIndex>> analysisJobIndexProvider;

// (waveform path of a source or none, media path) -> the envelope, or none
// when the media file is missing or has no readable sound. A given waveform
// file is read; otherwise the envelope comes from the data folder's
// "cache/waves", extracted there on first use.
using MediaWaveformKey = std::pair<std::optional<std::string>, std::string>;
extern const ProviderFamily<MediaWaveformKey, FutureProvider<std::optional<WaveformData>>>
    mediaWaveformProvider;

// The provider's work for one entry. Blocks (worker); never throws.
std::optional<WaveformData> loadMediaWaveform(const FfmpegService& ffmpeg,
                                              const std::string& wavesCacheDir,
                                              const MediaWaveformKey& key);

}  // namespace tandrel
