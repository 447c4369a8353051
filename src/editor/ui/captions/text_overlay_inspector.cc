/*
 * Shows one text overlay in a column of rows, from its wording and time span to its look,
 * animation, transform and style, and stores edits of them in the composition. The constructor
 * builds the rows and registers a listener; refresh then looks the overlay up by its id and writes
 * its values into the rows, or hides the content when there is none. Edits reach the controller
 * through commit or the overlay handlers, and its change call leads back to refresh. While refresh
 * itself fills the text field, a flag stops that from counting as typing.
 */
#include "editor/ui/captions/text_overlay_inspector.h"

#include <utility>
#include <vector>

#include "captions/ui/caption_preset_chooser.h"
#include "captions/ui/caption_style_editor.h"
#include "controls/ui/inspector_header.h"
#include "controls/ui/inspector_hint.h"
#include "controls/ui/inspector_section.h"
#include "controls/ui/labeled_dropdown.h"
#include "controls/ui/labeled_field_row.h"
#include "controls/ui/multi_line_field.h"
#include "controls/ui/time_range_field.h"
#include "core/main_loop.h"
#include "core/reel_summary.h"
#include "editor/ui/reframe/transform_panel.h"
#include "l10n/current_texts.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"

namespace tandrel {

TextOverlayInspector::TextOverlayInspector(const InspectorTarget& target)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      controller_(target.controller),
      itemId_(target.id),
      playheadMs_(target.playheadMs),
      seek_(target.seekPreview) {
  set_name("text-overlay-inspector");
  const auto& texts = currentTexts();
  // A missing overlay is replaced by a default one just for building the rows; the last refresh of
  // the constructor hides them in that case.
  const TextOverlay text = inspected().value_or(TextOverlay{});
  content_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);

  header_ = Gtk::make_managed<InspectorHeader>("title", texts.text(), "");
  header_->set_name("text-overlay-header");
  content_->pack_start(*header_, Gtk::PACK_SHRINK);

  auto* contentSection = Gtk::make_managed<InspectorSection>(target.container, texts.textContent());
  contentSection->set_name("text-overlay-content");
  text_ = Gtk::make_managed<MultiLineField>(texts.textContentHint(), 3);
  // The field is named after the text it shows (renamed by setItem).
  text_->set_name("text-" + itemId_);
  // The first text is set before the change callback is attached, so filling the field cannot
  // cause a commit.
  text_->setText(text.text);
  text_->setOnChanged([this](const std::string& value) {
    if (updatingText_) return;
    runGuarded([&] { commit([&](TextOverlay& next) { next.text = value; }, "text"); });
  });
  contentSection->addChild(*Gtk::make_managed<LabeledFieldRow>(texts.text(), text_));
  auto* gap = Gtk::make_managed<Gtk::Box>();
  gap->set_size_request(-1, 6);
  contentSection->addChild(*gap);
  range_ = Gtk::make_managed<TimeRangeField>(text.start, text.end, [this](int64_t s, int64_t e) {
    runGuarded([&] {
      commit(
          [&](TextOverlay& next) {
            next.start = s;
            next.end = e;
          },
          "range");
    });
  });
  range_->set_name("text-overlay-range");
  range_->setOwner(itemId_);
  contentSection->addChild(*range_);
  content_->pack_start(*contentSection, Gtk::PACK_SHRINK);

  auto* presetSection =
      Gtk::make_managed<InspectorSection>(target.container, texts.textOverlayLook());
  presetSection->set_name("text-overlay-presets");
  presets_ = Gtk::make_managed<CaptionPresetChooser>(text.style, [this](const CaptionStyle& style) {
    runGuarded([&] {
      // The chosen preset is not stored as it is: it is combined with the style the text has at
      // the moment of the commit, which is read here before it is overwritten.
      commit([&](TextOverlay& next) { next.style = presetStyleKeepingSize(style, next.style); },
             "preset");
    });
  });
  presetSection->addChild(*presets_);
  content_->pack_start(*presetSection, Gtk::PACK_SHRINK);

  auto* animationSection = Gtk::make_managed<InspectorSection>(target.container, texts.animation());
  animationSection->set_name("text-overlay-animation");
  animation_ = Gtk::make_managed<LabeledDropdown<TextAnimation>>(
      texts.animationIn(), text.animation, textOverlayAnimationChoices(),
      [this](TextAnimation value) {
        runGuarded([&] { commit([&](TextOverlay& next) { next.animation = value; }, "anim"); });
      });
  animation_->set_name("text-overlay-entry");
  animationSection->addChild(*animation_);
  loop_ = Gtk::make_managed<LabeledDropdown<TextLoop>>(
      texts.textAnimationLoop(), text.loop, textLoopChoices(), [this](TextLoop value) {
        runGuarded([&] { commit([&](TextOverlay& next) { next.loop = value; }, "loop"); });
      });
  loop_->set_name("text-overlay-loop");
  animationSection->addChild(*loop_);
  hint_ = Gtk::make_managed<InspectorHint>(texts.textKeyframesFadeOnlyHint());
  hint_->set_name("text-overlay-hint");
  // Keeps the show_all on the content below from showing the hint. It therefore starts hidden, and
  // refresh shows it only when the overlay calls for it.
  hint_->set_no_show_all(true);
  animationSection->addChild(*hint_);
  content_->pack_start(*animationSection, Gtk::PACK_SHRINK);

  const Reel& reel = controller_.reel();
  // Kept in a member because each rebuild of the transform data needs it for the height fraction;
  // it has to be set before the first refresh.
  canvasHeight_ = reelAspectHeight(reel.aspectRatio);
  transform_ = Gtk::make_managed<TransformPanel>(
      target.container, TransformPanelData{}, std::vector<TransformPreset>{}, playheadMs_,
      reelAspectWidth(reel.aspectRatio), canvasHeight_, [this](int64_t t) {
        if (seek_) seek_(t);
      });
  transform_->setOwner(itemId_);
  content_->pack_start(*transform_, Gtk::PACK_SHRINK);

  style_ = Gtk::make_managed<CaptionStyleEditor>(
      target.container, text.style, [this](const CaptionStyle& style, const std::string& field) {
        // The style editor names the field that was edited, and this becomes part of the key. For
        // an item "t4" and a field "size" the full key is "t4-style-size".
        runGuarded(
            [&] { commit([&](TextOverlay& next) { next.style = style; }, "style-" + field); });
      });
  style_->set_name("text-overlay-style");
  style_->setOwner(itemId_);
  content_->pack_start(*style_, Gtk::PACK_SHRINK);

  // show_all must come before the flag, since it passes over a widget that has no-show-all set.
  // From here on refresh alone decides whether the content is visible, whatever a parent's
  // show_all does.
  content_->show_all();
  content_->set_no_show_all(true);
  pack_start(*content_, Gtk::PACK_SHRINK);
  // All the rows exist by now, as refresh requires. Until the direct call below, the transform
  // panel holds only empty data without callbacks.
  listener_ = controller_.addListener([this] { refresh(); });
  refresh();
}

// Without this the controller would keep a callback that points to a destroyed inspector.
TextOverlayInspector::~TextOverlayInspector() { controller_.removeListener(listener_); }

std::optional<TextOverlay> TextOverlayInspector::inspected() const {
  return overlayById<TextOverlay>(controller_.composition(), itemId_);
}

// Puts the id in front of the field word, so callers pass only the word and the same edit on two
// texts has two different keys. Unlike the image inspector's commit, this one has no way to leave
// the key out.
void TextOverlayInspector::commit(const std::function<void(TextOverlay&)>& change,
                                  const std::string& field) {
  commitOverlayChange(controller_, itemId_, change, itemId_ + "-" + field);
}

// Switching changes nothing in the controller, so no listener call would update the rows; refresh
// is called directly. It also replaces the previous item's wording in the field, with the flag
// set, so the new item is not written to.
void TextOverlayInspector::setItem(const std::string& itemId) {
  if (itemId == itemId_) return;
  itemId_ = itemId;
  text_->set_name("text-" + itemId_);
  range_->setOwner(itemId_);
  transform_->setOwner(itemId_);
  style_->setOwner(itemId_);
  refresh();
}

void TextOverlayInspector::setPlayhead(int64_t playheadMs) {
  if (playheadMs == playheadMs_) return;
  playheadMs_ = playheadMs;
  // The transform is the only thing shown here that is sampled at the playhead, so a full refresh
  // is not needed while it moves.
  if (const auto text = inspected()) refreshTransform(*text);
}

void TextOverlayInspector::refresh() {
  ++refreshes_;
  const auto text = inspected();
  if (content_->get_visible() != text.has_value()) content_->set_visible(text.has_value());
  // The hidden rows keep their last values until a text with the id is found again.
  if (!text) return;
  header_->setTitle(currentTexts().text(), textOverlaySubtitle(text->text));
  // Typing commits every change, so the field already holds the stored
  // text; it is replaced only for a change made elsewhere (undo, canvas).
  if (text_->text() != text->text) {
    // setText may report a change just as typing does. The flag makes the callback return early,
    // so an undo shown here is not committed again as a new edit.
    updatingText_ = true;
    text_->setText(text->text);
    updatingText_ = false;
  }
  range_->setRange(text->start, text->end);
  presets_->setValue(text->style);
  animation_->setValue(text->animation);
  loop_->setValue(text->loop);
  // Worked out at each refresh because it depends on the overlay's current values, and an edit in
  // another row may change the answer.
  const bool hint = textAnimationHintShown(*text);
  if (hint_->get_visible() != hint) hint_->set_visible(hint);
  refreshTransform(*text);
  style_->setValue(text->style);
}

void TextOverlayInspector::refreshTransform(const TextOverlay& text) {
  // Decides which rows the panel offers: a text without keyframes gets neither scale nor opacity,
  // and one with a single keyframe gets both.
  const bool keyed = !text.keyframes.empty();
  TransformPanelData data;
  data.transform = text.transformAt(playheadMs_);
  // A text has no stretch of its own, so the value is fixed at 1 and no stretch callback is set.
  data.stretch = 1;
  data.onTransformChange = [this](const TransformSample& transform, const std::string& field) {
    runGuarded([&] { handlers().onFieldChanged(transform, field); });
  };
  data.onReset = [this](bool transform, bool) {
    // A text has no static opacity or blend: only the transform flag counts.
    if (!transform) return;
    runGuarded(
        [&] { commit([](TextOverlay& next) { next = resetTextTransform(next); }, "reset"); });
  };
  data.keyframes = text.keyframes;
  data.startMs = text.start;
  data.endMs = text.end;
  // The handlers are fetched when the button is used, not when the data is built.
  data.addKeyframe = [this] { runGuarded([&] { handlers().toggleKeyframe(); }); };
  data.editKeyframes = [this](const KeyframeList& keys, const std::optional<std::string>& key) {
    runGuarded([&] { handlers().setKeyframes(keys, key); });
  };
  // Unlike an image's, this height comes from the text style and the canvas height, not from the
  // sampled scale.
  data.heightFraction = textItemHeight(text.style, canvasHeight_);
  data.showScale = keyed;
  data.showUniform = false;
  data.showOpacity = keyed;
  transform_->setData(std::move(data), playheadMs_);
}

}  // namespace tandrel
