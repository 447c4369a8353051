/*
 * Carries typed text, arrow keys and slider presses of a numeric row towards onChanged. Text is
 * parsed into the stored unit, clamped, rounded and reported only when it differs from
 * config_.value. The model doesn't write config_.value itself, so later comparisons and texts
 * follow only once the owner updates it. Two flags link separate events: cancelled_ from Escape to
 * the loss of focus, resetPending_ from press to release.
 */
#include "controls/number_field_model.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tandrel {

double roundTo10Decimals(double v) {
  if (!std::isfinite(v)) return v;
  // Going through decimal text removes binary noise: 0.1 + 0.2 comes back as the double written
  // 0.3.
  const std::string fixed = fmt::format("{:.10f}", v);
  double rounded = v;
  std::from_chars(fixed.data(), fixed.data() + fixed.size(), rounded);
  return rounded;
}

bool DoubleClickDetector::press(std::int64_t timeMs, double x, double y) {
  if (last_) {
    const auto elapsed = timeMs - last_->timeMs;
    const double distance = std::hypot(x - last_->x, y - last_->y);
    if (elapsed >= 0 && elapsed < 300 && distance < 100) {
      last_.reset();
      return true;
    }
  }
  // A press too late or too far away starts a new pair itself.
  last_ = Press{timeMs, x, y};
  return false;
}

std::string NumberFieldModel::formatValue(double value) const {
  if (config_.format) {
    std::string shown = config_.format(value);
    if (!shown.empty()) return shown;
  }
  return fmt::format("{:.2f}", value);
}

std::optional<double> NumberFieldModel::parseInput(std::string_view text) const {
  const auto number = parseFirstNumber(text);
  if (!number || !config_.format) return number;
  const auto fit = inferNumberFormat(config_.format, config_.min, config_.max);
  if (!fit) return number;
  // Inverts the fitted line: for 0..1 shown as percent, offset is 0 and scale 100, so "75" gives
  // 0.75. The fit never has scale 0.
  return (*number - fit->offset) / fit->scale;
}

double NumberFieldModel::clampToRange(double value) const {
  const double a = config_.inputMin.value_or(config_.min);
  const double b = config_.inputMax.value_or(config_.max);
  // std::clamp needs the lower bound first, so reversed bounds are put in order.
  return std::clamp(value, std::min(a, b), std::max(a, b));
}

void NumberFieldModel::commitValue(double value) const {
  if (!config_.onChanged || !std::isfinite(value)) return;
  const double rounded = roundTo10Decimals(value);
  if (rounded != config_.value) config_.onChanged(rounded);
}

bool NumberFieldModel::commitText(std::string_view text) const {
  const auto value = parseInput(text);
  if (!value || !std::isfinite(*value)) return false;
  commitValue(clampToRange(*value));
  return true;
}

double NumberFieldModel::stepSize() const {
  if (config_.divisions && *config_.divisions >= 1) {
    return (config_.max - config_.min) / *config_.divisions;
  }
  if (!config_.format) return 0.01;
  if (const auto fit = inferNumberFormat(config_.format, config_.min, config_.max)) {
    // With that percent format, step 1 over scale 100 gives 0.01. The absolute value keeps up
    // increasing the stored value when the display falls.
    return fit->step / std::abs(fit->scale);
  }
  return (config_.max - config_.min) / 100;
}

NumberFieldKeyOutcome NumberFieldModel::handleKey(NumberFieldKey key, bool shift,
                                                  std::string_view text) {
  switch (key) {
    case NumberFieldKey::up:
    case NumberFieldKey::down: {
      // Starts from the box's text, so a number typed but not yet committed counts.
      const double base = parseInput(text).value_or(config_.value);
      const double delta = stepSize() * (shift ? 10 : 1);
      const double next = clampToRange(key == NumberFieldKey::up ? base + delta : base - delta);
      commitValue(next);
      return {.handled = true, .text = formatValue(roundTo10Decimals(next))};
    }
    case NumberFieldKey::escape:
      // Makes the focusLost that follows the released focus drop the typed text.
      cancelled_ = true;
      return {.handled = true, .text = formatValue(config_.value), .releaseFocus = true};
    case NumberFieldKey::other:
      break;
  }
  return {};
}

std::string NumberFieldModel::focusLost(std::string_view text) {
  if (!cancelled_) commitText(text);
  cancelled_ = false;
  return formatValue(config_.value);
}

void NumberFieldModel::sliderPressed(std::int64_t timeMs, double x, double y) {
  if (!config_.defaultValue || !config_.onChanged) return;
  if (clicks_.press(timeMs, x, y)) resetPending_ = true;
}

bool NumberFieldModel::sliderReleased() {
  if (!resetPending_) return false;
  resetPending_ = false;
  return true;
}

}  // namespace tandrel
