/*
 * Passes the repository's export history on as AsyncValue updates, turning each stream result into
 * data or a failure.
 */
#include "render/export_history_watch.h"

#include "core/db/query_stream.h"
#include "core/export_repository.h"

namespace tandrel {

Subscription watchExportHistory(
    const ExportRepository& exports,
    std::function<void(const AsyncValue<std::vector<ExportHistoryEntry>>&)> onValue) {
  using History = std::vector<ExportHistoryEntry>;
  auto stream = exports.watchExportHistory();
  // Must come before listening, both to be the first value and because `onValue` is moved into the
  // listener.
  onValue(AsyncValue<History>::loading());
  auto subscription = stream->listen([onValue = std::move(onValue)](const Result<History>& result) {
    onValue(result.ok() ? AsyncValue<History>::data(result.value())
                        : AsyncValue<History>::failure(result.error()));
  });
  // The closure keeps the stream alive; the shared pointer lets it be copied even if Subscription
  // can only be moved.
  return Subscription([stream, subscription = std::make_shared<Subscription>(
                                   std::move(subscription))] { subscription->cancel(); });
}

}  // namespace tandrel
