/*
 * Lays out the translation controls once, in the constructor, and afterwards updates those widgets
 * in place. Data runs in a loop: refresh() reads the controller's caption track into the widgets,
 * and a changed setting goes through change(), which edits a copy of the track and hands it to
 * onChanged_. The owner has to store that track and call refresh() again, since the section does
 * neither after a change. Opening the dialog and removing the translation skip this loop and work
 * with the controller directly.
 */
#include "editor/ui/captions/caption_translation_section.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <cmath>

#include "ai/reel_suggestion.h"
#include "captions/caption_track.h"
#include "captions/caption_translation.h"
#include "captions/ui/caption_preset_chooser.h"
#include "controls/ui/inspector_hint.h"
#include "controls/ui/inspector_section.h"
#include "controls/ui/labeled_dropdown.h"
#include "controls/ui/labeled_slider.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/text_style.h"
#include "core/main_loop.h"
#include "editor/ui/captions/caption_translation_dialog.h"
#include "l10n/current_texts.h"
#include "l10n/enum_labels.h"
#include "timeline/ops/caption_translation_edit.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"

namespace tandrel {
namespace {

std::string translationSectionPercent(double value) {
  return std::to_string(std::lround(value * 100)) + "%";
}

LabeledDropdown<CaptionTranslationMode>::Options translationModeOptions() {
  const auto& texts = currentTexts();
  return {{CaptionTranslationMode::bilingual, texts.translationModeBilingual()},
          {CaptionTranslationMode::replace, texts.translationModeReplace()}};
}

LabeledDropdown<CaptionHighlight>::Options translationHighlightOptions() {
  LabeledDropdown<CaptionHighlight>::Options options;
  for (auto value : {CaptionHighlight::karaoke, CaptionHighlight::activeWord,
                     CaptionHighlight::popWord, CaptionHighlight::none}) {
    // A value without a localized label falls back to its default label, so it still gets an
    // entry.
    auto label = localizedEnumLabel("CaptionHighlight", nameOf(value));
    options.emplace_back(value, label ? *label : std::string(defaultLabelOf(value)));
  }
  return options;
}

}  // namespace

// Scans the choices for an exact match; a language typed by hand in the dialog is normally not
// among them, so the summary shows it as it was stored.
std::string languageLabelOf(const std::string& value) {
  for (const AiLanguageChoice& choice : aiLanguageChoices) {
    if (choice.value == value) return aiLanguageChoiceLabel(choice);
  }
  return value;
}

// Segments are grouped by asset, so the group sizes are added up: two assets with 3 and 4 segments
// give 7.
int translatedSegmentCount(const CaptionTranslation& translation) {
  int count = 0;
  for (const auto& [asset, segments] : translation.segments) {
    count += static_cast<int>(segments.size());
  }
  return count;
}

CaptionTranslationSection::CaptionTranslationSection(tandrel::Container& container,
                                                     TimelineController& controller,
                                                     OnChanged onChanged)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      container_(container),
      controller_(controller),
      onChanged_(std::move(onChanged)) {
  set_name("caption-translation-section");
  const auto& texts = currentTexts();
  const CaptionTrack& track = controller_.composition().captions;
  // The widgets need starting values even when the track has no translation, so a default one
  // supplies them. It is never stored: rows_ is hidden in that case, and refresh() puts in the
  // real values once there are some.
  const CaptionTranslation shown = track.translation.value_or(CaptionTranslation{});

  translate_ = Gtk::make_managed<Gtk::Button>();
  translate_->set_name("caption-translate");
  translate_->get_style_context()->add_class("flat");
  translate_->get_style_context()->add_class("section-action");
  auto* action = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
  action->pack_start(*Gtk::make_managed<MaterialIcon>("translate", 14), Gtk::PACK_SHRINK);
  translateLabel_ = Gtk::make_managed<Gtk::Label>();
  action->pack_start(*translateLabel_, Gtk::PACK_SHRINK);
  translate_->add(*action);
  translate_->signal_clicked().connect([this] {
    runGuarded([this] { openCaptionTranslationDialog(*this, container_, controller_); });
  });
  section_ = Gtk::make_managed<InspectorSection>(container, texts.translation(), true, nullptr,
                                                 translate_);

  emptyHint_ = Gtk::make_managed<InspectorHint>(texts.translateCaptionsHint());
  // Keeps a show_all() on a parent from revealing the hint; refresh() decides whether it is
  // visible.
  emptyHint_->set_no_show_all(true);
  section_->addChild(*emptyHint_);

  rows_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
  // The same holds for the rows. It also stops show_all() from reaching their children, which is
  // why refresh() shows those itself.
  rows_->set_no_show_all(true);
  summary_ = Gtk::make_managed<Gtk::Label>();
  summary_->set_name("caption-translation-summary");
  summary_->set_xalign(0);
  summary_->set_line_wrap(true);
  styleLabel(*summary_, {.size = 12});
  rows_->pack_start(*summary_, Gtk::PACK_SHRINK);
  mode_ = Gtk::make_managed<LabeledDropdown<CaptionTranslationMode>>(
      texts.mode(), shown.mode, translationModeOptions(), [this](CaptionTranslationMode mode) {
        change([mode](CaptionTranslation& t) { t.mode = mode; }, "tr-mode");
      });
  rows_->pack_start(*mode_, Gtk::PACK_SHRINK);

  bilingualRows_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
  bilingualRows_->pack_start(*Gtk::make_managed<InspectorHint>(texts.translationSecondLine()),
                             Gtk::PACK_SHRINK);
  presets_ =
      Gtk::make_managed<CaptionPresetChooser>(shown.style, [this](const CaptionStyle& style) {
        // Capturing the style by reference is enough because change() runs the edit before it
        // returns.
        change([&style](CaptionTranslation& t) { t.style = style; }, "tr-preset");
      });
  bilingualRows_->pack_start(*presets_, Gtk::PACK_SHRINK);
  highlight_ = Gtk::make_managed<LabeledDropdown<CaptionHighlight>>(
      texts.highlight(), shown.highlight, translationHighlightOptions(),
      [this](CaptionHighlight value) {
        change([value](CaptionTranslation& t) { t.highlight = value; }, "tr-hl");
      });
  bilingualRows_->pack_start(*highlight_, Gtk::PACK_SHRINK);
  y_ = Gtk::make_managed<LabeledSlider>(
      texts.positionY(),
      NumberFieldConfig{
          .value = shown.y,
          .min = 0.05,
          .max = 0.95,
          .onChanged =
              [this](double y) { change([y](CaptionTranslation& t) { t.y = y; }, "tr-y"); },
          .format = translationSectionPercent});
  y_->setOwner("translation");
  bilingualRows_->pack_start(*y_, Gtk::PACK_SHRINK);
  rows_->pack_start(*bilingualRows_, Gtk::PACK_SHRINK);

  auto* chips = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  remove_ = Gtk::make_managed<Gtk::Button>(texts.translationRemove());
  remove_->set_name("caption-translation-remove");
  remove_->get_style_context()->add_class("action-chip");
  // Goes straight to the controller because change() can edit a translation but not take it away.
  remove_->signal_clicked().connect(
      [this] { runGuarded([this] { setCaptionTranslation(controller_, std::nullopt); }); });
  chips->pack_start(*remove_, Gtk::PACK_SHRINK);
  rows_->pack_start(*chips, Gtk::PACK_SHRINK);
  section_->addChild(*rows_);
  pack_start(*section_, Gtk::PACK_SHRINK);
  refresh();
}

void CaptionTranslationSection::refresh() {
  const auto& texts = currentTexts();
  const auto& translation = controller_.composition().captions.translation;
  translateLabel_->set_text(translation ? texts.translationTranslateAgain()
                                        : texts.translateCaptions());
  // Hint and translation exclude each other, so equal values mean the hint is wrong: visible
  // although a translation exists, or hidden although there is none.
  if (emptyHint_->get_visible() == translation.has_value()) {
    emptyHint_->set_visible(!translation);
  }
  if (rows_->get_visible() != translation.has_value()) {
    rows_->set_visible(translation.has_value());
    if (translation) rows_->show_all_children();
  }
  if (!translation) return;
  summary_->set_text(texts.translationSummary(languageLabelOf(translation->language),
                                              translatedSegmentCount(*translation)));
  mode_->setValue(translation->mode);
  const bool bilingual = translation->mode == CaptionTranslationMode::bilingual;
  // In replace mode these controls are hidden and keep their old values; the call that shows them
  // again also refills them here.
  if (bilingual) {
    presets_->setValue(translation->style);
    highlight_->setValue(translation->highlight);
    y_->setValue(translation->y);
  }
  // Has to follow the show_all_children() on rows_, which reveals bilingualRows_ whatever the mode
  // is; in replace mode it is hidden again here.
  if (bilingualRows_->get_visible() != bilingual) {
    bilingualRows_->set_visible(bilingual);
    if (bilingual) bilingualRows_->show_all_children();
  }
}

// Works on a copy, so the controller's track stays as it is until the owner stores the new one.
// With no translation the change is dropped, and without an onChanged_ callback the edited copy is
// discarded.
void CaptionTranslationSection::change(const std::function<void(CaptionTranslation&)>& edit,
                                       const std::string& key) {
  CaptionTrack track = controller_.composition().captions;
  if (!track.translation) return;
  edit(*track.translation);
  if (onChanged_) onChanged_(std::move(track), key);
}

}  // namespace tandrel
