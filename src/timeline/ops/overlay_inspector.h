#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "captions/caption_enums.h"
#include "timeline/keyframe.h"
#include "timeline/timeline_enums.h"

namespace tandrel {

class TimelineController;
struct CaptionStyle;
struct ImageOverlay;
struct ReelComposition;
struct TextOverlay;
struct VideoClip;

// The transform and keyframe handlers of the overlay inspectors (texts,
// images and stickers, overlay videos), bound to one item of the open reel
// and the playhead. The widgets only call these; every change is one commit
// through the controller. Main thread only.
struct OverlayInspector {
  TimelineController& controller;
  std::string itemId;
  int64_t playheadMs = 0;

  // Sets the item's transform at the playhead (a key at playhead − start when
  // it has keys, else its static values) under the key id + "-" + field.
  void onFieldChanged(const TransformSample& transform, const std::string& field) const;
  // Stores the keys, sorted by time, as the keys of the video clip, image or
  // text with the id, committed with `key`. Any other item is left alone.
  void setKeyframes(const KeyframeList& keys, const std::optional<std::string>& key) const;
  // Removes every key within 40 ms of playhead − start, or adds a linear key
  // there holding the transform at the playhead. When no key is left, that
  // transform becomes the item's static values, so the picture stays put.
  // Commits without a key (each toggle is its own undo step). True when a key
  // was added; false when keys were removed or the item is neither a video
  // clip, an image nor a text (nothing is committed then).
  bool toggleKeyframe() const;
};

// The first video clip, image or text of the composition's list of that
// kind with the id, as a copy.
template <class Item>
std::optional<Item> overlayById(const ReelComposition& composition, const std::string& id);
// Commits that item changed by `change` under the key; nothing when there is
// no such item or the change leaves it as it was (no empty undo step).
template <class Item>
void commitOverlayChange(TimelineController& controller, const std::string& id,
                         const std::function<void(Item&)>& change,
                         const std::optional<std::string>& key);

template <class T>
using LabeledChoices = std::vector<std::pair<T, std::string>>;

// The entry and exit animations of overlays and clips: none, fade, pop and
// slide with their labels.
LabeledChoices<OverlayAnimation> overlayAnimationChoices();
// The entry animations of a text: none, fade, pop, slideUp, typewriter and
// wordPop; and its loops: none, pulse and wiggle.
LabeledChoices<TextAnimation> textOverlayAnimationChoices();
LabeledChoices<TextLoop> textLoopChoices();

// ---- values of the text and image inspectors

// The header's one line: the text with every line break turned to a blank.
std::string textOverlaySubtitle(const std::string& text);
// A keyframed text draws only the opacity of its entry animation and no
// loop: the inspector says so while it has keys and an animation or loop.
bool textAnimationHintShown(const TextOverlay& text);
// The preset's lettering with the text's own size kept.
CaptionStyle presetStyleKeepingSize(const CaptionStyle& preset, const CaptionStyle& current);
// The transform reset of a text: x 0.5, y 0.2, rotation 0 and no keys.
TextOverlay resetTextTransform(TextOverlay text);
// The height of a text's line as a fraction of the frame: size × 1.3 ÷
// frame height (0 for an empty frame).
double textItemHeight(const CaptionStyle& style, int frameHeight);

// An image counts as a sticker when its track is a sticker track; an empty
// or unknown track id counts as an image.
bool isStickerOverlay(const ReelComposition& composition, const ImageOverlay& image);
enum class ImagePlacement { fullWidth, corner };
// The placement's static x, y, width and opacity; keys, rotation and
// vertical scale stay.
ImageOverlay withImagePlacement(ImageOverlay image, ImagePlacement placement);
// The transform flag: x and y 0.5, width 0.3, rotation 0, vertical scale 1
// and no keys; the compositing flag: opacity 1 and blend normal.
ImageOverlay resetImageOverlay(ImageOverlay image, bool transform, bool compositing);
// The image taken as square: scale × frame width ÷ frame height × vertical
// scale (0 for an empty frame).
double imageItemHeight(double scale, double scaleY, int frameWidth, int frameHeight);

}  // namespace tandrel
