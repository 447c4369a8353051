/*
 * Shows and edits a canvas background, a segment's own or the reel's, as a column of rows built
 * once. A change in a row goes through runGuarded() into edits_; when the controller reports a
 * change, refresh() reads the state back and updates the values and visibility of the rows.
 * Picking a fill may lead on to the file chooser, whose result takes the same way through edits_.
 * The listener is registered after the rows exist, because refresh() uses them unchecked, and is
 * removed in the destructor.
 */
#include "editor/ui/inspector/canvas_settings_panel.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "color/ui/color_swatch_view.h"
#include "controls/compact_value.h"
#include "controls/ui/inspector_action_row.h"
#include "controls/ui/inspector_hint.h"
#include "controls/ui/labeled_dropdown.h"
#include "controls/ui/labeled_field_row.h"
#include "controls/ui/labeled_slider.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/weak_widget.h"
#include "core/main_loop.h"
#include "fx/canvas_image_chooser.h"
#include "l10n/current_texts.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"

namespace tandrel {

namespace {

// Rows that come and go with the background keep their own visibility when
// the inspector shows everything.
void packToggledRow(Gtk::Box& column, Gtk::Widget& row) {
  // The order matters: GTK's show_all() skips a widget that has no-show-all set, so the row's
  // children must be shown first. From then on set_visible() alone decides whether the row
  // appears.
  row.show_all();
  row.set_no_show_all(true);
  column.pack_start(row, Gtk::PACK_SHRINK);
}

}  // namespace

CanvasSettingsPanel::CanvasSettingsPanel(TimelineController& controller,
                                         std::optional<std::string> segmentId, Messenger& messenger)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      controller_(controller),
      messenger_(messenger),
      edits_(controller, segmentId) {
  get_style_context()->add_class("canvas-settings-panel");
  const auto& texts = currentTexts();
  const auto state = edits_.state();

  LabeledDropdown<std::optional<CanvasFill>>::Options options;
  // The empty value means the segment has no fill of its own and follows the reel. The reel has
  // nothing to follow, so it gets only the three real fills.
  if (segmentId) options.emplace_back(std::nullopt, texts.backgroundSameAsReel());
  options.emplace_back(CanvasFill::color, texts.color());
  options.emplace_back(CanvasFill::blur, texts.blur());
  options.emplace_back(CanvasFill::image, texts.image());
  fill_ = Gtk::make_managed<LabeledDropdown<std::optional<CanvasFill>>>(
      texts.canvasBackground(), state.dropdownValue(), std::move(options),
      [this](std::optional<CanvasFill> fill) { runGuarded([&] { fillChosen(fill); }); });
  fill_->set_name("canvas-fill");
  pack_start(*fill_, Gtk::PACK_SHRINK);

  // Decided once, at construction: without the field color_ stays null, which is why refresh()
  // tests it.
  if (state.showsColorField()) {
    // Choosing no colour is not offered: the fill needs one.
    color_ = Gtk::make_managed<ColorSwatchField>(
        texts.canvasBackgroundColor(), ArgbColor(controller.composition().backgroundColor),
        [this](std::optional<ArgbColor> argb) {
          runGuarded([&] {
            edits_.setBackgroundColor(argb ? std::optional<int64_t>(*argb) : std::nullopt);
          });
        },
        false);
    color_->set_name("canvas-background-color");
    pack_start(*color_, Gtk::PACK_SHRINK);
  }

  imageName_ = Gtk::make_managed<Gtk::Label>();
  imageName_->set_name("canvas-image-name");
  imageName_->set_xalign(0);
  imageName_->set_ellipsize(Pango::ELLIPSIZE_END);
  // Together with the ellipsis this keeps the label's requested width tiny, so a long file name is
  // cut at its end instead of widening the inspector.
  imageName_->set_max_width_chars(1);
  auto* choose = Gtk::make_managed<Gtk::Button>();
  choose->set_name("canvas-choose-image");
  choose->get_style_context()->add_class("flat");
  choose->add(*Gtk::make_managed<MaterialIcon>("folder_open", 18));
  nameIconButton(*choose, texts.chooseImage());
  choose->signal_clicked().connect([this] { runGuarded([&] { chooseImage(); }); });
  imageRow_ = Gtk::make_managed<LabeledFieldRow>(texts.image(), imageName_, choose);
  imageRow_->set_name("canvas-image");
  packToggledRow(*this, *imageRow_);

  blur_ = Gtk::make_managed<LabeledSlider>(
      texts.blur(),
      NumberFieldConfig{.value = double(state.sliderValue()),
                        .min = 0,
                        .max = 100,
                        .onChanged = [this](double v) { runGuarded([&] { edits_.setBlur(v); }); },
                        .format = formatWholeNumber,
                        .divisions = 100});
  blur_->set_name("canvas-blur");
  blur_->setOwner(state.keyPrefix);
  packToggledRow(*this, *blur_);

  applyToAll_ = Gtk::make_managed<InspectorActionRow>(std::vector<InspectorActionRow::Action>{
      {texts.applyToAllClips(), [this] { runGuarded([&] { edits_.applyToAll(); }); }}});
  applyToAll_->set_name("canvas-apply-to-all");
  packToggledRow(*this, *applyToAll_);

  pack_start(*Gtk::make_managed<InspectorHint>(texts.backgroundFillNote()), Gtk::PACK_SHRINK);

  // Registered last, since a call from the controller runs refresh() on all the rows. The direct
  // call after it sets the first visibility: packToggledRow() leaves its rows shown.
  listener_ = controller_.addListener([this] { refresh(); });
  refresh();
}

// The controller outlives the panel and the listener captures this, so a listener left behind
// would run on a destroyed panel.
CanvasSettingsPanel::~CanvasSettingsPanel() { controller_.removeListener(listener_); }

void CanvasSettingsPanel::setSegmentId(const std::string& segmentId) {
  // edits_ moves first: the key prefix and the values read next must be those of the new segment.
  edits_.setSegment(segmentId);
  blur_->setOwner(edits_.state().keyPrefix);
  refresh();
}

void CanvasSettingsPanel::refresh() {
  const auto state = edits_.state();
  fill_->setValue(state.dropdownValue());
  if (color_) color_->picker().setValue(ArgbColor(controller_.composition().backgroundColor));

  imageRow_->set_visible(state.showsImageRow());
  // The name is a view into the path: the path must outlive it.
  const std::string path = state.effective.imagePath.value_or("");
  const auto name = canvasImageFileName(path);
  // Unchanged, it is left alone: a label's text set again lays it out again.
  const std::string shownName = name.empty() ? currentTexts().none() : std::string(name);
  if (imageName_->get_text().raw() != shownName) imageName_->set_text(shownName);

  blur_->set_visible(state.showsBlurSlider());
  const auto& texts = currentTexts();
  // With the blur fill chosen the slider is labelled as its strength; with another fill the label
  // has to name the blur itself.
  blur_->setLabel(state.effective.fill == CanvasFill::blur ? texts.strength() : texts.blur());
  blur_->setValue(state.sliderValue());

  applyToAll_->set_visible(state.showsApplyToAll());
}

void CanvasSettingsPanel::fillChosen(std::optional<CanvasFill> fill) {
  // A true result asks for an image to be picked next. On false nothing is updated here.
  if (edits_.chooseFill(fill)) chooseImage();
}

void CanvasSettingsPanel::chooseImage() {
  // The panel can be destroyed while the chooser is open. The weak handle is taken before the call
  // and tested before any member is touched again.
  const WeakWidget self(*this);
  const auto path = chooseCanvasImage(messenger_);
  if (self.get() == nullptr) return;
  edits_.setImage(path);
  // A cancelled choice commits nothing: the dropdown goes back to the fill
  // that is stored.
  refresh();
}

}  // namespace tandrel
