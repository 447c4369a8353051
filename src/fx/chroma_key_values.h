#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "timeline/clip_records.h"

namespace tandrel {

// The chroma key panel's edits, without widgets. Each gives the new key (or
// none) and its change key: "on", "color", "sim", "blend" or "spill".
struct ChromaKeyChange {
  std::optional<ChromaKey> key;
  std::string changeKey;

  bool operator==(const ChromaKeyChange&) const = default;
};

enum class ChromaChip { green, studioGreen, blue };
inline constexpr std::array<ChromaChip, 3> kChromaChips{ChromaChip::green, ChromaChip::studioGreen,
                                                        ChromaChip::blue};

inline constexpr double kChromaSimilarityMin = 0.01;
inline constexpr double kChromaSimilarityMax = 0.5;
inline constexpr double kChromaFeatherMin = 0;
inline constexpr double kChromaFeatherMax = 0.3;

// The key a switched-on panel starts from: opaque green FF00FF00,
// similarity 0.12, blend 0.08, spill removal on.
ChromaKey defaultChromaKey();
// ARGB: FF00FF00, FF00B140, FF0047BB.
int64_t chipColor(ChromaChip chip);
std::string chipLabel(ChromaChip chip);
// The chip whose full ARGB value equals the colour; none for any other.
std::optional<ChromaChip> chipOfColor(int64_t argb);

// On: the default key (never the last one); off: none.
ChromaKeyChange chromaKeySwitched(bool on);
ChromaKeyChange chromaKeyWithChip(const ChromaKey& key, ChromaChip chip);
ChromaKeyChange chromaKeyWithSimilarity(const ChromaKey& key, double similarity);
// The panel's "Feather" sets the key's blend.
ChromaKeyChange chromaKeyWithFeather(const ChromaKey& key, double blend);
ChromaKeyChange chromaKeyWithSpillRemoval(const ChromaKey& key, bool on);

}  // namespace tandrel
