#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/db/app_database.h"
#include "core/transcript_repository.h"
#include "transcribe/transcript.h"

// The transcript side of the transcripts table: documents are written and
// read here, the repository only moves their text.

namespace tandrel {

// Replaces the asset's transcript (source, language, document, updated_at).
DbCall<void> saveTranscript(const TranscriptRepository& repository, std::string assetId,
                            const Transcript& transcript);
// None when the asset has none; a document that cannot be read fails the
// call with JsonReadError and leaves the row as it is.
DbCall<std::optional<Transcript>> transcriptForAsset(const TranscriptRepository& repository,
                                                     std::string assetId);
// The asset's transcript, live: none while it has no row, the read document
// after every save; an unreadable document is the stream's error.
std::shared_ptr<QueryStream<std::optional<Transcript>>> watchTranscript(
    const TranscriptRepository& repository, std::string assetId);
// The transcripts of those assets that have a readable one, by asset id. An
// unreadable document is skipped with one WARNING on "TranscriptRepository"
// naming the asset, so one bad row does not hide the others.
DbCall<std::map<std::string, Transcript>> loadTranscripts(const TranscriptRepository& repository,
                                                          std::vector<std::string> assetIds);

}  // namespace tandrel
