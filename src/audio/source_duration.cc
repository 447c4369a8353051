/*
 * Looks an asset up in the map and treats a missing entry and a duration of 0 or less alike, as
 * unknown.
 */
#include "audio/source_duration.h"

#include "core/db/row_records.h"

namespace tandrel {

std::optional<int64_t> lookupSourceDurationMs(const std::map<std::string, MediaAsset>& assets,
                                              const std::string& assetId) {
  const auto it = assets.find(assetId);
  if (it == assets.end() || it->second.durationMs <= 0) return std::nullopt;
  return it->second.durationMs;
}

}  // namespace tandrel
