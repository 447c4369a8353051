#pragma once

#include <memory>

#include "app/provider.h"

// The transcription services in the container.

namespace tandrel {

class TranscriptRepository;
class TranscriptionService;
class WhisperService;

extern const Provider<std::shared_ptr<const TranscriptRepository>> transcriptRepositoryProvider;
// Re-created when the tool locator changes.
extern const Provider<std::shared_ptr<const WhisperService>> whisperServiceProvider;
// Re-created when a repository, FFmpeg, whisper, the model store or the
// render priority changes; reads the job queue.
extern const Provider<std::shared_ptr<const TranscriptionService>> transcriptionServiceProvider;

}  // namespace tandrel
