#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "controls/number_format.h"

namespace tandrel {

// The settings of a numeric row (a slider with a number box). Values are in
// the stored unit; the number box shows and reads them through format.
struct NumberFieldConfig {
  double value = 0;
  double min = 0;
  double max = 1;
  // Absent: the row is disabled.
  std::function<void(double)> onChanged;
  // Absent, or giving an empty text: the value with two decimals.
  NumberFormat format;
  std::optional<int> divisions;
  // The range accepted from typing and the arrow keys; min and max when absent.
  std::optional<double> inputMin;
  std::optional<double> inputMax;
  // Restored by a double click on the slider.
  std::optional<double> defaultValue;
};

// Recognises a double click from pointer-down times and positions: a press
// less than 300 ms and less than 100 px after the previous one completes a
// pair, after which the next press starts a new pair.
class DoubleClickDetector {
 public:
  // timeMs: the press time in milliseconds (any monotonic origin).
  bool press(std::int64_t timeMs, double x, double y);
  void forget() { last_.reset(); }

 private:
  struct Press {
    std::int64_t timeMs;
    double x;
    double y;
  };
  std::optional<Press> last_;
};

// The number box's keys the field acts on.
enum class NumberFieldKey { up, down, escape, other };

// What the box must do after a key.
struct NumberFieldKeyOutcome {
  bool handled = false;
  // The box's new text, selected as a whole, when set.
  std::optional<std::string> text;
  bool releaseFocus = false;
};

// The behaviour of the number box of a numeric row, without a widget: display
// and parsing in the display unit, clamping, the commit rules, the arrow and
// Escape keys, focus and the slider's double-click reset.
class NumberFieldModel {
 public:
  explicit NumberFieldModel(NumberFieldConfig config) : config_(std::move(config)) {}

  const NumberFieldConfig& config() const { return config_; }
  NumberFieldConfig& mutableConfig() { return config_; }
  bool enabled() const { return static_cast<bool>(config_.onChanged); }

  std::string formatValue(double value) const;
  // The typed number in the stored unit, or none when the text holds no number.
  std::optional<double> parseInput(std::string_view text) const;
  double clampToRange(double value) const;
  // Reports a finite value, rounded to 10 decimals, when it differs from the
  // current value.
  void commitValue(double value) const;
  // Commits the typed text; false when it held no usable number, so the box
  // must show formatValue(value) again.
  bool commitText(std::string_view text) const;
  // The arrow-key step in the stored unit.
  double stepSize() const;

  // Key-down and key-repeat events only; text is the box's current text.
  NumberFieldKeyOutcome handleKey(NumberFieldKey key, bool shift, std::string_view text);
  void focusGained() { cancelled_ = false; }
  // Commits unless Escape cancelled; returns the text the box shows afterwards.
  std::string focusLost(std::string_view text);

  // Pointer down on the slider; remembers a detected double click.
  void sliderPressed(std::int64_t timeMs, double x, double y);
  // Pointer up: true when the default must be reported once the slider has
  // handled the release.
  bool sliderReleased();

 private:
  NumberFieldConfig config_;
  bool cancelled_ = false;
  bool resetPending_ = false;
  DoubleClickDetector clicks_;
};

// v rounded to 10 decimal places (non-finite values unchanged).
double roundTo10Decimals(double v);

}  // namespace tandrel
