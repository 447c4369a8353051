#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "captions/caption_style.h"
#include "color/color_enums.h"
#include "timeline/timeline_enums.h"

namespace tandrel {

// What the library panel hands over. An image asset of the media library
// arrives as an ImageDropItem, so an AssetDropItem is a video or sound file.
struct TextDropItem {
  std::string text;
  std::optional<CaptionStyle> style{};  // none: the default text style

  bool operator==(const TextDropItem&) const = default;
};
struct ImageDropItem {
  std::string path;
  bool sticker = false;

  bool operator==(const ImageDropItem&) const = default;
};
// The fields of a media library asset that adding it reads.
struct AssetDropItem {
  std::string assetId;
  std::string title;
  std::string localPath;
  int64_t durationMs = 0;
  std::optional<int64_t> width{};  // none: a file without picture
  bool hasAudio = true;

  bool operator==(const AssetDropItem&) const = default;
};
struct EffectDropItem {
  EffectType type = EffectType::shake;

  bool operator==(const EffectDropItem&) const = default;
};
struct LookDropItem {
  FilterPreset preset = FilterPreset::none;

  bool operator==(const LookDropItem&) const = default;
};
struct TransitionDropItem {
  TransitionType type = TransitionType::cut;

  bool operator==(const TransitionDropItem&) const = default;
};
using LibraryDropItem = std::variant<TextDropItem, ImageDropItem, AssetDropItem, EffectDropItem,
                                     LookDropItem, TransitionDropItem>;

}  // namespace tandrel
