/*
 * Edits the colour, enhance and stabilise settings of one clip through a column of controls.
 * build() makes the controls and wires the sliders and section resets to change(), which edits a
 * copy of the clip's settings and hands it to the controller with a suffix for that control.
 * refresh() goes the other way: it reads the panel's target and the controller's settings and
 * writes them into the widgets. These callbacks read `target_` when they fire, so a control made
 * once serves whichever clip refresh() found last.
 */
#include "editor/ui/library/library_adjust_tab.h"

#include <utility>
#include <vector>

#include "controls/brand_colors.h"
#include "controls/ui/inspector_action_row.h"
#include "controls/ui/inspector_header.h"
#include "controls/ui/inspector_hint.h"
#include "controls/ui/inspector_section.h"
#include "controls/ui/labeled_slider.h"
#include "controls/ui/linear_progress.h"
#include "controls/ui/segmented_choice.h"
#include "core/container.h"
#include "core/formatting.h"
#include "editor/library_panel_model.h"
#include "editor/library_providers.h"
#include "editor/ui/library/library_panel.h"
#include "l10n/current_texts.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"

namespace tandrel {

namespace {

// Labels go by position, so the cases must stay in the order of adjustColorControls(): index 3 is
// the temperature row, and 5 or above falls to the shadows.
std::string adjustColorLabel(std::size_t index) {
  const auto& texts = currentTexts();
  switch (index) {
    case 0:
      return texts.brightness();
    case 1:
      return texts.contrast();
    case 2:
      return texts.saturation();
    case 3:
      return texts.temperature();
    case 4:
      return texts.enhanceHighlights();
    default:
      return texts.enhanceShadows();
  }
}

}  // namespace

LibraryAdjustTab::LibraryAdjustTab(LibraryPanel& panel) : panel_(panel) {
  set_name("library-adjust-tab");
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  column_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  column_->set_border_width(8);
  add(*column_);
  notice_ = Gtk::make_managed<InspectorHint>(currentTexts().reelHasNoClips());
  notice_->set_name("library-adjust-notice");
  // Keeps a show_all() on a parent from revealing the notice; refresh() decides when it shows.
  notice_->set_no_show_all(true);
  column_->pack_start(*notice_, Gtk::PACK_SHRINK);
  content_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  content_->set_no_show_all(true);
  column_->pack_start(*content_, Gtk::PACK_SHRINK);
  // Sets the widget pointers that refresh() writes through, so it has to run first.
  build();
  content_->show_all();
  content_->hide();
  refresh();
}

LibraryAdjustTab::~LibraryAdjustTab() = default;

Gtk::Widget& LibraryAdjustTab::notice() { return *notice_; }

// Works on a copy, so the controller's own settings stay untouched until updateAdjustSettings()
// gets the edited whole. `edit` runs before this returns, which lets callers capture the new value
// by reference. Without a target nothing happens.
void LibraryAdjustTab::change(const std::string& suffix,
                              const std::function<void(SegmentSettings&)>& edit) {
  if (!target_) return;
  TimelineController& controller = panel_.controller();
  SegmentSettings settings = controller.composition().segmentSettings(*target_);
  edit(settings);
  updateAdjustSettings(controller, *target_, settings, suffix);
}

void LibraryAdjustTab::build() {
  const auto& texts = currentTexts();
  tandrel::Container& container = panel_.container();
  header_ = Gtk::make_managed<InspectorHeader>("tune", "", "");
  content_->pack_start(*header_, Gtk::PACK_SHRINK);

  auto* colorSection = Gtk::make_managed<InspectorSection>(container, texts.color(), true, [this] {
    change("color-reset", [](SegmentSettings& s) { s = withColorReset(s); });
  });
  colorSection->set_name("library-adjust-color");
  const auto& controls = adjustColorControls();
  // `color_` has six slots, so the list may hold at most six controls.
  for (std::size_t i = 0; i < controls.size(); ++i) {
    // Copied because the slider's callback keeps it after this pass of the loop. The reset value
    // is only a start, until refresh() writes the clip's own.
    const AdjustColorControl control = controls[i];
    NumberFieldConfig config;
    config.min = control.min;
    config.max = control.max;
    config.value = control.resetValue;
    config.defaultValue = control.resetValue;
    config.onChanged = [this, control](double value) {
      // `field` points to a member of the settings, so the same code serves each colour row.
      change(control.suffix, [&](SegmentSettings& s) { s.*control.field = value; });
    };
    color_[i] = Gtk::make_managed<LabeledSlider>(adjustColorLabel(i), config);
    colorSection->addChild(*color_[i]);
  }
  content_->pack_start(*colorSection, Gtk::PACK_SHRINK);

  auto* enhance =
      Gtk::make_managed<InspectorSection>(container, texts.enhanceVideo(), true, [this] {
        // This reset clears the measured levels along with both sliders, while the row's own
        // remove action clears only the levels.
        change("enh-reset", [](SegmentSettings& s) {
          s.denoise = 0;
          s.sharpen = 0;
          s.levels = {};
        });
      });
  enhance->set_name("library-adjust-enhance");
  NumberFieldConfig dn;
  dn.min = 0;
  dn.max = 1;
  dn.onChanged = [this](double value) {
    change("dn", [&](SegmentSettings& s) { s.denoise = value; });
  };
  denoise_ = Gtk::make_managed<LabeledSlider>(texts.reduceNoise(), dn);
  enhance->addChild(*denoise_);
  denoiseHint_ = Gtk::make_managed<InspectorHint>(texts.noiseReductionRenderHint());
  denoiseHint_->set_no_show_all(true);
  enhance->addChild(*denoiseHint_);
  NumberFieldConfig shp;
  shp.min = 0;
  shp.max = 2;
  shp.onChanged = [this](double value) {
    change("shp", [&](SegmentSettings& s) { s.sharpen = value; });
  };
  sharpen_ = Gtk::make_managed<LabeledSlider>(texts.sharpen(), shp);
  enhance->addChild(*sharpen_);
  levels_ = Gtk::make_managed<InspectorActionRow>(std::vector<InspectorActionRow::Action>{});
  enhance->addChild(*levels_);
  content_->pack_start(*enhance, Gtk::PACK_SHRINK);

  stabilize_ = Gtk::make_managed<InspectorSection>(container, texts.stabilize(), true, [this] {
    change("stb", [](SegmentSettings& s) { s.stabilization = std::nullopt; });
  });
  stabilize_->set_name("library-adjust-stabilize");
  // The button may be absent, hence the test; refresh() shows it only while there is a
  // stabilisation to drop.
  if (auto* reset = stabilize_->resetButton()) reset->set_no_show_all(true);
  progress_ = Gtk::make_managed<LinearProgress>(kBrandAccent, std::nullopt, 4);
  progress_->set_no_show_all(true);
  stabilize_->addChild(*progress_);
  // A choice does not go through change(): it starts the analysis of the clip with that strength.
  // Nothing starts without a clip, without an analysis function, or while the panel is already
  // stabilising.
  strength_ = Gtk::make_managed<SegmentedChoice<double>>(
      std::vector<std::pair<double, std::string>>{
          {0.25, texts.stabilizeLight()}, {0.5, texts.medium()}, {0.9, texts.stabilizeStrong()}},
      std::nullopt, [this](const double& strength) {
        const auto& run = panel_.container().read(libraryTabsProvider).runStabilizeAnalysis;
        if (!target_ || !run || panel_.stabilizing()) return;
        // The busy callback captures the panel, not the tab, so it depends on the panel's life
        // alone.
        LibraryPanel* panel = &panel_;
        run(
            panel_, panel_.container(), panel_.controller(), *target_, strength,
            [panel](bool busy) { panel->setStabilizing(busy); }, panel_.lifeToken());
      });
  // Clearing the choice leaves the stabilisation as it is.
  strength_->allowEmpty([this] { refresh(); });
  strength_->set_name("library-adjust-strength");
  stabilize_->addChild(*strength_);
  stabilize_->addChild(*Gtk::make_managed<InspectorHint>(texts.stabilizeHint()));
  content_->pack_start(*stabilize_, Gtk::PACK_SHRINK);

  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  buttons->set_homogeneous(true);
  resetAll_ = Gtk::make_managed<Gtk::Button>(texts.resetAll());
  resetAll_->set_name("library-adjust-reset-all");
  resetAll_->get_style_context()->add_class("outlined-button");
  resetAll_->signal_clicked().connect([this] {
    if (target_) resetAllAdjustments(panel_.controller(), *target_);
  });
  applyAll_ = Gtk::make_managed<Gtk::Button>(texts.applyToAllClips());
  applyAll_->set_name("library-adjust-apply-all");
  applyAll_->get_style_context()->add_class("tonal-button");
  applyAll_->signal_clicked().connect([this] {
    if (target_) applyAdjustToAll(panel_.controller(), *target_);
  });
  buttons->pack_start(*resetAll_);
  buttons->pack_start(*applyAll_);
  content_->pack_start(*buttons, Gtk::PACK_SHRINK);
}

// Can run any number of times, since it creates no widget itself and only updates those from
// build(). With no target it stops after swapping the notice for the content, so the hidden
// controls keep the last clip's values.
void LibraryAdjustTab::refresh() {
  target_ = panel_.adjustTarget();
  notice_->set_visible(!target_);
  content_->set_visible(target_.has_value());
  if (!target_) return;
  const auto& texts = currentTexts();
  const TimelineController& controller = panel_.controller();
  const SegmentSettings& settings = controller.composition().segmentSettings(*target_);
  // The sliders learn of a new clip before they get its values. `owner_` starts empty and keeps
  // the last clip when the target goes, so coming back to the same clip skips this step.
  if (owner_ != *target_) {
    owner_ = *target_;
    for (auto* slider : color_) slider->setOwner(owner_);
    denoise_->setOwner(owner_);
    sharpen_->setOwner(owner_);
  }
  const AdjustHeader header = adjustHeaderOf(controller, *target_);
  header_->setTitle(texts.clipAdjustmentsTitle(header.number),
                    texts.clipStartsHint(formatTimecode(header.startMs, false)));
  const auto& controls = adjustColorControls();
  for (std::size_t i = 0; i < controls.size(); ++i)
    color_[i]->setValue(settings.*controls[i].field);
  denoise_->setValue(settings.denoise);
  // A strength of 0 hides the hint; 0.1 already shows it.
  denoiseHint_->set_visible(settings.denoise > 0);
  sharpen_->setValue(settings.sharpen);

  const bool hasLevels = settings.hasLevels();
  const bool canMeasure =
      static_cast<bool>(panel_.container().read(libraryTabsProvider).autoLevelsForSegment);
  // The actions are listed anew each time because their number varies: one without levels, two
  // with them.
  std::vector<InspectorActionRow::Action> actions;
  std::function<void()> measure;
  // Bound to this clip's id by value, unlike the controls that read `target_` when used. Without
  // the provider's function the action stays empty, and the tooltip below says why.
  if (canMeasure) measure = [this, id = *target_] { panel_.autoLevelsForSegment(id); };
  actions.emplace_back(hasLevels ? texts.remeasureAutoLevels() : texts.autoLevels(), measure);
  if (hasLevels) {
    actions.emplace_back(texts.removeAutoLevels(),
                         [this] { change("lvl", [](SegmentSettings& s) { s.levels = {}; }); });
  }
  levels_->setActions(actions);
  levels_->set_tooltip_text(canMeasure ? "" : texts.featureNotAvailableYet());

  const bool stabilizing = panel_.stabilizing();
  progress_->set_visible(stabilizing);
  // Without a stabilisation no strength is selected, while a stored 0.5 is the value of the medium
  // choice.
  strength_->select(settings.stabilization ? std::optional<double>(settings.stabilization->strength)
                                           : std::nullopt);
  const bool canStabilize =
      static_cast<bool>(panel_.container().read(libraryTabsProvider).runStabilizeAnalysis);
  // Also insensitive while an analysis runs, in step with the check in the choice's callback; the
  // tooltip speaks only of an absent analysis function.
  strength_->set_sensitive(canStabilize && !stabilizing);
  strength_->set_tooltip_text(canStabilize ? "" : texts.featureNotAvailableYet());
  if (auto* reset = stabilize_->resetButton()) {
    reset->set_visible(settings.stabilization.has_value());
  }
}

}  // namespace tandrel
