#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/db/query_stream.h"
#include "core/provider.h"

// The transcription services in the container.

namespace tandrel {

class TranscriptRepository;
struct Transcript;
class TranscriptionService;
class WhisperService;
class WhisperModelStore;

extern const Provider<std::shared_ptr<const TranscriptRepository>> transcriptRepositoryProvider;
// The live transcript of one asset (by its id): screens listen to the
// stream (TranscriptRepository's watched row, decoded).
extern const ProviderFamily<std::string,
                            Provider<std::shared_ptr<QueryStream<std::optional<Transcript>>>>>
    transcriptProvider;
// Re-created when the tool locator changes.
// The model store over the client, the program's, the data folder's and the
// working folder's "models"; refreshed after each model download or delete
// so readers see the change.
extern const Provider<std::shared_ptr<const WhisperModelStore>> whisperModelStoreProvider;
extern const Provider<std::shared_ptr<const WhisperService>> whisperServiceProvider;
// Re-created when a repository, FFmpeg, whisper, the model store or the
// render priority changes; reads the job queue.
extern const Provider<std::shared_ptr<const TranscriptionService>> transcriptionServiceProvider;

}  // namespace tandrel
