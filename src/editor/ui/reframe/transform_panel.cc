/*
 * Builds the transform, blending and keyframe sections once and then keeps them in step with a
 * TransformPanelData value. Row callbacks compute a new value from the current data_ and pass it
 * to the callbacks stored in data_, without changing data_ themselves. The owner answers with
 * setData(), which replaces data_ and the playhead and runs refresh(). Each animatable row ends in
 * a KeyframeSlot, and all slots are fed from the same keyframe list.
 */
#include "editor/ui/reframe/transform_panel.h"

#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>

#include "controls/ui/compact_value_field.h"
#include "controls/ui/inspector_section.h"
#include "controls/ui/labeled_dropdown.h"
#include "controls/ui/labeled_field_row.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/slider_with_field.h"
#include "controls/ui/toggle_row.h"
#include "core/main_loop.h"
#include "editor/ui/inspector/keyframe_navigator.h"
#include "fx/transform_panel_values.h"
#include "l10n/current_texts.h"

namespace tandrel {

namespace {

// Rows that come and go keep their own visibility when the inspector shows
// everything.
void keepVisibility(Gtk::Widget& row) {
  // The order matters: show_all() does nothing on a widget that already has the flag, so the row
  // and its children are shown first.
  row.show_all();
  row.set_no_show_all(true);
}

// A row followed by its keyframe slot.
Gtk::Box& withSlot(Gtk::Widget& row, KeyframeSlot& slot) {
  // The line is managed, so the container it is added to becomes its owner; the reference stays
  // usable for as long as that container keeps it.
  auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
  line->pack_start(row, Gtk::PACK_EXPAND_WIDGET);
  line->pack_start(slot, Gtk::PACK_SHRINK);
  return *line;
}

}  // namespace

// Packs both the navigator and the gap, of which one is visible at a time. Until the first
// update() that is the gap.
KeyframeSlot::KeyframeSlot() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
  navigator_ = Gtk::make_managed<KeyframeNavigator>(KeyframeNavigator::Inputs{});
  gap_ = Gtk::make_managed<Gtk::Box>();
  // Fixes the width at 8 pixels and leaves the height to the layout (-1).
  gap_->set_size_request(8, -1);
  pack_start(*navigator_, Gtk::PACK_SHRINK);
  pack_start(*gap_, Gtk::PACK_SHRINK);
  keepVisibility(*navigator_);
  keepVisibility(*gap_);
  navigator_->hide();
}

// Presence of the list decides, not its length: an empty list still shows the navigator, while no
// list at all shows the gap.
void KeyframeSlot::update(const std::optional<KeyframeList>& keyframes, int64_t startMs,
                          int64_t endMs, int64_t playheadMs, std::function<void()> onToggle,
                          std::function<void(int64_t)> onSeek) {
  navigator_->set_visible(keyframes.has_value());
  gap_->set_visible(!keyframes);
  // The hidden navigator keeps its earlier inputs; they are replaced before it is of use again, as
  // each update with keys sets them all.
  if (!keyframes) return;
  navigator_->setInputs({.keyframes = *keyframes,
                         .itemStartMs = startMs,
                         .itemEndMs = endMs,
                         .playheadMs = playheadMs,
                         .onToggle = std::move(onToggle),
                         .onSeek = std::move(onSeek)});
}

// Reads the navigator's own flag, so the answer does not depend on whether the panel around it is
// on screen.
bool KeyframeSlot::showsButtons() const { return navigator_->get_visible(); }

// The rows start with neutral values such as 0 and get their real ones from refresh() at the very
// end, which needs every row and section to exist. Callbacks capture the panel and read data_ when
// they run, so they keep working after setData() has replaced it.
TransformPanel::TransformPanel(tandrel::Container& container, TransformPanelData data,
                               std::vector<TransformPreset> presets, int64_t playheadMs,
                               int canvasWidth, int canvasHeight, std::function<void(int64_t)> seek)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      data_(std::move(data)),
      playheadMs_(playheadMs),
      canvasWidth_(canvasWidth),
      canvasHeight_(canvasHeight),
      seek_(std::move(seek)) {
  get_style_context()->add_class("transform-panel");
  const auto& texts = currentTexts();
  // Records each slot in the order of the calls below: scale, second scale, position, rotation,
  // opacity. keyframeSlots() exposes that order, so moving a call changes what an index means.
  auto slot = [this] {
    auto* s = Gtk::make_managed<KeyframeSlot>();
    slots_.push_back(s);
    return s;
  };

  transformSection_ =
      Gtk::make_managed<InspectorSection>(container, texts.transformSection(), true, [this] {
        runGuarded([&] {
          if (data_.onReset) data_.onReset(true, false);
        });
      });
  transformSection_->set_name("transform-section");

  // Each slider edit starts from the full current transform and changes its own part, so the owner
  // receives a complete value; the key "w" says which part was edited.
  scale_ = Gtk::make_managed<SliderWithField>(
      texts.scale(), 0, kScalePercentMin, kScalePercentMax, "%",
      [this](double v) { changeTransform("w", withScalePercent(data_.transform, v).transform); });
  scale_->set_name("transform-scale");
  scaleLine_ = &withSlot(*scale_, *slot());
  scaleY_ = Gtk::make_managed<SliderWithField>(
      texts.scaleY(), 0, kScalePercentMin, kScalePercentMax, "%", [this](double v) {
        runGuarded([&] {
          // The percentage is turned into a stretch relative to the current scale. When no stretch
          // can be derived, the edit is dropped and nothing is reported.
          const auto stretch = stretchForPercent(data_.transform, v);
          if (stretch && data_.onStretchChange) data_.onStretchChange(*stretch);
        });
      });
  scaleY_->set_name("transform-scale-y");
  scaleYLine_ = &withSlot(*scaleY_, *slot());
  uniform_ =
      Gtk::make_managed<ToggleRow>(texts.uniformScale(), std::nullopt, true, [this](bool on) {
        // With a stretch of 1.4, switching on reports 1.0 and so returns to the item's own aspect;
        // switching off reports the 1.4 again.
        runGuarded([&] {
          // Off keeps the stretch: nothing changes until it is changed elsewhere.
          if (data_.onStretchChange) data_.onStretchChange(on ? 1.0 : data_.stretch);
        });
      });
  uniform_->set_name("transform-uniform");

  auto* position = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  // Gives both fields the same width whatever their content.
  position->set_homogeneous(true);
  posX_ = Gtk::make_managed<CompactValueField>(
      0,
      [this](double v) {
        // The field works in pixels while the transform does not, so the canvas width is needed to
        // convert; the vertical field uses the height in the same way.
        changeTransform("x", withPixelsX(data_.transform, v, canvasWidth_).transform);
      },
      texts.axisX());
  posX_->set_name("transform-x");
  posY_ = Gtk::make_managed<CompactValueField>(
      0,
      [this](double v) {
        changeTransform("y", withPixelsY(data_.transform, v, canvasHeight_).transform);
      },
      texts.axisY());
  posY_->set_name("transform-y");
  position->pack_start(*posX_);
  position->pack_start(*posY_);
  auto* positionRow = Gtk::make_managed<LabeledFieldRow>(texts.position(), position);
  // Both position fields share one slot.
  auto& positionLine = withSlot(*positionRow, *slot());

  rotation_ = Gtk::make_managed<SliderWithField>(
      texts.rotate(), 0, kRotationMin, kRotationMax, "°",
      [this](double v) { changeTransform("rot", withRotation(data_.transform, v).transform); });
  rotation_->set_name("transform-rotation");
  auto& rotationLine = withSlot(*rotation_, *slot());

  auto* alignRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 2);
  alignRow->set_name("transform-align");
  struct Align {
    TransformAlignment alignment;
    const char* icon;
    const std::string& tooltip;
  };
  // The array order is also the index order of alignButton(): 0 is left, 2 is right, 3 is top and
  // 5 is bottom.
  const std::array<Align, 6> aligns{{
      {TransformAlignment::left, "format_align_left", texts.alignLeft()},
      {TransformAlignment::centerHorizontally, "format_align_center", texts.centerHorizontally()},
      {TransformAlignment::right, "format_align_right", texts.alignRight()},
      {TransformAlignment::top, "vertical_align_top", texts.alignTop()},
      {TransformAlignment::centerVertically, "vertical_align_center", texts.centerVertically()},
      {TransformAlignment::bottom, "vertical_align_bottom", texts.alignBottom()},
  }};
  for (std::size_t i = 0; i < aligns.size(); ++i) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_relief(Gtk::RELIEF_NONE);
    button->add(*Gtk::make_managed<MaterialIcon>(aligns[i].icon, 18));
    nameIconButton(*button, aligns[i].tooltip);
    button->signal_clicked().connect([this, alignment = aligns[i].alignment] {
      // The transform carries only a width (its scale), so the item's height has to come
      // separately from data_.
      changeTransform("align", aligned(data_.transform, alignment, data_.heightFraction).transform);
    });
    align_[i] = button;
    alignRow->pack_start(*button, Gtk::PACK_EXPAND_WIDGET);
  }

  transformSection_->addChild(*scaleLine_);
  transformSection_->addChild(*scaleYLine_);
  transformSection_->addChild(*uniform_);
  transformSection_->addChild(positionLine);
  transformSection_->addChild(rotationLine);
  transformSection_->addChild(*alignRow);
  // Presets are fixed at construction: setData() does not touch them, and an empty list makes no
  // row.
  if (!presets.empty()) {
    auto* presetRow = Gtk::make_managed<Gtk::FlowBox>();
    presetRow->set_name("transform-presets");
    presetRow->set_selection_mode(Gtk::SELECTION_NONE);
    presetRow->set_homogeneous(false);
    presetRow->set_column_spacing(6);
    presetRow->set_row_spacing(6);
    for (auto& preset : presets) {
      auto* button = Gtk::make_managed<Gtk::Button>(preset.label);
      button->get_style_context()->add_class("choice-chip");
      // The action is moved out of the local preset into the button's handler, which owns it from
      // here on. The label has already been used by then.
      button->signal_clicked().connect([action = std::move(preset.action)] {
        runGuarded([&] {
          if (action) action();
        });
      });
      presetRow->add(*button);
    }
    transformSection_->addChild(*presetRow);
  }
  // refresh() shows and hides these three rows. The cast gives the list one element type, as the
  // other two entries are already plain widgets.
  for (Gtk::Widget* row : {scaleLine_, scaleYLine_, static_cast<Gtk::Widget*>(uniform_)}) {
    keepVisibility(*row);
  }
  pack_start(*transformSection_, Gtk::PACK_SHRINK);

  blendingSection_ = Gtk::make_managed<InspectorSection>(container, texts.blending(), true, [this] {
    runGuarded([&] {
      if (data_.onReset) data_.onReset(false, true);
    });
  });
  blendingSection_->set_name("blending-section");
  opacity_ = Gtk::make_managed<SliderWithField>(texts.opacity(), 0, 0, 100, "%", [this](double v) {
    changeTransform("op", withOpacityPercent(data_.transform, v).transform);
  });
  opacity_->set_name("transform-opacity");
  opacityLine_ = &withSlot(*opacity_, *slot());
  // A blend change is reported without a key, unlike the transform edits. The initial "normal" is
  // replaced in refresh() if the item has a blend mode.
  blendRow_ = Gtk::make_managed<LabeledDropdown<OverlayBlend>>(
      texts.blending(), OverlayBlend::normal, overlayBlendOptions(), [this](OverlayBlend blend) {
        runGuarded([&] {
          if (data_.onBlendChange) data_.onBlendChange(blend);
        });
      });
  blendRow_->set_name("transform-blend");
  blendingSection_->addChild(*opacityLine_);
  blendingSection_->addChild(*blendRow_);
  keepVisibility(*opacityLine_);
  keepVisibility(*blendRow_);
  pack_start(*blendingSection_, Gtk::PACK_SHRINK);
  // Flagged after its rows, so showing the section here passes over them and leaves their
  // visibility to refresh().
  keepVisibility(*blendingSection_);

  keyframeSection_ = Gtk::make_managed<InspectorSection>(container, texts.keyframeGraphTitle());
  keyframeSection_->set_name("keyframe-section");
  // The graph starts with empty inputs and receives real ones only when refresh() finds something
  // to list.
  graph_ = Gtk::make_managed<KeyframeGraph>(KeyframeGraph::Inputs{});
  keyframeSection_->addChild(*graph_);
  pack_start(*keyframeSection_, Gtk::PACK_SHRINK);
  keepVisibility(*keyframeSection_);

  refresh();
}

TransformPanel::~TransformPanel() = default;

// Covers the six rows that take numbers; the switch and the blend list are not tied to an owner.
void TransformPanel::setOwner(const std::string& owner) {
  for (auto* row : {scale_, scaleY_, rotation_, opacity_}) row->setOwner(owner);
  posX_->setOwner(owner);
  posY_->setOwner(owner);
}

void TransformPanel::setData(TransformPanelData data, int64_t playheadMs) {
  // Replaces values and callbacks together, so a member the caller leaves out falls back to its
  // default and its callback is gone.
  data_ = std::move(data);
  playheadMs_ = playheadMs;
  refresh();
}

// Reports the new transform but leaves data_.transform as it was. Until the owner calls setData(),
// another edit starts from the same old transform and would not include this one.
void TransformPanel::changeTransform(const std::string& key, const TransformSample& transform) {
  runGuarded([&] {
    if (data_.onTransformChange) data_.onTransformChange(transform, key);
  });
}

// Copies data_ into the rows and decides which of them show. It reports nothing itself, and can
// run again at any time after construction.
void TransformPanel::refresh() {
  const auto& texts = currentTexts();
  const TransformSample& t = data_.transform;
  const bool uniform = isUniformStretch(data_.stretch);

  scaleLine_->set_visible(data_.showScale);
  // With a separate vertical scale on view, this row stands for the horizontal one and is labelled
  // so.
  scale_->setLabel(uniform ? texts.scale() : texts.scaleX());
  scale_->setValue(scalePercentOf(t));
  // A hidden row is brought up to date when it shows: a number box's new
  // text costs as much as the rest of the panel.
  scaleYLine_->set_visible(data_.showScale && !uniform);
  if (scaleYLine_->get_visible()) scaleY_->setValue(stretchedScalePercentOf(t, data_.stretch));
  uniform_->set_visible(data_.showUniform);
  uniform_->setValue(uniform);
  posX_->setValue(pixelsFromCentre(t.x, canvasWidth_));
  posY_->setValue(pixelsFromCentre(t.y, canvasHeight_));
  rotation_->setValue(t.rotation);

  // The section goes only when both of its rows would be hidden.
  blendingSection_->set_visible(data_.showOpacity || data_.blend.has_value());
  opacityLine_->set_visible(data_.showOpacity);
  // The row counts in percent from 0 to 100, so an opacity of 0.35 shows as 35.
  opacity_->setValue(t.opacity * 100);
  blendRow_->set_visible(data_.blend.has_value());
  if (data_.blend) blendRow_->setValue(*data_.blend);

  // Looks up data_.addKeyframe at the time of the click, so a slot calls the callback given last,
  // and an empty one is skipped.
  const auto addKeyframe = [this] {
    runGuarded([&] {
      if (data_.addKeyframe) data_.addKeyframe();
    });
  };
  // The keys belong to the item as a whole and not to one row, so each slot gets the same list and
  // the same callbacks.
  for (KeyframeSlot* s : slots_) {
    s->update(data_.keyframes, data_.startMs, data_.endMs, playheadMs_, addKeyframe, seek_);
  }

  // A list with one key stays hidden, as does one the owner gives no edit callback for.
  const bool listShown =
      data_.keyframes && data_.keyframes->size() >= 2 && static_cast<bool>(data_.editKeyframes);
  keyframeSection_->set_visible(listShown);
  if (listShown) {
    // Start 2000 and end 5000 give a duration of 3000.
    graph_->setInputs({.keyframes = *data_.keyframes,
                       .itemStartMs = data_.startMs,
                       .durationMs = data_.endMs - data_.startMs,
                       .playheadMs = playheadMs_,
                       .onChanged = data_.editKeyframes,
                       .onSeek = seek_});
  }
}

}  // namespace tandrel
