/*
 * Supplies the mask panel's ranges, default and edits as functions without state. An edit copies
 * the mask, changes the copy and returns it with a change key, so the caller's mask stays
 * untouched. Values are stored as given: maskValueRange describes the limits but the edits do not
 * apply them.
 */
#include "fx/mask_values.h"

#include "l10n/current_texts.h"
#include "l10n/enum_labels.h"

namespace tandrel {

MaskValueRange maskValueRange(MaskValue value) {
  switch (value) {
    case MaskValue::x:
    case MaskValue::y:
      return {0, 1};
    case MaskValue::width:
    case MaskValue::height:
      return {0.05, 1.5};
    case MaskValue::angle:
      return {-180, 180};
    case MaskValue::feather:
      return {0, 0.5};
  }
  // Reached only by a value outside the enumerators; without a default case the compiler can warn
  // when a new one is left out.
  return {0, 1};
}

PowerWindow defaultMask() {
  return {.shape = MaskShape::rect,
          .x = 0.5,
          .y = 0.5,
          .w = 0.6,
          .h = 0.6,
          .angle = 0,
          .feather = 0.05,
          .inverted = false};
}

std::vector<std::pair<std::optional<MaskShape>, std::string>> maskShapeOptions() {
  std::vector<std::pair<std::optional<MaskShape>, std::string>> options;
  // Passing this entry's empty shape to maskWithShape clears the mask.
  options.emplace_back(std::nullopt, currentTexts().none());
  for (const MaskShape shape : {MaskShape::rect, MaskShape::ellipse, MaskShape::line}) {
    const auto name = nameOf(shape);
    options.emplace_back(shape, localizedEnumLabel("MaskShape", name).value_or(std::string(name)));
  }
  return options;
}

MaskChange maskWithShape(const std::optional<PowerWindow>& mask, std::optional<MaskShape> shape) {
  if (!shape) return {std::nullopt, "shape"};
  // Only the shape is overwritten, so a width of 0.3 survives a change from rect to line and back.
  PowerWindow next = mask.value_or(defaultMask());
  next.shape = *shape;
  return {next, "shape"};
}

MaskChange maskWithValue(const PowerWindow& mask, MaskValue value, double v) {
  PowerWindow next = mask;
  switch (value) {
    case MaskValue::x:
      next.x = v;
      return {next, "x"};
    case MaskValue::y:
      next.y = v;
      return {next, "y"};
    case MaskValue::width:
      next.w = v;
      return {next, "w"};
    case MaskValue::height:
      next.h = v;
      return {next, "h"};
    case MaskValue::angle:
      next.angle = v;
      return {next, "a"};
    case MaskValue::feather:
      next.feather = v;
      return {next, "f"};
  }
  return {next, ""};
}

MaskChange maskWithInvert(const PowerWindow& mask, bool inverted) {
  PowerWindow next = mask;
  next.inverted = inverted;
  return {next, "inv"};
}

bool maskShowsSize(MaskShape shape) { return shape != MaskShape::line; }

}  // namespace tandrel
