/*
 * Declares how the container builds the transcript repository, the live transcripts, the whisper
 * parts and the transcription service. The factories name their dependencies through `ref`, which
 * forms a chain: the database leads to the repository, and the repository with the whisper parts
 * to the service. Watched dependencies cause a rebuild when they change; the job queue is the one
 * that is only read.
 */
#include "transcribe/transcription_providers.h"

#include "core/app_providers.h"
#include "core/container.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "core/transcript_repository.h"
#include "transcribe/transcript_store.h"
#include "transcribe/transcription_service.h"
#include "transcribe/whisper_model_store.h"
#include "transcribe/whisper_service.h"

namespace tandrel {

const Provider<std::shared_ptr<const TranscriptRepository>> transcriptRepositoryProvider{
    "transcriptRepositoryProvider", [](ProviderRef& ref) {
      // Handed out as a pointer to const, so users reach the const methods only.
      return std::shared_ptr<const TranscriptRepository>(
          std::make_shared<TranscriptRepository>(ref.watch(databaseProvider)));
    }};

const ProviderFamily<std::string, Provider<std::shared_ptr<QueryStream<std::optional<Transcript>>>>>
    transcriptProvider{"transcriptProvider", [](ProviderRef& ref, const std::string& assetId) {
                         // The stream is opened on the watched repository, so a new repository
                         // also means a new stream for the asset.
                         return watchTranscript(*ref.watch(transcriptRepositoryProvider), assetId);
                       }};

const Provider<std::shared_ptr<const WhisperModelStore>> whisperModelStoreProvider{
    "whisperModelStoreProvider", [](ProviderRef& ref) {
      // The folders depend on both the tool locator and the app's paths, and both are watched, so
      // a store does not go on with outdated folders.
      return std::shared_ptr<const WhisperModelStore>(std::make_shared<WhisperModelStore>(
          ref.watch(webClientProvider),
          WhisperModelFolders::of(ref.watch(toolLocatorProvider),
                                  ref.watch(appPathsProvider).modelsDir()),
          defaultModelRepositoryUrl()));
    }};

const Provider<std::shared_ptr<const WhisperService>> whisperServiceProvider{
    "whisperServiceProvider", [](ProviderRef& ref) {
      return std::shared_ptr<const WhisperService>(
          std::make_shared<WhisperService>(ref.watch(toolLocatorProvider)));
    }};

const Provider<std::shared_ptr<const TranscriptionService>> transcriptionServiceProvider{
    "transcriptionServiceProvider", [](ProviderRef& ref) {
      // The selector narrows the watch to one value: changes to other settings leave the service
      // alone. A rebuild is needed for this one because the service takes the priority at
      // construction and keeps it.
      auto priority = ref.watch(
          settingsProvider, [](const AppSettings& settings) { return settings.renderPriority; });
      // Jobs queued earlier are not touched by a rebuild, as each holds its own copy of the
      // service's parts and priority. The queue is passed with `read`, so it does not trigger a
      // rebuild itself.
      return std::shared_ptr<const TranscriptionService>(std::make_shared<TranscriptionService>(
          ref.watch(projectRepositoryProvider), ref.watch(transcriptRepositoryProvider),
          ref.watch(ffmpegServiceProvider), ref.watch(whisperServiceProvider),
          ref.watch(whisperModelStoreProvider), ref.read(jobQueueProvider), priority));
    }};

}  // namespace tandrel
