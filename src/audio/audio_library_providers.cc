/*
 * Wires the audio library together: the repository sits over the database, the service over that
 * repository, FFmpeg and the audio folder, and the live row streams come from the repository. The
 * service and the streams both reach the repository through its provider instead of building their
 * own.
 */
#include "audio/audio_library_providers.h"

#include "audio/audio_library_service.h"
#include "core/app_paths.h"
#include "core/app_providers.h"
#include "core/audio_library_repository.h"
#include "core/container.h"
#include "core/setup_providers.h"

namespace tandrel {

const Provider<std::shared_ptr<const AudioLibraryRepository>> audioLibraryRepositoryProvider{
    "audioLibraryRepositoryProvider", [](ProviderRef& ref) {
      return std::make_shared<const AudioLibraryRepository>(ref.watch(databaseProvider));
    }};

const Provider<std::shared_ptr<const AudioLibraryService>> audioLibraryServiceProvider{
    "audioLibraryServiceProvider", [](ProviderRef& ref) {
      return std::make_shared<const AudioLibraryService>(ref.watch(audioLibraryRepositoryProvider),
                                                         ref.watch(ffmpegServiceProvider),
                                                         ref.watch(appPathsProvider).audioDir());
    }};

const ProviderFamily<AudioLibraryQuery,
                     Provider<std::shared_ptr<QueryStream<std::vector<AudioLibraryRow>>>>>
    audioLibraryRowsProvider{
        "audioLibraryRowsProvider", [](ProviderRef& ref, const AudioLibraryQuery& key) {
          // Unpacks the key into the two arguments of watch() and hands on the repository's stream
          // unchanged.
          return ref.watch(audioLibraryRepositoryProvider)->watch(key.first, key.second);
        }};

}  // namespace tandrel
