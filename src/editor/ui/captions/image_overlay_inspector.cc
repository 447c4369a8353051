/*
 * Shows the stored values of one image or sticker overlay in a column of rows and turns edits of
 * these rows into changes of the composition. The rows are built once; from then on refresh reads
 * the overlay by its id and writes its values into them. An edit goes from a row's callback
 * through commit or the overlay handlers to the controller, whose listener leads back to refresh.
 * A move of the playhead takes a shorter path and renews only the transform panel. The current id
 * and playhead are shared by these paths, so a callback acts on the item shown when it runs.
 */
#include "editor/ui/captions/image_overlay_inspector.h"

#include <utility>
#include <vector>

#include "controls/ui/inspector_header.h"
#include "controls/ui/inspector_section.h"
#include "controls/ui/labeled_dropdown.h"
#include "controls/ui/time_range_field.h"
#include "controls/ui/toggle_row.h"
#include "core/formatting.h"
#include "core/main_loop.h"
#include "core/reel_summary.h"
#include "editor/ui/reframe/chroma_key_panel.h"
#include "editor/ui/reframe/mask_panel.h"
#include "editor/ui/reframe/transform_panel.h"
#include "fx/panel_undo_keys.h"
#include "l10n/current_texts.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"

namespace tandrel {

ImageOverlayInspector::ImageOverlayInspector(const InspectorTarget& target)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      controller_(target.controller),
      itemId_(target.id),
      playheadMs_(target.playheadMs),
      seek_(target.seekPreview) {
  set_name("image-overlay-inspector");
  const auto& texts = currentTexts();
  // An id that the composition does not hold gives a default overlay here, so the rows can still
  // be built; the refresh at the end then hides them.
  const ImageOverlay image = inspected().value_or(ImageOverlay{});
  content_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);

  header_ = Gtk::make_managed<InspectorHeader>("image", texts.image(), "");
  header_->set_name("image-overlay-header");
  header_->set_margin_bottom(8);
  content_->pack_start(*header_, Gtk::PACK_SHRINK);

  // Start and end go into one commit, so a span with only one of them changed is not stored. The
  // key joins the id and the field word: for an item "a1" it is "a1-range".
  range_ = Gtk::make_managed<TimeRangeField>(image.start, image.end, [this](int64_t s, int64_t e) {
    // The inner lambdas capture by reference, which holds only while the work is done before this
    // callback returns; work put off until later would need its own copies of s and e.
    runGuarded([&] {
      commit(
          [&](ImageOverlay& next) {
            next.start = s;
            next.end = e;
          },
          keyOf("range"));
    });
  });
  range_->set_name("image-overlay-range");
  range_->setOwner(itemId_);
  range_->set_margin_bottom(8);
  content_->pack_start(*range_, Gtk::PACK_SHRINK);

  const Reel& reel = controller_.reel();
  // Both sizes are needed before the transform panel is built, which takes them, and before the
  // first refresh, which computes the height fraction from them.
  canvasWidth_ = reelAspectWidth(reel.aspectRatio);
  canvasHeight_ = reelAspectHeight(reel.aspectRatio);
  // Makes the action of one placement. `where` is captured by value because the action runs after
  // this call has ended; both placements share the key word "preset".
  auto placement = [this](ImagePlacement where) {
    return [this, where] {
      commit([&](ImageOverlay& next) { next = withImagePlacement(next, where); }, keyOf("preset"));
    };
  };
  std::vector<TransformPreset> presets{
      {texts.imageFullFrame(), placement(ImagePlacement::fullWidth)},
      {texts.imageCornerLogo(), placement(ImagePlacement::corner)}};
  transform_ = Gtk::make_managed<TransformPanel>(target.container, TransformPanelData{},
                                                 std::move(presets), playheadMs_, canvasWidth_,
                                                 canvasHeight_, [this](int64_t t) {
                                                   // The seek function may be empty, and calling an
                                                   // empty std::function would throw.
                                                   if (seek_) seek_(t);
                                                 });
  transform_->setOwner(itemId_);
  content_->pack_start(*transform_, Gtk::PACK_SHRINK);

  auto* animationSection = Gtk::make_managed<InspectorSection>(target.container, texts.animation());
  animationSection->set_name("image-overlay-animation");
  entry_ = Gtk::make_managed<LabeledDropdown<OverlayAnimation>>(
      texts.animationIn(), image.animationIn, overlayAnimationChoices(),
      [this](OverlayAnimation value) {
        runGuarded(
            [&] { commit([&](ImageOverlay& next) { next.animationIn = value; }, keyOf("ain")); });
      });
  entry_->set_name("image-overlay-entry");
  animationSection->addChild(*entry_);
  exit_ = Gtk::make_managed<LabeledDropdown<OverlayAnimation>>(
      texts.animationOut(), image.animationOut, overlayAnimationChoices(),
      [this](OverlayAnimation value) {
        runGuarded(
            [&] { commit([&](ImageOverlay& next) { next.animationOut = value; }, keyOf("aout")); });
      });
  exit_->set_name("image-overlay-exit");
  animationSection->addChild(*exit_);
  kenBurns_ = Gtk::make_managed<ToggleRow>(
      texts.imageKenBurns(), std::nullopt, image.kenBurns, [this](bool on) {
        runGuarded([&] { commit([&](ImageOverlay& next) { next.kenBurns = on; }, keyOf("kb")); });
      });
  kenBurns_->set_name("image-overlay-ken-burns");
  animationSection->addChild(*kenBurns_);
  content_->pack_start(*animationSection, Gtk::PACK_SHRINK);

  maskSection_ = Gtk::make_managed<InspectorSection>(target.container, texts.mask(), false);
  maskSection_->set_name("image-overlay-mask");
  mask_ = Gtk::make_managed<MaskPanel>(
      image.mask, [this](const std::optional<PowerWindow>& mask, const std::string& field) {
        runGuarded([&] {
          // None is stored as none: the image loses its mask.
          commit([&](ImageOverlay& next) { next.mask = mask; },
                 panelUndoKey(itemId_, PanelUndoKind::mask, field));
        });
      });
  mask_->setOwner(itemId_);
  maskSection_->addChild(*mask_);
  content_->pack_start(*maskSection_, Gtk::PACK_SHRINK);

  chromaSection_ =
      Gtk::make_managed<InspectorSection>(target.container, texts.overlayChromaKey(), false);
  chromaSection_->set_name("image-overlay-chroma-key");
  chroma_ = Gtk::make_managed<ChromaKeyPanel>(
      image.chromaKey, [this](const std::optional<ChromaKey>& key, const std::string& field) {
        runGuarded([&] {
          commit([&](ImageOverlay& next) { next.chromaKey = key; },
                 panelUndoKey(itemId_, PanelUndoKind::chromaKey, field));
        });
      });
  chroma_->setOwner(itemId_);
  chromaSection_->addChild(*chroma_);
  content_->pack_start(*chromaSection_, Gtk::PACK_SHRINK);

  // The order matters: show_all skips a widget whose no-show-all flag is set, so the rows are
  // shown first. The flag then keeps a show_all on a parent from revealing content that refresh
  // has hidden.
  content_->show_all();
  content_->set_no_show_all(true);
  pack_start(*content_, Gtk::PACK_SHRINK);
  // Registered only now because refresh uses the row pointers without a check. The direct refresh
  // that follows gives the transform panel, built with empty data, its first values and callbacks.
  listener_ = controller_.addListener([this] { refresh(); });
  refresh();
}

// The listener captures this, so it has to be removed before the object is gone.
ImageOverlayInspector::~ImageOverlayInspector() { controller_.removeListener(listener_); }

// Looks the overlay up at each call instead of keeping it, so an undo or an edit made elsewhere
// leaves no stale copy here.
std::optional<ImageOverlay> ImageOverlayInspector::inspected() const {
  return overlayById<ImageOverlay>(controller_.composition(), itemId_);
}

void ImageOverlayInspector::commit(const std::function<void(ImageOverlay&)>& change,
                                   const std::optional<std::string>& key) {
  commitOverlayChange(controller_, itemId_, change, key);
}

void ImageOverlayInspector::setItem(const std::string& itemId) {
  if (itemId == itemId_) return;
  itemId_ = itemId;
  range_->setOwner(itemId_);
  transform_->setOwner(itemId_);
  mask_->setOwner(itemId_);
  chroma_->setOwner(itemId_);
  refresh();
}

// Only the transform panel gets values that depend on the playhead, so the other rows are left
// alone. Without an image the new position is still kept for the next refresh.
void ImageOverlayInspector::setPlayhead(int64_t playheadMs) {
  if (playheadMs == playheadMs_) return;
  playheadMs_ = playheadMs;
  if (const auto image = inspected()) refreshTransform(*image);
}

void ImageOverlayInspector::refresh() {
  // Counted before the early return, so a refresh that finds no image counts too.
  ++refreshes_;
  const auto image = inspected();
  if (content_->get_visible() != image.has_value()) content_->set_visible(image.has_value());
  if (!image) return;
  const auto& texts = currentTexts();
  const bool sticker = isStickerOverlay(controller_.composition(), *image);
  header_->setIcon(sticker ? "emoji_emotions" : "image");
  header_->setTitle(sticker ? texts.sticker() : texts.image(), fileNameOf(image->path));
  range_->setRange(image->start, image->end);
  refreshTransform(*image);
  entry_->setValue(image->animationIn);
  exit_->setValue(image->animationOut);
  kenBurns_->setValue(image->kenBurns);
  mask_->setValue(image->mask);
  chroma_->setValue(image->chromaKey);
}

// Builds a full set of data and callbacks for the panel. The callbacks capture this and not
// `image`, which refers to a local of the caller that is gone by the time they run.
void ImageOverlayInspector::refreshTransform(const ImageOverlay& image) {
  TransformPanelData data;
  data.transform = image.transformAt(playheadMs_);
  data.stretch = image.scaleY;
  // handlers() is made anew at each edit from the current id and playhead, so it does not act on
  // values from the time the callback was set.
  data.onTransformChange = [this](const TransformSample& transform, const std::string& field) {
    runGuarded([&] { handlers().onFieldChanged(transform, field); });
  };
  data.onStretchChange = [this](double stretch) {
    runGuarded([&] { commit([&](ImageOverlay& next) { next.scaleY = stretch; }, keyOf("sy")); });
  };
  data.onReset = [this](bool transform, bool compositing) {
    runGuarded([&] {
      commit([&](ImageOverlay& next) { next = resetImageOverlay(next, transform, compositing); },
             std::nullopt);
    });
  };
  data.keyframes = image.keyframes;
  data.startMs = image.start;
  data.endMs = image.end;
  data.addKeyframe = [this] { runGuarded([&] { handlers().toggleKeyframe(); }); };
  data.editKeyframes = [this](const KeyframeList& keys, const std::optional<std::string>& key) {
    runGuarded([&] { handlers().setKeyframes(keys, key); });
  };
  data.blend = image.blend;
  data.onBlendChange = [this](OverlayBlend blend) {
    runGuarded([&] { commit([&](ImageOverlay& next) { next.blend = blend; }, std::nullopt); });
  };
  // Uses the scale sampled at the playhead above, so data.transform has to be set before this.
  data.heightFraction =
      imageItemHeight(data.transform.scale, image.scaleY, canvasWidth_, canvasHeight_);
  transform_->setData(std::move(data), playheadMs_);
}

}  // namespace tandrel
