#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace tandrel {

struct MediaAsset;

// The length in ms of an asset's media from the editor's asset map, when
// the asset is there and its length is known (above 0); else none, and
// callers apply no upper bound.
std::optional<int64_t> lookupSourceDurationMs(const std::map<std::string, MediaAsset>& assets,
                                              const std::string& assetId);

}  // namespace tandrel
