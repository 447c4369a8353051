/*
 * Builds the controls for one caption line and keeps them in step with the controller. User
 * actions go to the caption operations with the line's id, and the controller's listener then runs
 * refresh(), which reads the line, its layout and the track again and updates the existing
 * widgets. No copy of the line is kept, so the id, the playhead and the text each field last
 * showed are the main state held here. Rows that depend on the line's state are left out of
 * show_all and are shown or hidden by refresh() alone.
 */
#include "editor/ui/captions/caption_line_editor.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/button.h>

#include <cmath>
#include <vector>

#include "captions/caption_track.h"
#include "captions/ui/caption_preset_chooser.h"
#include "captions/ui/caption_style_editor.h"
#include "controls/ui/inspector_hint.h"
#include "controls/ui/inspector_section.h"
#include "controls/ui/labeled_dropdown.h"
#include "controls/ui/labeled_field_row.h"
#include "controls/ui/labeled_slider.h"
#include "controls/ui/time_range_field.h"
#include "controls/ui/toggle_row.h"
#include "core/main_loop.h"
#include "core/uuid.h"
#include "l10n/current_texts.h"
#include "l10n/enum_labels.h"
#include "timeline/caption_line_layout.h"
#include "timeline/ops/caption_edits.h"
#include "timeline/ops/caption_line_merge.h"
#include "timeline/ops/caption_lines.h"
#include "timeline/ops/caption_trim.h"
#include "timeline/reel_composition.h"

namespace tandrel {
namespace {

// The playhead must lie this far inside the line for a split.
constexpr int64_t kSplitMargin = 100;

// Rounds to a whole percent with halves away from zero: 0.05 gives "5%" and 0.875 gives "88%".
std::string percent(double value) { return std::to_string(std::lround(value * 100)) + "%"; }

LabeledDropdown<TextAnimation>::Options animationOptions() {
  LabeledDropdown<TextAnimation>::Options options;
  for (auto value :
       {TextAnimation::none, TextAnimation::fade, TextAnimation::pop, TextAnimation::slideUp}) {
    // The localized label wins; a value without one falls back to its built-in default label.
    auto label = localizedEnumLabel("TextAnimation", nameOf(value));
    options.emplace_back(value, label ? *label : std::string(defaultLabelOf(value)));
  }
  return options;
}

Gtk::Button* textButton(const std::string& label, const std::string& name) {
  auto* button = Gtk::make_managed<Gtk::Button>(label);
  button->set_name(name);
  // Three buttons share a narrow row: long labels wrap instead of being cut.
  if (auto* text = dynamic_cast<Gtk::Label*>(button->get_child())) {
    text->set_line_wrap(true);
    text->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    // A natural width of one character keeps a long label from widening the row. The label then
    // wraps within whatever width the button is given, breaking inside a word if it must.
    text->set_max_width_chars(1);
    text->set_justify(Gtk::JUSTIFY_CENTER);
  }
  return button;
}

}  // namespace

CaptionTextField::CaptionTextField(std::function<void(const std::string&)> onSubmit)
    : onSubmit_(std::move(onSubmit)) {
  get_style_context()->add_class("caption-text-field");
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  set_shadow_type(Gtk::SHADOW_IN);
  // One to three lines of 13 px text, then it scrolls.
  set_propagate_natural_height(true);
  // Three lines of 18 px plus the 4 px margins above and below make 62 px.
  set_max_content_height(3 * 18 + 8);
  view_.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  view_.set_left_margin(6);
  view_.set_right_margin(6);
  view_.set_top_margin(4);
  view_.set_bottom_margin(4);
  // Tab moves the focus on instead of putting a tab character into the caption.
  view_.set_accepts_tab(false);
  view_.override_font(Pango::FontDescription("13px"));
  // Connected with false to run before the text view's own handler; otherwise Enter would insert a
  // line break before onKey() saw it.
  view_.signal_key_press_event().connect(sigc::mem_fun(*this, &CaptionTextField::onKey), false);
  add(view_);
}

void CaptionTextField::showStored(const std::string& stored) {
  // Compares with the text stored last, not with what the view holds, so a half-typed text
  // survives a refresh caused by some other edit.
  if (shownOnce_ && stored == stored_) return;
  shownOnce_ = true;
  stored_ = stored;
  view_.get_buffer()->set_text(stored);
}

std::string CaptionTextField::text() const { return view_.get_buffer()->get_text().raw(); }

// Leaves stored_ alone and submits nothing, so Escape still brings the stored text back
// afterwards.
void CaptionTextField::type(const std::string& text) { view_.get_buffer()->set_text(text); }

bool CaptionTextField::onKey(GdkEventKey* event) {
  switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter: {
      // A caption is one line of text: Enter stores it.
      const std::string typed = text();
      runGuarded([this, typed] {
        if (onSubmit_) onSubmit_(typed);
      });
      return true;
    }
    case GDK_KEY_Escape:
      view_.get_buffer()->set_text(stored_);
      return true;
    default:
      return false;
  }
}

// For line "a1" this is "cap-line-a1-y". The id is part of the key so that slider steps of two
// different lines are never joined.
std::string CaptionLineEditor::yKey(const std::string& lineId) {
  return "cap-line-" + lineId + "-y";
}

// For line "a1" and field "size" this is "cap-line-a1-style-size", so steps are joined only within
// one field of one line.
std::string CaptionLineEditor::styleKey(const std::string& lineId, const std::string& field) {
  return "cap-line-" + lineId + "-style-" + field;
}

CaptionLineEditor::CaptionLineEditor(tandrel::Container& container, TimelineController& controller,
                                     std::string lineId, int64_t playheadMs)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      controller_(controller),
      lineId_(std::move(lineId)),
      playheadMs_(playheadMs) {
  get_style_context()->add_class("caption-line-editor");
  const auto& texts = currentTexts();
  const CaptionTrack& track = controller_.composition().captions;
  section_ = Gtk::make_managed<InspectorSection>(container, texts.captionThisLine());
  section_->set_name("cap-line-" + lineId_);

  text_ = Gtk::make_managed<CaptionTextField>(
      [this](const std::string& typed) { setCaptionLineText(controller_, lineId_, typed, false); });
  text_->set_name("caption-text");
  section_->addChild(*Gtk::make_managed<LabeledFieldRow>(texts.text(), text_));
  translation_ = Gtk::make_managed<CaptionTextField>(
      [this](const std::string& typed) { setCaptionLineText(controller_, lineId_, typed, true); });
  translation_->set_name("caption-translation");
  translationRow_ = Gtk::make_managed<LabeledFieldRow>(texts.translation(), translation_);
  translationRow_->set_margin_top(6);
  // The host's show_all must not reveal this row while the track has no translation; refresh()
  // decides that.
  translationRow_->set_no_show_all(true);
  section_->addChild(*translationRow_);

  // The zero range is only a placeholder until refresh() sets the times from the layout.
  range_ = Gtk::make_managed<TimeRangeField>(
      0, 0, [this](int64_t start, int64_t end) { rangeChanged(start, end); });
  range_->setOwner(lineId_);
  range_->set_margin_top(8);
  range_->set_no_show_all(true);
  section_->addChild(*range_);
  section_->addChild(*Gtk::make_managed<InspectorHint>(texts.captionDragHint()));
  section_->addChild(*Gtk::make_managed<InspectorHint>(texts.captionDoubleClickHint()));

  auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  actions->set_homogeneous(true);
  actions->set_margin_top(6);
  actions->set_margin_bottom(6);
  split_ = textButton(texts.splitAtPlayhead(), "caption-split");
  split_->signal_clicked().connect([this] {
    // The playhead is read at the click, so the split uses the position last given to
    // setPlayhead().
    runGuarded([this] { splitCaptionLineAt(controller_, lineId_, playheadMs_, newUuidV4()); });
  });
  merge_ = textButton(texts.captionMergeWithNextLine(), "caption-merge");
  merge_->signal_clicked().connect(
      [this] { runGuarded([this] { mergeCaptionLineWithNext(controller_, lineId_); }); });
  delete_ = textButton(texts.deleteAction(), "caption-delete");
  delete_->signal_clicked().connect([this] {
    // Nothing of the editor is used once the call starts: it may close
    // while its line goes.
    runGuarded([&controller = controller_, id = lineId_] { deleteCaptionLines(controller, {id}); });
  });
  for (auto* button : {split_, merge_, delete_}) actions->pack_start(*button);
  section_->addChild(*actions);

  ownLook_ = Gtk::make_managed<ToggleRow>(texts.captionOwnStyle(), std::nullopt, false,
                                          [this](bool on) { setOwnLook(on); });
  section_->addChild(*ownLook_);

  ownLookRows_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
  ownLookRows_->set_no_show_all(true);
  // The track's look serves only as a starting value here; refresh() sets the line's own values
  // before these rows are shown.
  presets_ =
      Gtk::make_managed<CaptionPresetChooser>(track.style, [this](const CaptionStyle& style) {
        // No key is passed, unlike for the slider and the style editor: picking a preset is a
        // single choice, not a run of small steps.
        updateCaptionLine(controller_, lineId_, {.style = std::optional<CaptionStyle>(style)});
      });
  ownLookRows_->pack_start(*presets_, Gtk::PACK_SHRINK);
  y_ = Gtk::make_managed<LabeledSlider>(
      texts.positionY(), NumberFieldConfig{.value = track.y,
                                           .min = 0.05,
                                           .max = 0.95,
                                           .onChanged =
                                               [this](double y) {
                                                 // A drag reports many values, and the shared key
                                                 // lets them be coalesced.
                                                 updateCaptionLine(controller_, lineId_,
                                                                   {.y = std::optional<double>(y)},
                                                                   yKey(lineId_));
                                               },
                                           .format = percent});
  y_->setOwner(lineId_);
  ownLookRows_->pack_start(*y_, Gtk::PACK_SHRINK);
  animation_ = Gtk::make_managed<LabeledDropdown<TextAnimation>>(
      texts.lineAnimation(), track.lineAnimation, animationOptions(), [this](TextAnimation value) {
        updateCaptionLine(controller_, lineId_, {.animation = std::optional<TextAnimation>(value)});
      });
  ownLookRows_->pack_start(*animation_, Gtk::PACK_SHRINK);
  lookToAll_ = textButton(texts.captionApplyToAllLines(), "caption-look-to-all");
  lookToAll_->set_halign(Gtk::ALIGN_START);
  lookToAll_->signal_clicked().connect(
      [this] { runGuarded([this] { applyLineLookToTrack(controller_, lineId_); }); });
  ownLookRows_->pack_start(*lookToAll_, Gtk::PACK_SHRINK);
  section_->addChild(*ownLookRows_);
  pack_start(*section_, Gtk::PACK_SHRINK);

  // Packed below the section rather than inside ownLookRows_, which is why refresh() has to switch
  // its visibility separately.
  styleEditor_ = Gtk::make_managed<CaptionStyleEditor>(
      container, track.style, [this](const CaptionStyle& style, const std::string& field) {
        updateCaptionLine(controller_, lineId_, {.style = std::optional<CaptionStyle>(style)},
                          styleKey(lineId_, field));
      });
  styleEditor_->setOwner(lineId_);
  styleEditor_->set_no_show_all(true);
  pack_start(*styleEditor_, Gtk::PACK_SHRINK);

  // Registered last, because refresh() uses nearly every widget created above. The direct call
  // fills them in before the first change arrives.
  listener_ = controller_.addListener([this] { refresh(); });
  refresh();
}

// The listener captures this, so it must be gone before the editor's members are.
CaptionLineEditor::~CaptionLineEditor() { controller_.removeListener(listener_); }

void CaptionLineEditor::setPlayhead(int64_t ms) {
  // The playhead can be reported often, and a full refresh is needed only when it has really
  // moved.
  if (ms == playheadMs_) return;
  playheadMs_ = ms;
  refresh();
}

// Runs after each controller change and each playhead move. It works from the present line alone
// and may be repeated at will; visibility is changed only where it differs from the wanted state.
void CaptionLineEditor::refresh() {
  const auto line = captionLine(controller_, lineId_);
  // The host closes the editor once its line is gone.
  set_visible(line.has_value());
  if (!line) return;
  const CaptionTrack& track = controller_.composition().captions;

  text_->showStored(captionLineText(*line));
  const bool translated = track.translation.has_value();
  if (translated) translation_->showStored(captionLineTranslatedText(*line));
  // Since show_all skips this row, its children have never been shown. Making the row visible is
  // not enough, so they are shown along with it.
  if (translationRow_->get_visible() != translated) {
    translationRow_->set_visible(translated);
    if (translated) translationRow_->show_all_children();
  }

  // A line may exist without a layout. The time range is then hidden and split and merge are
  // disabled, while the text fields and delete stay usable.
  const auto layout = captionLayoutFor(controller_, lineId_);
  if (layout) range_->setRange(layout->start, layout->end);
  if (range_->get_visible() != layout.has_value()) {
    range_->set_visible(layout.has_value());
    if (layout) range_->show_all_children();
  }
  // Both bounds are inclusive: a line from 1000 to 3000 ms can be split from 1100 to 2900 ms. A
  // line shorter than 200 ms can never be split, and one of exactly 200 ms only at its middle.
  const bool canSplit = layout && playheadMs_ >= layout->start + kSplitMargin &&
                        playheadMs_ <= layout->end - kSplitMargin;
  split_->set_sensitive(canSplit);
  merge_->set_sensitive(layout.has_value());

  // One overridden property is enough to count as a look of its own. The horizontal position
  // counts as well, although no control here edits it.
  const bool own = line->style || line->y || line->x || line->animation;
  ownLook_->setValue(own);
  const CaptionStyle& style = line->style ? *line->style : track.style;
  if (own) {
    // Properties the line does not override show the track's value. With only y set to 0.3, the
    // slider shows 30% and the style and animation are the track's.
    presets_->setValue(style);
    y_->setValue(line->y.value_or(track.y));
    animation_->setValue(line->animation.value_or(track.lineAnimation));
    styleEditor_->setValue(style);
  }
  if (ownLookRows_->get_visible() != own) {
    ownLookRows_->set_visible(own);
    styleEditor_->set_visible(own);
    if (own) {
      ownLookRows_->show_all_children();
      styleEditor_->show_all_children();
    }
  }
}

void CaptionLineEditor::setOwnLook(bool on) {
  if (!on) {
    // An empty optional that is passed clears the line's value, whereas a field left out, as in
    // the calls with only .y or .style, is not touched. All four must be cleared, because
    // refresh() would turn the toggle on again for any one left.
    updateCaptionLine(controller_, lineId_,
                      {.style = std::optional<CaptionStyle>(),
                       .y = std::optional<double>(),
                       .x = std::optional<double>(),
                       .animation = std::optional<TextAnimation>()});
    return;
  }
  // The track's present look, so the line looks the same until changed.
  const CaptionTrack& track = controller_.composition().captions;
  // Setting all four detaches the line from the track: later changes to the track's look no longer
  // reach it through refresh()'s fallbacks.
  updateCaptionLine(controller_, lineId_,
                    {.style = std::optional<CaptionStyle>(track.style),
                     .y = std::optional<double>(track.y),
                     .x = std::optional<double>(track.x),
                     .animation = std::optional<TextAnimation>(track.lineAnimation)});
}

// Only an edge that differs from the layout is trimmed. Changing 1000–3000 ms to 1200–3000 ms
// makes just the start call; changing both edges makes two calls.
void CaptionLineEditor::rangeChanged(int64_t startMs, int64_t endMs) {
  const auto layout = captionLayoutFor(controller_, lineId_);
  if (!layout) return;
  // The start first: the end is then kept at least 100 ms after it.
  if (startMs != layout->start) trimCaptionLine(controller_, lineId_, true, startMs);
  if (endMs != layout->end) trimCaptionLine(controller_, lineId_, false, endMs);
}

}  // namespace tandrel
