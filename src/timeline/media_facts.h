#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tandrel {

// What edits read of one of the project's media assets. The editor fills it
// from the asset's row.
struct MediaFacts {
  std::string id{};
  std::string title{};
  std::string localPath{};
  std::optional<int64_t> width{};
  std::optional<int64_t> height{};
  bool hasAudio = true;

  bool operator==(const MediaFacts&) const = default;
};

// Asset id -> its facts, or nothing when the editor does not know the asset.
using MediaLookup = std::function<std::optional<MediaFacts>(const std::string& assetId)>;

// Asset id -> the local path of its media, or nothing when unknown.
using AssetPathLookup = std::function<std::optional<std::string>(const std::string& assetId)>;

}  // namespace tandrel
