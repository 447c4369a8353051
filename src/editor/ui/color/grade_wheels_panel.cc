/*
 * Edits the reel's ColorAdjustments through a scrolling column of controls. A control's callback
 * takes a copy from current(), changes one part and passes it to store(), which commits a
 * composition holding the new settings. The controller's listener then runs refresh(), which
 * writes the stored values back into the widgets, so the composition stays the source of truth and
 * the panel itself keeps just the chosen channel, hue range and playhead. build() creates the
 * widgets, and refresh() calls it again when a grade graph appears or goes.
 */
#include "editor/ui/color/grade_wheels_panel.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "color/color_math.h"
#include "color/ui/color_wheel_control.h"
#include "color/ui/curve_editor.h"
#include "color/ui/hue_dot.h"
#include "controls/ui/choice_chips.h"
#include "controls/ui/labeled_slider.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/segmented_choice.h"
#include "core/formatting.h"
#include "core/value_formats.h"
#include "editor/ui/color/scope_view.h"
#include "l10n/current_texts.h"
#include "l10n/enum_labels.h"
#include "timeline/timeline_controller.h"

namespace tandrel {

namespace {

// The label is managed, so the container it is packed into owns it and callers must not delete it.
Gtk::Label* heading(const std::string& text) {
  auto* label = Gtk::manage(new Gtk::Label(text));
  label->set_halign(Gtk::ALIGN_START);
  label->get_style_context()->add_class("title-small");
  return label;
}

}  // namespace

// Colours are 0xAARRGGBB: 0xFFFF5252 is opaque with red FF, green 52 and blue 52. The master
// channel leaves the switch and gets white. Without a default case the compiler can warn when a
// new channel is not handled.
std::uint32_t curveChannelColor(CurveChannel channel) {
  switch (channel) {
    case CurveChannel::red:
      return 0xFFFF5252;
    case CurveChannel::green:
      return 0xFF69F0AE;
    case CurveChannel::blue:
      return 0xFF40C4FF;
    case CurveChannel::master:
      break;
  }
  return 0xFFFFFFFF;
}

void commitLegacyAdjustments(TimelineController& controller, ColorAdjustments adjustments,
                             const std::string& key) {
  // Works on a copy of the whole composition and replaces one field, so the rest of the reel is
  // committed as it was.
  ReelComposition next = controller.composition();
  next.colorAdjustments = std::move(adjustments);
  controller.commit(std::move(next), "grade-" + key);
}

// The controller is kept as a weak pointer, but the parameter holds it alive while build() locks
// it. The listener is added after build(), so a notification finds the widgets already made.
GradeWheelsPanel::GradeWheelsPanel(std::shared_ptr<TimelineController> controller,
                                   int64_t playheadMs, std::function<void()> openColour,
                                   PhotoMatchServices services)
    : controller_(controller),
      playheadMs_(playheadMs),
      openColour_(std::move(openColour)),
      services_(std::move(services)) {
  get_style_context()->add_class("grade-wheels-panel");
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  build();
  if (controller) listener_ = controller->addListener([this] { refresh(); });
}

// The listener captures this, so it has to be removed before the panel goes. An id of 0 means none
// was added, and a controller that is already gone needs no removal.
GradeWheelsPanel::~GradeWheelsPanel() {
  if (const auto controller = controller_.lock(); controller && listener_ != 0) {
    controller->removeListener(listener_);
  }
}

// Returns a copy that callers may change freely, or default settings once the controller is gone.
ColorAdjustments GradeWheelsPanel::current() const {
  const auto controller = controller_.lock();
  return controller ? controller->composition().colorAdjustments : ColorAdjustments{};
}

// A hue range without an entry reads as a default shift, so the sliders need no special case for
// it.
HslShift GradeWheelsPanel::shiftOf(const ColorAdjustments& adjustments) const {
  const auto* found = adjustments.hsl.find(range_);
  return found ? *found : HslShift{};
}

// The time is stored even when there is no scope, because a later build() starts its new ScopeView
// from it.
void GradeWheelsPanel::setPlayhead(int64_t playheadMs) {
  playheadMs_ = playheadMs;
  if (scope_) scope_->setPlayhead(playheadMs);
}

void GradeWheelsPanel::store(ColorAdjustments adjustments, const std::string& key) {
  // An edit made after the controller is gone is dropped.
  if (const auto controller = controller_.lock()) {
    commitLegacyAdjustments(*controller, std::move(adjustments), key);
  }
}

void GradeWheelsPanel::build() {
  // Removing the old column destroys its managed children, so the pointers to them are cleared
  // below. open_ is not, as both layouts create it again.
  if (column_) remove();
  reset_ = nullptr;
  scope_ = nullptr;
  channels_ = nullptr;
  curve_ = nullptr;
  wheels_ = {};
  chips_ = nullptr;
  hsl_ = {};
  const auto& texts = currentTexts();
  const auto controller = controller_.lock();
  // Records which layout is being built. refresh() compares it with the composition to notice a
  // graph that came or went, and a missing controller counts as no graph.
  builtWithGraph_ = controller && controller->composition().gradeGraph.has_value();
  const ColorAdjustments a = current();

  column_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
  column_->set_border_width(12);
  add(*column_);

  auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  header->get_style_context()->add_class("card");
  header->pack_start(*heading(texts.gradingTab()), Gtk::PACK_SHRINK);
  open_ = Gtk::manage(new Gtk::Button());
  auto* openContent = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  openContent->pack_start(*Gtk::manage(new MaterialIcon("palette", 18)), Gtk::PACK_SHRINK);
  openContent->pack_start(*Gtk::manage(new Gtk::Label(texts.openColorPage())), Gtk::PACK_SHRINK);
  open_->add(*openContent);
  open_->set_halign(Gtk::ALIGN_START);
  open_->signal_clicked().connect([this] {
    if (openColour_) openColour_();
  });
  header->pack_start(*open_, Gtk::PACK_SHRINK);
  column_->pack_start(*header, Gtk::PACK_SHRINK);
  // Only the header is needed here. The other widget pointers stay null, which is why refresh()
  // returns before using them in this layout.
  if (builtWithGraph_) {
    show_all();
    return;
  }

  column_->pack_start(
      *Gtk::manage(new PhotoMatchPanel(controller, std::nullopt, nullptr, services_)),
      Gtk::PACK_SHRINK);

  auto* resetRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  resetRow->pack_start(*heading(texts.colorWheels()), Gtk::PACK_EXPAND_WIDGET);
  reset_ = Gtk::manage(new Gtk::Button(texts.reset()));
  reset_->set_relief(Gtk::RELIEF_NONE);
  reset_->signal_clicked().connect([this] {
    // Starts from default settings and carries over the photo match, so a reset clears the manual
    // corrections but not the match.
    ColorAdjustments cleared;
    cleared.match = current().match;
    store(std::move(cleared), "reset");
  });
  resetRow->pack_end(*reset_, Gtk::PACK_SHRINK);
  column_->pack_start(*resetRow, Gtk::PACK_SHRINK);

  scope_ = Gtk::manage(new ScopeView(controller, services_.frames, playheadMs_));
  column_->pack_start(*scope_, Gtk::PACK_SHRINK);

  column_->pack_start(*heading(texts.curves()), Gtk::PACK_SHRINK);
  channels_ =
      Gtk::manage(new SegmentedChoice<CurveChannel>({{CurveChannel::master, "RGB"},
                                                     {CurveChannel::red, "R"},
                                                     {CurveChannel::green, "G"},
                                                     {CurveChannel::blue, "B"}},
                                                    channel_, [this](const CurveChannel& channel) {
                                                      // Switching the channel commits nothing, so no
                                                      // listener would run; refresh() is called directly
                                                      // to load that channel's curve and colour.
                                                      channel_ = channel;
                                                      refresh();
                                                    }));
  column_->pack_start(*channels_, Gtk::PACK_SHRINK);
  // One editor serves all four channels. It starts empty and is filled by refresh(), and its
  // callback reads channel_ at the time of the edit. The other curves are kept through the map
  // copy, and the channel name in the key keeps edits of different channels apart in the undo
  // history.
  curve_ =
      Gtk::manage(new CurveEditor({}, curveChannelColor(channel_), [this](const CurvePoints& k) {
        ColorAdjustments next = current();
        auto curves = next.curves.toMap();
        curves[channel_] = k;
        next.curves = std::move(curves);
        store(std::move(next), "curve-" + std::string(nameOf(channel_)));
      }));
  column_->pack_start(*curve_, Gtk::PACK_SHRINK);

  column_->pack_start(*heading(texts.colorWheels()), Gtk::PACK_SHRINK);
  auto* wheels = Gtk::manage(new Gtk::FlowBox());
  wheels->set_selection_mode(Gtk::SELECTION_NONE);
  wheels->set_min_children_per_line(1);
  wheels->set_max_children_per_line(3);
  wheels->set_homogeneous(true);
  const std::array<const char*, 3> names = {"Lift", "Gamma", "Gain"};
  const std::array<const char*, 3> keys = {"lift", "gamma", "gain"};
  // The index ties everything together: 0 is lift, 1 gamma and 2 gain, here and in refresh(). Both
  // i and key are captured by value because the callback outlives the loop.
  for (int i = 0; i < 3; ++i) {
    wheels_[i] = Gtk::manage(new ColorWheelControl(
        names[i], {}, [this, i, key = std::string(keys[i])](ColorTriple value) {
          ColorAdjustments next = current();
          (i == 0 ? next.lift : i == 1 ? next.gamma : next.gain) = value;
          store(std::move(next), key);
        }));
    wheels->add(*wheels_[i]);
  }
  column_->pack_start(*wheels, Gtk::PACK_SHRINK);

  column_->pack_start(*heading(texts.hslPerColor()), Gtk::PACK_SHRINK);
  std::vector<std::pair<HueRange, std::string>> ranges;
  // A range without a translated name falls back to its default label.
  for (const auto& [range, name] : hueRangeNames()) {
    ranges.emplace_back(
        range, localizedEnumLabel("HueRange", name).value_or(std::string(defaultLabelOf(range))));
  }
  chips_ = Gtk::manage(new ChoiceChips<HueRange>(ranges, range_, [this](const HueRange& range) {
    range_ = range;
    refresh();
  }));
  for (const auto& [range, name] : ranges) {
    if (auto* chip = chips_->chipOf(range)) {
      chip->set_image(*Gtk::manage(new HueDot(range)));
      // Without this, GTK may hide the dot, since button images next to a label follow a desktop
      // setting.
      chip->set_always_show_image(true);
    }
  }
  column_->pack_start(*chips_, Gtk::PACK_SHRINK);

  const std::array<std::string, 3> labels = {texts.hue(), texts.saturation(), texts.lightness()};
  for (int i = 0; i < 3; ++i) {
    NumberFieldConfig config;
    // Hue shifts by -30 to 30 and is shown in degrees; saturation and lightness run from -1 to 1
    // in the field's default format.
    config.min = i == 0 ? -30 : -1;
    config.max = i == 0 ? 30 : 1;
    config.defaultValue = 0;
    if (i == 0) config.format = formatDegrees;
    config.onChanged = [this, i](double v) { setHsl(i, v); };
    hsl_[i] = Gtk::manage(new LabeledSlider(labels[i], config));
    column_->pack_start(*hsl_[i], Gtk::PACK_SHRINK);
  }
  show_all();
  // The controls were created without stored values, so this first refresh() fills them in.
  refresh();
}

// The component must be 0 (hue), 1 (saturation) or 2 (lightness), as it also indexes kSuffix. Only
// that part of the selected range's shift changes: component 1 with 0.25 sets the saturation to
// 0.25, keeps hue and lightness, and commits under a key ending in "-s", so each slider of each
// range has its own undo key.
void GradeWheelsPanel::setHsl(int component, double value) {
  ColorAdjustments next = current();
  HslShift shift = shiftOf(next);
  (component == 0 ? shift.hue : component == 1 ? shift.saturation : shift.lightness) = value;
  auto shifts = next.hsl.toMap();
  shifts[range_] = shift;
  next.hsl = std::move(shifts);
  static constexpr std::array<const char*, 3> kSuffix = {"h", "s", "l"};
  store(std::move(next), "hsl-" + std::string(nameOf(range_)) + "-" + kSuffix[component]);
}

void GradeWheelsPanel::refresh() {
  const auto controller = controller_.lock();
  if (!controller) return;
  if (controller->composition().gradeGraph.has_value() != builtWithGraph_) {
    // build() updates builtWithGraph_ before it calls refresh() itself, so the nested call does
    // not come back here.
    build();
    return;
  }
  if (builtWithGraph_) return;
  const ColorAdjustments a = current();
  reset_->set_sensitive(!a.hasNeutralCorrections());
  channels_->select(channel_);
  const auto* points = a.curves.find(channel_);
  curve_->setColor(curveChannelColor(channel_));
  // A channel with no stored curve is passed on as an empty point list, which replaces the points
  // of the channel shown before.
  curve_->setPoints(points ? *points : CurvePoints{});
  wheels_[0]->setValue(a.lift);
  wheels_[1]->setValue(a.gamma);
  wheels_[2]->setValue(a.gain);
  chips_->select(range_);
  const HslShift shift = shiftOf(a);
  hsl_[0]->setValue(shift.hue);
  hsl_[1]->setValue(shift.saturation);
  hsl_[2]->setValue(shift.lightness);
}

}  // namespace tandrel
