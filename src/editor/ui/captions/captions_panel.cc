/*
 * Builds the inspector panel for the reel's captions and keeps its controls matched to the
 * controller's stored track. A setting changed here is usually written into a fresh copy of that
 * track and goes through commit() with a key for the control. In the other direction a controller
 * listener runs refresh(), which puts the stored values back into the existing widgets. Switching
 * on, changing the word count and regenerating can also run operations that produce caption lines.
 * The line editor is the exception to the fixed layout: it comes and goes with the selected line.
 */
#include "editor/ui/captions/captions_panel.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <cmath>

#include "captions/caption_track.h"
#include "captions/ui/caption_preset_chooser.h"
#include "captions/ui/caption_style_editor.h"
#include "controls/ui/confirm_dialog.h"
#include "controls/ui/inspector_header.h"
#include "controls/ui/inspector_hint.h"
#include "controls/ui/inspector_section.h"
#include "controls/ui/labeled_dropdown.h"
#include "controls/ui/labeled_slider.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/toggle_row.h"
#include "controls/ui/weak_widget.h"
#include "core/main_loop.h"
#include "core/trim_white_space.h"
#include "editor/ui/captions/caption_keywords_action.h"
#include "editor/ui/captions/caption_line_editor.h"
#include "editor/ui/captions/caption_translation_section.h"
#include "editor/ui/inspector/retire_widget.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "l10n/enum_labels.h"
#include "timeline/ops/caption_generation.h"
#include "timeline/ops/caption_lines.h"
#include "timeline/reel.h"
#include "timeline/reel_composition.h"

namespace tandrel {
namespace {

std::string captionsPanelPercent(double value) {
  return std::to_string(std::lround(value * 100)) + "%";
}

std::string captionsPanelWhole(double value) { return std::to_string(std::lround(value)); }

std::string joinedKeywords(const SharedList<std::string>& keywords, const std::string& separator) {
  std::string joined;
  for (const std::string& keyword : keywords) {
    if (!joined.empty()) joined += separator;
    joined += keyword;
  }
  return joined;
}

template <class T>
typename LabeledDropdown<T>::Options captionsPanelOptions(const char* enumName,
                                                          std::initializer_list<T> values) {
  typename LabeledDropdown<T>::Options options;
  for (T value : values) {
    auto label = localizedEnumLabel(enumName, nameOf(value));
    options.emplace_back(value, label ? *label : std::string(defaultLabelOf(value)));
  }
  return options;
}

Gtk::Box* panelBlock() { return Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6); }

}  // namespace

// Cuts the text at the commas, trims each part, drops empty ones and stores the rest as
// keywordKey() returns them. "one, ,two," yields two keywords; empty text yields none. Repeated
// words are not filtered out here.
std::vector<std::string> parseCaptionKeywords(const std::string& text) {
  std::vector<std::string> keywords;
  size_t from = 0;
  for (;;) {
    // The search is by byte, which cannot split a character: in UTF-8 no multi-byte character
    // contains the byte of a comma.
    const size_t comma = text.find(',', from);
    const size_t end = comma == std::string::npos ? text.size() : comma;
    std::string part = trimWhiteSpace(text.substr(from, end - from));
    if (!part.empty()) keywords.push_back(keywordKey(part));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return keywords;
}

// Takes the starting values from the stored track, while the callbacks look the track up again, so
// a later edit does not write back values from the time of construction. lineId may be empty or
// name a line that does not exist; the panel then has no line editor.
CaptionsPanel::CaptionsPanel(tandrel::Container& container, TimelineController& controller,
                             std::optional<std::string> lineId, int64_t playheadMs)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      container_(container),
      controller_(controller),
      lineId_(std::move(lineId)),
      playheadMs_(playheadMs) {
  set_name("captions-panel");
  get_style_context()->add_class("captions-panel");
  const auto& texts = currentTexts();
  const CaptionTrack& track = controller_.composition().captions;

  on_ = Gtk::make_managed<Gtk::Switch>();
  on_->set_name("captions-on");
  on_->get_style_context()->add_class("captions-panel-switch");
  on_->set_valign(Gtk::ALIGN_CENTER);
  on_->set_active(track.enabled);
  // refresh() moves the switch as well; updating_ is set then, so that its move does not start
  // another edit.
  on_->property_active().signal_changed().connect([this] {
    if (!updating_) runGuarded([this] { switchChanged(); });
  });
  header_ = Gtk::make_managed<InspectorHeader>(
      "subtitles", texts.captionsPanelTitle(),
      track.enabled ? texts.captionsFromTranscript() : texts.captionsOff(), on_);
  pack_start(*header_, Gtk::PACK_SHRINK);

  lineSlot_ = panelBlock();
  lineSlot_->set_name("captions-line-slot");
  pack_start(*lineSlot_, Gtk::PACK_SHRINK);

  sync_ = Gtk::make_managed<ToggleRow>(texts.captionAutoSync(), texts.captionAutoSyncHint(),
                                       track.synced, [this](bool on) {
                                         setCaptionSync(controller_, on);
                                         // Nothing may have changed: show the stored value.
                                         sync_->setValue(controller_.composition().captions.synced);
                                       });
  pack_start(*sync_, Gtk::PACK_SHRINK);

  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  regenerate_ = Gtk::make_managed<Gtk::Button>(texts.captionRegenerate());
  regenerate_->set_name("captions-regenerate");
  regenerate_->get_style_context()->add_class("outlined-button");
  regenerate_->signal_clicked().connect(
      [this] { runGuarded([this] { confirmAndRegenerateCaptions(); }); });
  buttons->pack_start(*regenerate_, Gtk::PACK_SHRINK);
  pack_start(*buttons, Gtk::PACK_SHRINK);
  pack_start(*Gtk::make_managed<InspectorHint>(texts.captionSettingsScopeHint()), Gtk::PACK_SHRINK);

  auto* presetSection = Gtk::make_managed<InspectorSection>(container, texts.captionPresets());
  presets_ =
      Gtk::make_managed<CaptionPresetChooser>(track.style, [this](const CaptionStyle& style) {
        // Picking a preset while captions are off also calls ensureCaptions(), and the state
        // before the commit decides that. The style is committed first, so ensureCaptions() runs
        // after the new look is in place.
        const bool wasOn = controller_.composition().captions.enabled;
        CaptionTrack next = controller_.composition().captions;
        next.style = style;
        commit(std::move(next), "cap-preset");
        if (!wasOn) {
          ensureCaptions(controller_);
          refresh();
        }
      });
  presets_->set_name("captions-presets");
  presetSection->addChild(*presets_);
  pack_start(*presetSection, Gtk::PACK_SHRINK);

  auto* motion = Gtk::make_managed<InspectorSection>(container, texts.captionHighlightAnimation());
  highlight_ = Gtk::make_managed<LabeledDropdown<CaptionHighlight>>(
      texts.highlight(), track.highlight,
      captionsPanelOptions("CaptionHighlight",
                           {CaptionHighlight::karaoke, CaptionHighlight::activeWord,
                            CaptionHighlight::popWord, CaptionHighlight::none}),
      [this](CaptionHighlight value) {
        CaptionTrack next = controller_.composition().captions;
        next.highlight = value;
        commit(std::move(next), "cap-hl");
      });
  highlight_->set_name("captions-highlight");
  motion->addChild(*highlight_);
  animation_ = Gtk::make_managed<LabeledDropdown<TextAnimation>>(
      texts.lineAnimation(), track.lineAnimation,
      captionsPanelOptions("TextAnimation", {TextAnimation::none, TextAnimation::fade,
                                             TextAnimation::pop, TextAnimation::slideUp}),
      [this](TextAnimation value) {
        CaptionTrack next = controller_.composition().captions;
        next.lineAnimation = value;
        commit(std::move(next), "cap-la");
      });
  animation_->set_name("captions-animation");
  motion->addChild(*animation_);
  pack_start(*motion, Gtk::PACK_SHRINK);

  auto* layout = Gtk::make_managed<InspectorSection>(container, texts.captionLayout());
  // Seven divisions over the range 1 to 8 make steps of one word: (8 - 1) / 7 = 1.
  words_ = Gtk::make_managed<LabeledSlider>(
      texts.captionWordsPerLine(),
      NumberFieldConfig{.value = static_cast<double>(track.wordsPerLine),
                        .min = 1,
                        .max = 8,
                        .onChanged = [this](double value) { wordsChanged(value); },
                        .format = captionsPanelWhole,
                        .divisions = 7});
  words_->set_name("captions-words");
  layout->addChild(*words_);
  editedNote_ = Gtk::make_managed<InspectorHint>(texts.captionLinesEditedWordCountHint());
  editedNote_->set_name("captions-edited-note");
  // A show_all() on the panel must not reveal the note; it is visible only while the track is
  // marked as edited.
  editedNote_->set_no_show_all(true);
  editedNote_->set_visible(track.edited);
  layout->addChild(*editedNote_);
  y_ = Gtk::make_managed<LabeledSlider>(
      texts.positionY(), NumberFieldConfig{.value = track.y,
                                           .min = 0.05,
                                           .max = 0.95,
                                           .onChanged =
                                               [this](double value) {
                                                 CaptionTrack next =
                                                     controller_.composition().captions;
                                                 next.y = value;
                                                 commit(std::move(next), "cap-y");
                                               },
                                           .format = captionsPanelPercent});
  y_->set_name("captions-y");
  layout->addChild(*y_);
  pack_start(*layout, Gtk::PACK_SHRINK);

  suggestKeywords_ = Gtk::make_managed<Gtk::Button>();
  suggestKeywords_->set_name("captions-keywords-ai");
  suggestKeywords_->get_style_context()->add_class("flat");
  suggestKeywords_->get_style_context()->add_class("section-action");
  auto* actionRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
  actionRow->pack_start(*Gtk::make_managed<MaterialIcon>("auto_awesome", 14), Gtk::PACK_SHRINK);
  actionRow->pack_start(*Gtk::make_managed<Gtk::Label>(texts.captionKeywordsPickWithAi()),
                        Gtk::PACK_SHRINK);
  suggestKeywords_->add(*actionRow);
  suggestKeywords_->signal_clicked().connect(
      [this] { runGuarded([this] { suggestCaptionKeywords(*this, container_, controller_); }); });
  auto* keywordSection = Gtk::make_managed<InspectorSection>(container, texts.captionKeywords(),
                                                             true, nullptr, suggestKeywords_);
  keywords_ = Gtk::make_managed<Gtk::Entry>();
  keywords_->set_name("captions-keywords");
  keywords_->get_style_context()->add_class("compact-entry");
  keywords_->override_font(Pango::FontDescription("13px"));
  keywords_->set_placeholder_text(texts.captionKeywordsExamples());
  // Holds the stored keywords last put into the entry, so refresh() can tell a changed list from
  // text the user is still typing. The entry itself gets a space after each comma for reading.
  shownKeywords_ = joinedKeywords(track.keywords, ",");
  keywords_->set_text(joinedKeywords(track.keywords, ", "));
  keywords_->signal_activate().connect([this] { runGuarded([this] { submitKeywords(); }); });
  keywordSection->addChild(*keywords_);
  keywordSection->addChild(*Gtk::make_managed<InspectorHint>(texts.captionKeywordsHint()));
  pack_start(*keywordSection, Gtk::PACK_SHRINK);

  // The section's keys get a prefix here, so its "tr-mode" is committed as "cap-tr-mode".
  translation_ = Gtk::make_managed<CaptionTranslationSection>(
      container, controller_,
      [this](CaptionTrack next, const std::string& key) { commit(std::move(next), "cap-" + key); });
  pack_start(*translation_, Gtk::PACK_SHRINK);

  styleEditor_ = Gtk::make_managed<CaptionStyleEditor>(
      container, track.style, [this](const CaptionStyle& style, const std::string& field) {
        CaptionTrack next = controller_.composition().captions;
        next.style = style;
        commit(std::move(next), "cap-style-" + field);
      });
  styleEditor_->set_name("captions-style");
  pack_start(*styleEditor_, Gtk::PACK_SHRINK);

  // The editor needs a style even without a translation and then starts from
  // translationCaptionStyle(). It stays hidden until refresh() finds a bilingual translation.
  translationStyleEditor_ = Gtk::make_managed<CaptionStyleEditor>(
      container, track.translation ? track.translation->style : translationCaptionStyle(),
      [this](const CaptionStyle& style, const std::string& field) {
        CaptionTrack next = controller_.composition().captions;
        if (!next.translation) return;
        next.translation->style = style;
        commit(std::move(next), "cap-tr-style-" + field);
      });
  translationStyleEditor_->set_name("captions-translation-style");
  translationStyleEditor_->setOwner("translation");
  translationStyleEditor_->set_no_show_all(true);
  pack_start(*translationStyleEditor_, Gtk::PACK_SHRINK);

  // Registered last because refresh() uses the widgets built above.
  listener_ = controller_.addListener([this] { refresh(); });
  showLineEditor();
  refresh();
}

// The listener captures this, so it has to be gone before the panel is.
CaptionsPanel::~CaptionsPanel() { controller_.removeListener(listener_); }

// The value is kept even with no line editor open, because showLineEditor() passes it to the next
// one it creates.
void CaptionsPanel::setPlayhead(int64_t playheadMs) {
  if (playheadMs == playheadMs_) return;
  playheadMs_ = playheadMs;
  if (lineEditor_ != nullptr) lineEditor_->setPlayhead(playheadMs);
}

void CaptionsPanel::setLineId(std::optional<std::string> lineId) {
  if (lineId == lineId_) return;
  lineId_ = std::move(lineId);
  showLineEditor();
}

// Matches the line editor to lineId_, also on each refresh. Going from one line to another retires
// the old editor and creates the new one in a single call. lineId_ is kept when its line
// disappears, so the editor comes back if a later refresh finds the line again.
void CaptionsPanel::showLineEditor() {
  const bool wanted = lineId_ && captionLine(controller_, *lineId_).has_value();
  // The order of the checks matters: lineId_ is read only once wanted has shown that it holds a
  // value.
  if (lineEditor_ != nullptr && (!wanted || lineEditor_->lineId() != *lineId_)) {
    // Its own listener may still be called in this round of notifications.
    retireWidget(lineEditor_);
    lineEditor_ = nullptr;
  }
  // An editor that already shows this line is left alone, so a refresh does not rebuild it while
  // the user works in it.
  if (wanted && lineEditor_ == nullptr) {
    lineEditor_ =
        Gtk::make_managed<CaptionLineEditor>(container_, controller_, *lineId_, playheadMs_);
    lineSlot_->pack_start(*lineEditor_, Gtk::PACK_SHRINK);
    // A show_all() on the panel may already have run, and it does not cover widgets added later.
    lineEditor_->show_all();
  }
}

void CaptionsPanel::refresh() {
  const CaptionTrack& track = controller_.composition().captions;
  const auto& texts = currentTexts();
  // set_active() emits the property signal before it returns, so the flag needs to cover just this
  // call.
  updating_ = true;
  if (on_->get_active() != track.enabled) on_->set_active(track.enabled);
  updating_ = false;
  header_->setTitle(texts.captionsPanelTitle(),
                    track.enabled ? texts.captionsFromTranscript() : texts.captionsOff());
  showLineEditor();
  sync_->setValue(track.synced);
  presets_->setValue(track.style);
  highlight_->setValue(track.highlight);
  animation_->setValue(track.lineAnimation);
  words_->setValue(static_cast<double>(track.wordsPerLine));
  if (editedNote_->get_visible() != track.edited) editedNote_->set_visible(track.edited);
  y_->setValue(track.y);
  // The entry is rewritten only when the stored list differs from the one last shown. With "a,b"
  // stored and "a, b, c" typed but not entered, moving a slider leaves the typed text in place;
  // rewriting it each time would wipe it.
  const std::string keywords = joinedKeywords(track.keywords, ",");
  if (keywords != shownKeywords_) {
    shownKeywords_ = keywords;
    keywords_->set_text(joinedKeywords(track.keywords, ", "));
  }
  translation_->refresh();
  styleEditor_->setValue(track.style);
  const bool bilingual =
      track.translation && track.translation->mode == CaptionTranslationMode::bilingual;
  if (bilingual) translationStyleEditor_->setValue(track.translation->style);
  // Shown only for a bilingual translation. Its children were skipped by show_all(), so they are
  // shown along with it.
  if (translationStyleEditor_->get_visible() != bilingual) {
    translationStyleEditor_->set_visible(bilingual);
    if (bilingual) translationStyleEditor_->show_all_children();
  }
}

// Hands over the whole track, so callers must start from a current copy; one taken earlier would
// undo changes made in between.
void CaptionsPanel::commit(CaptionTrack track, const std::string& key) {
  updateCaptionTrack(controller_, std::move(track), key);
}

// Switching on goes through ensureCaptions() and not a plain flag, while switching off clears just
// the flag and leaves the lines and settings in the track.
void CaptionsPanel::switchChanged() {
  // The switch may report the stored value again (set back below).
  if (on_->get_active() == controller_.composition().captions.enabled) return;
  if (on_->get_active()) {
    ensureCaptions(controller_);
  } else {
    CaptionTrack next = controller_.composition().captions;
    next.enabled = false;
    commit(std::move(next), "cap-on");
  }
  // Switching on without lines and without transcripts changes nothing,
  // and a switch moves itself: it shows the stored value again.
  refresh();
}

// Either stores the new count alone or rebuilds the lines with it. Slider values are rounded
// first: from a count of 3, moving to 3.4 gives 3 and ends at the comparison, while 3.6 gives 4
// and goes on.
void CaptionsPanel::wordsChanged(double value) {
  const int words = static_cast<int>(std::lround(value));
  const CaptionTrack& track = controller_.composition().captions;
  if (words == track.wordsPerLine) return;
  // Edited lines are not replaced by moving a slider, and with no transcript for the reel there is
  // nothing to rebuild from. Both cases store just the number.
  if (track.edited || !holdsReelTranscripts()) {
    CaptionTrack next = track;
    next.wordsPerLine = words;
    commit(std::move(next), "cap-words");
    return;
  }
  regenerateCaptions(controller_, words, std::string("cap-words"));
}

// One segment with a transcript is enough. Transcripts of assets the reel does not use are not
// counted, and a reel without segments gives false.
bool CaptionsPanel::holdsReelTranscripts() const {
  const auto& transcripts = controller_.transcripts();
  for (const ReelSegment& segment : controller_.reel().segments) {
    if (transcripts.contains(segment.assetId)) return true;
  }
  return false;
}

// Replaces the whole list, so submitting an empty entry removes all keywords.
void CaptionsPanel::submitKeywords() {
  CaptionTrack next = controller_.composition().captions;
  next.keywords = parseCaptionKeywords(keywords_->get_text().raw());
  commit(std::move(next), "cap-kw");
}

// Asks first only when the lines were edited, since regenerating would lose those edits; otherwise
// it starts at once.
void CaptionsPanel::confirmAndRegenerateCaptions() {
  if (!controller_.composition().captions.edited) {
    regenerate();
    return;
  }
  const auto texts = AppLocalizations::of(*this);
  // The answer can arrive after the panel is destroyed, so the callback asks the weak handle
  // before it touches this.
  const WeakWidget weak(*this);
  showConfirmDialog(
      *this, texts.captionRegenerateTitle(), texts.captionRegenerateWarning(),
      texts.captionRegenerateFromTranscript(),
      [this, weak](bool confirmed) {
        if (!confirmed || weak.get() == nullptr) return;
        regenerate();
      },
      true);
}

void CaptionsPanel::regenerate() {
  // Regenerating changes the timeline, and the panel may be removed in reaction to that. Hence the
  // weak handle and the local reference to the controller: after the call no member may be read
  // until the handle says the panel is still there.
  const WeakWidget weak(*this);
  TimelineController& controller = controller_;
  const bool made = regenerateCaptions(controller);
  // This branch uses the local reference alone, because the panel may be gone here.
  if (made || !weak.mounted()) {
    controller.select(SelectedItem{SelectionKind::captions, std::nullopt});
    return;
  }
  showMessageSnackBar(*this, AppLocalizations::of(*this).captionRegenerateNoLines(), true);
}

}  // namespace tandrel
