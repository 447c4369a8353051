/*
 * Builds the rows that edit one optional mask and turns each edit into a complete new mask for the
 * owner. The constructor makes every row once; a row's callback derives a changed mask from mask_
 * and report() passes it on without storing it. After construction mask_ is replaced only by
 * setValue(), which then calls refresh() to bring the rows in line. Sliders are stored by the
 * numeric value of MaskValue, so that order links the constructor, setOwner() and refresh().
 */
#include "editor/ui/reframe/mask_panel.h"

#include <fmt/format.h>

#include <cmath>

#include "controls/ui/labeled_dropdown.h"
#include "controls/ui/labeled_slider.h"
#include "controls/ui/toggle_row.h"
#include "core/main_loop.h"
#include "l10n/current_texts.h"

namespace tandrel {

MaskPanel::MaskPanel(std::optional<PowerWindow> mask, OnChange onChange)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6), mask_(mask), onChange_(std::move(onChange)) {
  get_style_context()->add_class("mask-panel");
  const auto& texts = currentTexts();
  shape_ = Gtk::make_managed<LabeledDropdown<std::optional<MaskShape>>>(
      texts.maskShapeLabel(), mask_ ? std::optional(mask_->shape) : std::nullopt,
      maskShapeOptions(),
      [this](std::optional<MaskShape> shape) { report(maskWithShape(mask_, shape)); });
  shape_->set_name("mask-shape");
  pack_start(*shape_, Gtk::PACK_SHRINK);

  details_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
  struct Row {
    MaskValue value;
    const std::string& label;
    const char* name;
  };
  const std::array<Row, 6> rows{{{MaskValue::x, texts.positionX(), "mask-x"},
                                 {MaskValue::y, texts.positionY(), "mask-y"},
                                 {MaskValue::width, texts.width(), "mask-w"},
                                 {MaskValue::height, texts.height(), "mask-h"},
                                 {MaskValue::angle, texts.rotate(), "mask-a"},
                                 {MaskValue::feather, texts.feather(), "mask-f"}}};
  for (const Row& row : rows) {
    const auto range = maskValueRange(row.value);
    // The range minimum is just a starting value; refresh() puts in the real one once there is a
    // mask.
    NumberFieldConfig config{.value = range.min,
                             .min = range.min,
                             .max = range.max,
                             .onChanged = [this, value = row.value](double v) {
                               // Reads mask_ when the edit arrives, so the change builds on the
                               // mask last given to the panel.
                               if (mask_) report(maskWithValue(*mask_, value, v));
                             }};
    if (row.value == MaskValue::angle) {
      // Rounding -0.3 gives negative zero, which would print as "-0°"; adding 0.0 turns it into
      // plain zero.
      config.format = [](double v) { return fmt::format("{:.0f}°", std::round(v) + 0.0); };
    }
    auto* slider = Gtk::make_managed<LabeledSlider>(row.label, std::move(config));
    slider->set_name(row.name);
    sliders_[std::size_t(row.value)] = slider;
    details_->pack_start(*slider, Gtk::PACK_SHRINK);
  }
  invert_ = Gtk::make_managed<ToggleRow>(texts.maskInvert(), std::nullopt, false, [this](bool on) {
    if (mask_) report(maskWithInvert(*mask_, on));
  });
  invert_->set_name("mask-invert");
  details_->pack_start(*invert_, Gtk::PACK_SHRINK);
  // The children must be shown before the flag is set, because show_all() skips a widget that
  // carries it. From then on refresh() alone decides whether the box is visible.
  details_->show_all();
  details_->set_no_show_all(true);
  for (MaskValue size : {MaskValue::width, MaskValue::height}) {
    sliders_[std::size_t(size)]->set_no_show_all(true);
  }
  pack_start(*details_, Gtk::PACK_SHRINK);
  refresh();
}

MaskPanel::~MaskPanel() = default;

void MaskPanel::setOwner(const std::string& owner) {
  for (LabeledSlider* slider : sliders_) slider->setOwner(owner);
}

void MaskPanel::setValue(std::optional<PowerWindow> mask) {
  mask_ = mask;
  refresh();
}

void MaskPanel::report(const MaskChange& change) {
  runGuarded([&] {
    if (onChange_) onChange_(change.mask, change.changeKey);
  });
}

void MaskPanel::refresh() {
  shape_->setValue(mask_ ? std::optional(mask_->shape) : std::nullopt);
  details_->set_visible(mask_.has_value());
  // Without a mask the hidden rows simply keep their last values.
  if (!mask_) return;
  const PowerWindow& m = *mask_;
  // Must list the values in the numeric order of MaskValue, since the loop below pairs them with
  // sliders_ by index.
  const std::array<double, 6> values{m.x, m.y, m.w, m.h, m.angle, m.feather};
  for (std::size_t i = 0; i < values.size(); ++i) sliders_[i]->setValue(values[i]);
  const bool size = maskShowsSize(m.shape);
  sliders_[std::size_t(MaskValue::width)]->set_visible(size);
  sliders_[std::size_t(MaskValue::height)]->set_visible(size);
  invert_->setValue(m.inverted);
}

}  // namespace tandrel
