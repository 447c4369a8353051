/*
 * Backs the inspectors of overlay texts, images and videos. The handlers bound to an item look it
 * up by id in the current composition on each call, so they hold no pointer across edits, and send
 * a changed copy through the controller. commitOverlayChange does the same for an edit given as a
 * function. The remaining functions commit nothing: they answer labels, sizes or changed copies,
 * and the caller has to store a copy for it to take effect.
 */
#include "timeline/ops/overlay_inspector.h"

#include <algorithm>
#include <initializer_list>
#include <type_traits>
#include <variant>

#include "captions/caption_style.h"
#include "l10n/enum_labels.h"
#include "timeline/item_lookup.h"
#include "timeline/keyframe_edits.h"
#include "timeline/ops/item_updates.h"
#include "timeline/ops/keyframes.h"
#include "timeline/ops/transforms.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"

namespace tandrel {
namespace {

// The item kinds whose keys the handlers may edit. For other kinds the visitors compile to a
// branch that changes nothing, so those types need no keyframes or transform members.
template <class Item>
constexpr bool kHasTransformKeys =
    std::is_same_v<Item, VideoClip> || std::is_same_v<Item, ImageOverlay> ||
    std::is_same_v<Item, TextOverlay>;

// The values' labels from the catalogue, else the given own labels.
template <class T, class Names>
LabeledChoices<T> overlayLabeledChoices(const char* enumName, const Names& names,
                                        std::initializer_list<const char*> ownLabels) {
  LabeledChoices<T> choices;
  // The own labels are matched by position and advance even when the catalogue supplies the label,
  // so there must be one for each name, in the same order.
  auto own = ownLabels.begin();
  for (const auto& [value, name] : names) {
    auto label = localizedEnumLabel(enumName, name);
    choices.emplace_back(value, label ? *label : std::string(*own));
    ++own;
  }
  return choices;
}

}  // namespace

void OverlayInspector::onFieldChanged(const TransformSample& transform,
                                      const std::string& field) const {
  // The key holds both the item and the field, so an edit of x and one of y are committed under
  // different keys.
  setItemTransformAt(controller, itemId, transform, playheadMs, itemId + "-" + field);
}

void OverlayInspector::setKeyframes(const KeyframeList& keys,
                                    const std::optional<std::string>& key) const {
  const auto item = findItemById(controller.composition(), itemId);
  if (!item) return;
  std::vector<Keyframe> sorted = keys.toVector();
  // Stable, so keys with the same time keep the order they were given in.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
  std::visit(
      [&](const auto* found) {
        using Item = std::remove_cvref_t<decltype(*found)>;
        if constexpr (kHasTransformKeys<Item>) {
          Item next = *found;
          next.keyframes = KeyframeList(std::move(sorted));
          updateItem(controller, next, key);
        }
      },
      *item);
}

bool OverlayInspector::toggleKeyframe() const {
  const auto item = findItemById(controller.composition(), itemId);
  if (!item) return false;
  return std::visit(
      [&](const auto* found) -> bool {
        using Item = std::remove_cvref_t<decltype(*found)>;
        if constexpr (kHasTransformKeys<Item>) {
          // Sampled before the keys change: the value is needed for the new key, and again as the
          // static transform once the last key is removed.
          const TransformSample sample = found->transformAt(playheadMs);
          // Key times count from the item's start: with the playhead at 5200 and a start of 5000,
          // the key time is 200.
          const int64_t rel = playheadMs - found->start;
          const KeyframeList& keys = found->keyframes;
          const bool removing = std::any_of(keys.begin(), keys.end(), [&](const Keyframe& k) {
            return isNearKeyframeTime(k, rel);
          });
          Item next = *found;
          if (removing) {
            std::vector<Keyframe> kept;
            for (const Keyframe& k : keys) {
              if (!isNearKeyframeTime(k, rel)) kept.push_back(k);
            }
            next.keyframes = KeyframeList(std::move(kept));
          } else {
            next.keyframes = insertKeyframe(keys, Keyframe::linear(rel, sample));
          }
          if (next.keyframes.empty()) next = withStaticTransform(std::move(next), sample);
          updateItem(controller, next, std::nullopt);
          return !removing;
        } else {
          return false;
        }
      },
      *item);
}

template <class Item>
std::optional<Item> overlayById(const ReelComposition& composition, const std::string& id) {
  // The reference return type is spelled out because a lambda would otherwise deduce a plain value
  // and return a copy of the list.
  const auto& items = [&]() -> const SharedList<Item>& {
    if constexpr (std::is_same_v<Item, VideoClip>) {
      return composition.videos;
    } else if constexpr (std::is_same_v<Item, ImageOverlay>) {
      return composition.images;
    } else {
      return composition.texts;
    }
  }();
  for (const Item& item : items) {
    if (item.id == id) return item;
  }
  return std::nullopt;
}

template <class Item>
void commitOverlayChange(TimelineController& controller, const std::string& id,
                         const std::function<void(Item&)>& change,
                         const std::optional<std::string>& key) {
  const auto item = overlayById<Item>(controller.composition(), id);
  if (!item) return;
  // The change works on a copy, so the stored item is still there to compare with; writing back an
  // equal value therefore ends without a commit.
  Item next = *item;
  change(next);
  if (next == *item) return;
  updateItem(controller, next, key);
}

// The templates are defined in this source file, so other sources can link only to the kinds
// instantiated here. Both functions are needed for each kind.
template std::optional<VideoClip> overlayById(const ReelComposition&, const std::string&);
template void commitOverlayChange(TimelineController&, const std::string&,
                                  const std::function<void(VideoClip&)>&,
                                  const std::optional<std::string>&);
template std::optional<ImageOverlay> overlayById(const ReelComposition&, const std::string&);
template void commitOverlayChange(TimelineController&, const std::string&,
                                  const std::function<void(ImageOverlay&)>&,
                                  const std::optional<std::string>&);
template std::optional<TextOverlay> overlayById(const ReelComposition&, const std::string&);
template void commitOverlayChange(TimelineController&, const std::string&,
                                  const std::function<void(TextOverlay&)>&,
                                  const std::optional<std::string>&);

LabeledChoices<OverlayAnimation> overlayAnimationChoices() {
  // Labels go by position, so a value added to the enum needs its label at the same place in this
  // list.
  return overlayLabeledChoices<OverlayAnimation>("OverlayAnimation", enumNames(OverlayAnimation{}),
                                                 {"Tidak ada", "Fade", "Pop", "Slide"});
}

LabeledChoices<TextAnimation> textOverlayAnimationChoices() {
  LabeledChoices<TextAnimation> choices;
  // Listed by hand, which fixes both the choice and its order; a new enum value is not offered
  // until it is added here.
  for (TextAnimation value :
       {TextAnimation::none, TextAnimation::fade, TextAnimation::pop, TextAnimation::slideUp,
        TextAnimation::typewriter, TextAnimation::wordPop}) {
    auto label = localizedEnumLabel("TextAnimation", nameOf(value));
    choices.emplace_back(value, label ? *label : std::string(defaultLabelOf(value)));
  }
  return choices;
}

LabeledChoices<TextLoop> textLoopChoices() {
  return overlayLabeledChoices<TextLoop>("TextLoop", enumNames(TextLoop{}),
                                         {"Tidak ada", "Denyut", "Goyang"});
}

std::string textOverlaySubtitle(const std::string& text) {
  std::string line = text;
  // Each break becomes its own blank, so an empty line shows as two blanks in a row.
  std::replace(line.begin(), line.end(), '\n', ' ');
  return line;
}

bool textAnimationHintShown(const TextOverlay& text) {
  return !text.keyframes.empty() &&
         (text.animation != TextAnimation::none || text.loop != TextLoop::none);
}

// Everything but the size comes from the preset, including settings that had been adjusted by hand
// in the current style.
CaptionStyle presetStyleKeepingSize(const CaptionStyle& preset, const CaptionStyle& current) {
  CaptionStyle next = preset;
  next.size = current.size;
  return next;
}

// The keys have to go as well, since an item with keys takes its transform from them and not from
// the static values set here. Lettering and animation stay.
TextOverlay resetTextTransform(TextOverlay text) {
  text.x = 0.5;
  text.y = 0.2;
  text.rotation = 0;
  text.keyframes = KeyframeList();
  return text;
}

// Size 48 in a frame 1920 high gives 48 × 1.3 ÷ 1920 = 0.0325.
double textItemHeight(const CaptionStyle& style, int frameHeight) {
  return frameHeight > 0 ? style.size * 1.3 / frameHeight : 0;
}

bool isStickerOverlay(const ReelComposition& composition, const ImageOverlay& image) {
  if (image.trackId.empty()) return false;
  const auto track = composition.trackById(image.trackId);
  return track && track->kind == TrackKind::sticker;
}

// Both placements set the same four fields, so going from one to the other leaves nothing behind:
// opacity 0.9 from the corner returns to 1 at full width.
ImageOverlay withImagePlacement(ImageOverlay image, ImagePlacement placement) {
  switch (placement) {
    case ImagePlacement::fullWidth:
      image.x = 0.5;
      image.y = 0.5;
      image.width = 1.0;
      image.opacity = 1.0;
      break;
    case ImagePlacement::corner:
      image.x = 0.85;
      image.y = 0.08;
      image.width = 0.18;
      image.opacity = 0.9;
      break;
  }
  return image;
}

// The flags work independently; with neither set the image comes back unchanged.
ImageOverlay resetImageOverlay(ImageOverlay image, bool transform, bool compositing) {
  if (transform) {
    image.x = 0.5;
    image.y = 0.5;
    image.width = 0.3;
    image.rotation = 0;
    image.scaleY = 1;
    image.keyframes = KeyframeList();
  }
  if (compositing) {
    image.opacity = 1;
    image.blend = OverlayBlend::normal;
  }
  return image;
}

// A scale of 0.3 in a 1080 × 1920 frame gives 0.3 × 1080 ÷ 1920 = 0.16875 at vertical scale 1. The
// scale must come first in the product: dividing the two integers on their own would give 0 for a
// portrait frame.
double imageItemHeight(double scale, double scaleY, int frameWidth, int frameHeight) {
  return frameHeight > 0 ? scale * frameWidth / frameHeight * scaleY : 0;
}

}  // namespace tandrel
