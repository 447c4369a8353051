/*
 * Translates between Transcript objects and the rows that TranscriptRepository moves. Reading
 * decodes the row's text in a function handed to the repository's call or stream, so callers
 * receive finished documents. The single read and the live stream let a decoding error through,
 * while the bulk read handles it row by row.
 */
#include "transcribe/transcript_store.h"

#include <exception>

#include "core/logging.h"

namespace tandrel {

DbCall<void> saveTranscript(const TranscriptRepository& repository, std::string assetId,
                            const Transcript& transcript) {
  // Source and language are handed over beside the document, but the readers below rebuild the
  // transcript from `data` alone, so the document text has to carry all that a reader needs.
  return repository.saveTranscript(std::move(assetId),
                                   {std::string(transcriptSourceName(transcript.source)),
                                    transcript.language, transcript.toJsonText()});
}

DbCall<std::optional<Transcript>> transcriptForAsset(const TranscriptRepository& repository,
                                                     std::string assetId) {
  return repository.transcriptRowForAsset(std::move(assetId))
      .map([](const std::optional<TranscriptRow>& row) -> std::optional<Transcript> {
        // None stands only for a missing row; a document that cannot be read leaves by exception,
        // so the two cases stay apart.
        if (!row) return std::nullopt;
        return Transcript::fromJsonText(row->data);
      });
}

std::shared_ptr<QueryStream<std::optional<Transcript>>> watchTranscript(
    const TranscriptRepository& repository, std::string assetId) {
  return repository.watchTranscriptRowAs<std::optional<Transcript>>(
      std::move(assetId), [](const std::optional<TranscriptRow>& row) -> std::optional<Transcript> {
        // Decodes exactly as transcriptForAsset does; a change to one belongs in the other too.
        if (!row) return std::nullopt;
        return Transcript::fromJsonText(row->data);
      });
}

DbCall<std::map<std::string, Transcript>> loadTranscripts(const TranscriptRepository& repository,
                                                          std::vector<std::string> assetIds) {
  return repository.transcriptRowsFor(std::move(assetIds))
      .map([](const std::vector<TranscriptRow>& rows) {
        std::map<std::string, Transcript> out;
        for (const auto& row : rows) {
          // The try sits inside the loop, so a throw costs one row and the map keeps the rows
          // before and after it. Assets without a row are simply absent from the map.
          try {
            // emplace keeps the first entry if an asset id should come twice.
            out.emplace(row.assetId, Transcript::fromJsonText(row.data));
          } catch (const std::exception&) {
            logger("TranscriptRepository")
                .warning("unreadable transcript of asset " + row.assetId + " skipped",
                         std::current_exception());
          }
        }
        return out;
      });
}

}  // namespace tandrel
