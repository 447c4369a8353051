/*
 * Builds changed versions of a clip's effect list and picks an icon for each effect type. Each
 * edit copies the shared list into a vector, changes the copy and moves it into the result, so the
 * caller's list stays as it was and storing the result is left to the caller.
 */
#include "fx/effect_list_edits.h"

#include <array>
#include <utility>
#include <vector>

namespace tandrel {

EffectListChange effectWithIntensity(const SharedList<ClipEffect>& effects, std::size_t index,
                                     double intensity) {
  std::vector<ClipEffect> next = effects.toVector();
  // An index past the end leaves the copy unchanged, yet a change with its key is still returned.
  if (index < next.size()) next[index] = {next[index].type, intensity};
  return {std::move(next), "k" + std::to_string(index)};
}

EffectListChange effectRemoved(const SharedList<ClipEffect>& effects, std::size_t index) {
  std::vector<ClipEffect> next = effects.toVector();
  if (index < next.size()) next.erase(next.begin() + static_cast<std::ptrdiff_t>(index));
  return {std::move(next), "remove"};
}

std::optional<EffectListChange> effectMovedUp(const SharedList<ClipEffect>& effects,
                                              std::size_t index) {
  // Index 0 must stop here, since index - 1 would wrap around to a huge unsigned value.
  if (index == 0 || index >= effects.size()) return std::nullopt;
  std::vector<ClipEffect> next = effects.toVector();
  // With entries A, B, C and index 2 the result is A, C, B.
  std::swap(next[index - 1], next[index]);
  return EffectListChange{std::move(next), "order"};
}

const char* effectTypeIcon(EffectType type) {
  // In EffectType's order.
  static constexpr std::array<const char*, 20> icons{
      "vibration",          // shake
      "zoom_out_map",       // zoomPulse
      "flash_on",           // flash
      "blur_on",            // blur
      "broken_image",       // glitch
      "gradient",           // rgbSplit
      "vignette",           // vignette
      "grain",              // filmGrain
      "monochrome_photos",  // blackWhite
      "flip",               // mirror
      "filter_vintage",     // sepia
      "invert_colors",      // invert
      "palette",            // posterize
      "grid_on",            // pixelate
      "videocam",           // vhs
      "highlight",          // strobe
      "zoom_in",            // zoomIn
      "lens",               // fisheye
      "create",             // sketch
      "crop_7_5",           // letterbox
  };
  // The enum value is the position in the table, so a type added in the middle of EffectType needs
  // its icon at the same place.
  const auto i = static_cast<std::size_t>(type);
  return i < icons.size() ? icons[i] : "auto_awesome";
}

}  // namespace tandrel
