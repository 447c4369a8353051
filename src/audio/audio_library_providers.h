#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/db/query_stream.h"
#include "core/db/row_records.h"
#include "core/provider.h"

namespace tandrel {

class AudioLibraryRepository;
class AudioLibraryService;

extern const Provider<std::shared_ptr<const AudioLibraryRepository>> audioLibraryRepositoryProvider;
// Over the repository, the FFmpeg service and the data folder's "audio".
extern const Provider<std::shared_ptr<const AudioLibraryService>> audioLibraryServiceProvider;

// A kind ("music", "sfx", "voiceOver"; none for all) and the query as typed.
using AudioLibraryQuery = std::pair<std::optional<std::string>, std::string>;
// The live rows of `AudioLibraryRepository::watch` for one pair; listeners
// get the latest value at once.
extern const ProviderFamily<AudioLibraryQuery,
                            Provider<std::shared_ptr<QueryStream<std::vector<AudioLibraryRow>>>>>
    audioLibraryRowsProvider;

}  // namespace tandrel
