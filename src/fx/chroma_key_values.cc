/*
 * Builds the chroma key panel's edits as plain values. Each setter copies the key it is given,
 * changes one field and returns the copy with the change key for that field, so the caller's key
 * stays as it was. The chip functions tie the preset colours to their labels and back.
 */
#include "fx/chroma_key_values.h"

#include "l10n/current_texts.h"

namespace tandrel {

ChromaKey defaultChromaKey() {
  return {.color = 0xFF00FF00, .similarity = 0.12, .blend = 0.08, .despill = true};
}

int64_t chipColor(ChromaChip chip) {
  switch (chip) {
    case ChromaChip::green:
      return 0xFF00FF00;
    case ChromaChip::studioGreen:
      return 0xFF00B140;
    case ChromaChip::blue:
      return 0xFF0047BB;
  }
  // Reached only with a value outside the enum; 0 equals none of the chip colours.
  return 0;
}

std::string chipLabel(ChromaChip chip) {
  const auto& texts = currentTexts();
  switch (chip) {
    case ChromaChip::green:
      return texts.chromaKeyGreen();
    case ChromaChip::studioGreen:
      return texts.chromaKeyStudioGreen();
    case ChromaChip::blue:
      return texts.chromaKeyBlue();
  }
  return {};
}

// Alpha is compared too, so 0x0000FF00 gives no chip although its RGB part is that of green.
std::optional<ChromaChip> chipOfColor(int64_t argb) {
  for (const ChromaChip chip : kChromaChips) {
    if (chipColor(chip) == argb) return chip;
  }
  return std::nullopt;
}

ChromaKeyChange chromaKeySwitched(bool on) {
  return {on ? std::optional(defaultChromaKey()) : std::nullopt, "on"};
}

ChromaKeyChange chromaKeyWithChip(const ChromaKey& key, ChromaChip chip) {
  ChromaKey next = key;
  next.color = chipColor(chip);
  return {next, "color"};
}

// The value is stored as given; the panel's minimum and maximum are not applied here.
ChromaKeyChange chromaKeyWithSimilarity(const ChromaKey& key, double similarity) {
  ChromaKey next = key;
  next.similarity = similarity;
  return {next, "sim"};
}

ChromaKeyChange chromaKeyWithFeather(const ChromaKey& key, double blend) {
  ChromaKey next = key;
  next.blend = blend;
  return {next, "blend"};
}

ChromaKeyChange chromaKeyWithSpillRemoval(const ChromaKey& key, bool on) {
  ChromaKey next = key;
  next.despill = on;
  return {next, "spill"};
}

}  // namespace tandrel
