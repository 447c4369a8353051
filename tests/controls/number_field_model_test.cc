/*
 * Checks number fields without widgets: reading a number out of text, working out the scale of a
 * display format, and the model that turns typed text, keys and presses into values. The model
 * clamps a value and reports it through onChanged; the tests gather those reports in a Reports
 * object and compare them with the texts and flags the calls return. Focus and press calls come in
 * pairs, since a focus loss or a release depends on what went before it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "controls/number_field_model.h"
#include "controls/number_format.h"

namespace tandrel {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Rounds rather than truncates: 0.29 * 100 is slightly below 29 in doubles and must still read
// 29%.
std::string percent(double v) { return fmt::format("{}%", std::lround(v * 100)); }
std::string secondsText(double ms) { return fmt::format("{:.1f} s", ms / 1000); }

// Takes the first number found and ignores the rest, so 1e5 gives 1 and 1.2.3 gives 1.2. A sign
// counts only when it touches the number: "- 5" gives 5.
TEST(NumberFormatTest, FirstNumberOfAText) {
  const std::vector<std::pair<std::string, std::optional<double>>> cases{
      {"75", 75},
      {"75%", 75},
      {"+75", 75},
      {"\xE2\x88\x92"
       "12,5 s",
       -12.5},
      {"x-3.25y", -3.25},
      {".5", 0.5},
      {"-,25", -0.25},
      {"1.2.3", 1.2},
      {"5.", 5},
      {"- 5", 5},
      {"1e5", 1},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(parseFirstNumber(text), expected) << text;
  }
}

// A fit means shown number = offset + scale * value, with step as the smallest step of the shown
// number. Milliseconds shown as seconds with one decimal give scale 0.001 and step 0.1. Texts
// without numbers, a constant text and a curve have no fit, nor has a range that is empty,
// reversed or NaN.
TEST(NumberFormatTest, FitsTheDisplayFormat) {
  struct Case {
    std::string name;
    NumberFormat format;
    double min;
    double max;
    std::optional<NumberFormatFit> fit;
  };
  const std::vector<Case> cases{
      {"per cent", percent, 0, 2, NumberFormatFit{0, 100, 1}},
      {"seconds of milliseconds", secondsText, 0, 5000, NumberFormatFit{0, 0.001, 0.1}},
      {"offset with two decimals", [](double v) { return fmt::format("{:.2f}", v + 10); }, 0, 1,
       NumberFormatFit{10, 1, 0.01}},
      {"the same text everywhere", [](double) { return std::string("5"); }, 0, 1, std::nullopt},
      {"no numbers", [](double) { return std::string("auto"); }, 0, 1, std::nullopt},
      {"one number only", [](double v) { return v == 0 ? std::string("0") : std::string("max"); },
       0, 1, std::nullopt},
      {"not a line", [](double v) { return fmt::format("{:.2f}", v * v); }, 0, 10, std::nullopt},
      {"empty range", percent, 1, 1, std::nullopt},
      {"reversed range", percent, 2, 0, std::nullopt},
      {"NaN minimum", percent, kNaN, 1, std::nullopt},
      {"NaN maximum", percent, 0, kNaN, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto fit = inferNumberFormat(c.format, c.min, c.max);
    ASSERT_EQ(fit.has_value(), c.fit.has_value()) << c.name;
    if (!fit) continue;
    EXPECT_NEAR(fit->offset, c.fit->offset, 1e-9) << c.name;
    EXPECT_NEAR(fit->scale, c.fit->scale, 1e-12) << c.name;
    EXPECT_NEAR(fit->step, c.fit->step, 1e-12) << c.name;
  }
}

struct Reports {
  std::vector<double> values;
  // The callback keeps a pointer to this object, so the object must stay in place for as long as a
  // model may report.
  std::function<void(double)> sink() {
    return [this](double v) { values.push_back(v); };
  }
};

NumberFieldConfig percentSlider(double value, Reports& reports) {
  return {.value = value, .min = 0, .max = 2, .onChanged = reports.sink(), .format = percent};
}

TEST(NumberFieldModelTest, CommitsTypedTextInTheDisplayUnit) {
  struct Case {
    double value;
    std::string typed;
    std::optional<double> inputMin;
    std::optional<double> inputMax;
    std::vector<double> reported;
    bool accepted = true;
  };
  // Typed numbers are in per cent: 75 becomes 75 / 100 = 0.75, and 250 becomes 2.5, clamped to 2.
  // inputMin and inputMax replace the slider's range for typed text, so 500 gives 5, held at 4. A
  // value equal to the current one, or off by a rounding error, is accepted but not reported; text
  // without a number is not accepted.
  const std::vector<Case> cases{
      {0.5, "75", {}, {}, {0.75}},      {0.5, "75%", {}, {}, {0.75}},
      {0.5, "+75", {}, {}, {0.75}},     {0.5, "0,5", {}, {}, {0.005}},
      {0.5, "250", {}, {}, {2}},        {0.5, "-5", {}, {}, {0}},
      {0.5, "500", 0.25, 4, {4}},       {0.5, "10", 0.25, 4, {0.25}},
      {0.75, "75", {}, {}, {}},         {0.75, "75.000000000001", {}, {}, {}},
      {0.75, "abc", {}, {}, {}, false}, {0.75, "", {}, {}, {}, false},
  };
  for (const auto& c : cases) {
    Reports reports;
    auto config = percentSlider(c.value, reports);
    config.inputMin = c.inputMin;
    config.inputMax = c.inputMax;
    NumberFieldModel model(config);
    EXPECT_EQ(model.commitText(c.typed), c.accepted) << c.typed;
    ASSERT_EQ(reports.values.size(), c.reported.size()) << c.typed;
    for (std::size_t i = 0; i < c.reported.size(); ++i) {
      EXPECT_NEAR(reports.values[i], c.reported[i], 1e-12) << c.typed;
    }
  }
}

TEST(NumberFieldModelTest, FormatsStepsAndParsesWithoutAFit) {
  Reports reports;
  NumberFieldModel plain({.value = 0.5, .min = 0, .max = 2, .onChanged = reports.sink()});
  EXPECT_EQ(plain.formatValue(0.5), "0.50");
  EXPECT_DOUBLE_EQ(plain.stepSize(), 0.01);
  EXPECT_EQ(plain.parseInput("1,25"), 1.25);

  NumberFieldModel emptyFormat(
      {.value = 0.5, .min = 0, .max = 2, .format = [](double) { return std::string(); }});
  EXPECT_EQ(emptyFormat.formatValue(1.234), "1.23");

  // A format that cannot be fitted: typed numbers are stored values and the
  // step is a hundredth of the range.
  NumberFieldModel flat(
      {.value = 0.5, .min = 0, .max = 2, .onChanged = reports.sink(), .format = [](double) {
         return std::string("5");
       }});
  EXPECT_EQ(flat.parseInput("1.5"), 1.5);
  EXPECT_DOUBLE_EQ(flat.stepSize(), 0.02);

  NumberFieldModel divided({.value = 0.5,
                            .min = 0,
                            .max = 2,
                            .onChanged = reports.sink(),
                            .format = percent,
                            .divisions = 4});
  // Divisions decide the step before the format does: 2 / 4 = 0.5, not the 0.01 that per cent
  // would give.
  EXPECT_DOUBLE_EQ(divided.stepSize(), 0.5);
}

TEST(NumberFieldModelTest, ArrowKeysStepFromTheTypedText) {
  struct Case {
    double value;
    std::string text;
    NumberFieldKey key;
    bool shift;
    std::vector<double> reported;
    std::string shown;
  };
  // A step is one unit of the display, ten with Shift, counted from the typed text: 50 goes to 51%
  // though the value is 0.75. Text without a number steps from the value, so 0.75 less 0.1 gives
  // 65%. At the maximum the key is still handled but nothing is reported.
  const std::vector<Case> cases{
      {0.75, "75%", NumberFieldKey::up, false, {0.76}, "76%"},
      {0.75, "75%", NumberFieldKey::up, true, {0.85}, "85%"},
      {0.75, "75%", NumberFieldKey::down, false, {0.74}, "74%"},
      {0.75, "50", NumberFieldKey::up, false, {0.51}, "51%"},
      {0.75, "none", NumberFieldKey::down, true, {0.65}, "65%"},
      {2, "200%", NumberFieldKey::up, false, {}, "200%"},
  };
  for (const auto& c : cases) {
    Reports reports;
    NumberFieldModel model(percentSlider(c.value, reports));
    const auto outcome = model.handleKey(c.key, c.shift, c.text);
    EXPECT_TRUE(outcome.handled);
    EXPECT_FALSE(outcome.releaseFocus);
    EXPECT_EQ(outcome.text, c.shown) << c.text;
    ASSERT_EQ(reports.values.size(), c.reported.size()) << c.text;
    for (std::size_t i = 0; i < c.reported.size(); ++i) {
      EXPECT_NEAR(reports.values[i], c.reported[i], 1e-12);
    }
  }
  Reports reports;
  NumberFieldModel model(percentSlider(0.75, reports));
  EXPECT_FALSE(model.handleKey(NumberFieldKey::other, false, "75%").handled);
}

TEST(NumberFieldModelTest, EscapeCancelsTheCommitOfTheFollowingFocusLoss) {
  Reports reports;
  NumberFieldModel model(percentSlider(0.75, reports));
  model.focusGained();
  const auto escape = model.handleKey(NumberFieldKey::escape, false, "40");
  EXPECT_TRUE(escape.handled);
  EXPECT_TRUE(escape.releaseFocus);
  EXPECT_EQ(escape.text, "75%");
  // Releasing the focus after Escape brings a focus loss that still carries the typed text; it
  // must not commit 40.
  EXPECT_EQ(model.focusLost("40"), "75%");
  EXPECT_TRUE(reports.values.empty());

  // The next focus loss commits again.
  model.focusGained();
  // 0.4 is reported, but the text goes back to 75% because the model has not been given the new
  // value.
  EXPECT_EQ(model.focusLost("40"), "75%");
  EXPECT_EQ(reports.values, std::vector<double>{0.4});
}

TEST(NumberFieldModelTest, WithoutACallbackNothingIsReportedOrReset) {
  NumberFieldModel model({.value = 0.5, .min = 0, .max = 2, .defaultValue = 1});
  EXPECT_FALSE(model.enabled());
  // Calling an empty std::function throws, so the model has to check for a missing callback before
  // it reports.
  model.commitValue(1);
  model.sliderPressed(0, 0, 0);
  model.sliderPressed(100, 0, 0);
  EXPECT_FALSE(model.sliderReleased());
}

TEST(NumberFieldModelTest, NonFiniteValuesAreNeverReported) {
  Reports reports;
  NumberFieldModel model(percentSlider(0.5, reports));
  // Clamping alone would not do: NaN compares false with both bounds, and infinity would be
  // clamped to 2 and reported.
  model.commitValue(kNaN);
  model.commitValue(std::numeric_limits<double>::infinity());
  EXPECT_TRUE(reports.values.empty());
}

TEST(DoubleClickDetectorTest, PairsPressesCloseInTimeAndPlace) {
  struct Case {
    std::int64_t secondMs;
    double secondX;
    bool pair;
  };
  // Both limits are exclusive: 299 ms and 99 px still pair, 300 ms and 100 px do not.
  const std::vector<Case> cases{
      {299, 0, true}, {300, 0, false}, {0, 99, true}, {0, 100, false}, {150, 60, true},
  };
  for (const auto& c : cases) {
    DoubleClickDetector clicks;
    EXPECT_FALSE(clicks.press(1000, 10, 10));
    EXPECT_EQ(clicks.press(1000 + c.secondMs, 10 + c.secondX, 10), c.pair)
        << c.secondMs << " ms, " << c.secondX << " px";
  }
  // A third press starts a new pair.
  DoubleClickDetector clicks;
  EXPECT_FALSE(clicks.press(0, 0, 0));
  EXPECT_TRUE(clicks.press(100, 0, 0));
  EXPECT_FALSE(clicks.press(200, 0, 0));
  EXPECT_TRUE(clicks.press(250, 0, 0));
}

TEST(NumberFieldModelTest, SliderDoubleClickAsksForOneReset) {
  Reports reports;
  auto config = percentSlider(0.5, reports);
  config.defaultValue = 1;
  NumberFieldModel model(config);
  model.sliderPressed(0, 5, 5);
  EXPECT_FALSE(model.sliderReleased());
  // 200 ms and 3 px after the first press, this completes the pair; the release reports it once
  // and clears it.
  model.sliderPressed(200, 8, 5);
  EXPECT_TRUE(model.sliderReleased());
  EXPECT_FALSE(model.sliderReleased());
}

}  // namespace
}  // namespace tandrel
