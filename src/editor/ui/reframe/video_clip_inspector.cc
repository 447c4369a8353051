/*
 * Shows the video clip with a given id as a column of sections and writes each edit back to the
 * timeline controller. The clip is looked up again whenever it is needed and no copy is kept.
 * Edits go from a section's callback to the controller, mostly through commit(), and a controller
 * listener runs refresh(), which sets the sections from the stored clip. Two other inputs cause
 * partial updates: the playhead affects the transform and crop, and the loaded media asset affects
 * the transform.
 */
#include "editor/ui/reframe/video_clip_inspector.h"

#include <fmt/format.h>

#include <utility>
#include <vector>

#include "controls/ui/inspector_header.h"
#include "controls/ui/inspector_section.h"
#include "controls/ui/labeled_dropdown.h"
#include "controls/ui/labeled_slider.h"
#include "controls/ui/shown_in_place.h"
#include "controls/ui/time_range_field.h"
#include "core/container.h"
#include "core/formatting.h"
#include "core/main_loop.h"
#include "core/reel_summary.h"
#include "editor/clip_inspector_model.h"
#include "editor/library_panel_model.h"
#include "editor/ui/audio/voice_effect_picker.h"
#include "editor/ui/inspector/keyframe_strip.h"
#include "editor/ui/reframe/background_removal_section.h"
#include "editor/ui/reframe/chroma_key_panel.h"
#include "editor/ui/reframe/effects_stack.h"
#include "editor/ui/reframe/mask_panel.h"
#include "editor/ui/reframe/transform_panel.h"
#include "fx/overlay_video_edits.h"
#include "fx/panel_undo_keys.h"
#include "l10n/current_texts.h"
#include "media/project_providers.h"
#include "preview/canvas_geometry.h"
#include "timeline/ops/overlay_inspector.h"
#include "timeline/ops/transforms.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"

namespace tandrel {

namespace {

// Takes the presets and their order from filterPresetNames(), but the text shown from
// filterPresetLabel().
std::vector<std::pair<FilterPreset, std::string>> videoFilterChoices() {
  std::vector<std::pair<FilterPreset, std::string>> choices;
  for (const auto& [preset, name] : filterPresetNames())
    choices.emplace_back(preset, filterPresetLabel(preset));
  return choices;
}

}  // namespace

// Builds all sections in display order from the clip as it is now, then starts listening and
// refreshes once. The controller has to outlive the inspector, because the destructor still calls
// it.
VideoClipInspector::VideoClipInspector(const InspectorTarget& target)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      container_(target.container),
      controller_(target.controller),
      itemId_(target.id),
      playheadMs_(target.playheadMs),
      seek_(target.seekPreview),
      editCrop_(target.editSegmentCrop) {
  set_name("video-clip-inspector");
  const auto& texts = currentTexts();
  // If the id finds no clip, a default one fills the rows, and refresh() at the end hides the
  // whole column.
  const VideoClip clip = inspected().value_or(VideoClip{});
  content_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  // Makes a named section and runs its reset action guarded. An empty reset is passed on as empty,
  // since wrapping it would give a function that looks set but has nothing to run.
  auto section = [this](const std::string& name, const std::string& title, bool expanded,
                        std::function<void()> reset) {
    auto* out = Gtk::make_managed<InspectorSection>(
        container_, title, expanded,
        reset ? std::function<void()>([reset] { runGuarded(reset); }) : std::function<void()>());
    out->set_name(name);
    return out;
  };

  // 1. Header.
  header_ = Gtk::make_managed<InspectorHeader>("picture_in_picture", texts.videoOverlayTitle(),
                                               fileNameOf(clip.path));
  header_->set_name("video-clip-header");
  header_->set_margin_bottom(8);
  content_->pack_start(*header_, Gtk::PACK_SHRINK);

  // 2. Time span.
  range_ = Gtk::make_managed<TimeRangeField>(clip.start, clip.end(), [this](int64_t s, int64_t e) {
    runGuarded([&] {
      commit(
          [&](VideoClip& next) {
            // The field reports both ends while the clip stores a start and a length: 1000 to 4000
            // becomes start 1000 and duration 3000.
            next.start = s;
            next.duration = e - s;
          },
          keyOf("range"));
    });
  });
  range_->set_name("video-clip-range");
  range_->setOwner(itemId_);
  range_->set_margin_bottom(8);
  content_->pack_start(*range_, Gtk::PACK_SHRINK);

  // 3. Advanced crop; its strip is made when a crop first shows.
  cropSection_ = section("video-clip-crop", withoutEllipsis(texts.advanceCropMenu()), true, [this] {
    // Clears the whole crop; refreshCrop() hides this section for a clip without one.
    commit([](VideoClip& next) { next.reframe.reset(); }, keyOf("acr-remove"));
  });
  content_->pack_start(*keptForState(cropSection_), Gtk::PACK_SHRINK);

  // 4. Transform.
  const Reel& reel = controller_.reel();
  // Must be set before the transform panel is made, which takes both numbers. refreshTransform()
  // uses the same pair for the height, so panel and inspector work with one canvas size.
  canvasWidth_ = reelAspectWidth(reel.aspectRatio);
  canvasHeight_ = reelAspectHeight(reel.aspectRatio);
  // Returns the action for one preset button. The clip is looked up when the button is clicked, so
  // the preset applies to its state at that moment.
  auto placement = [this](VideoPlacement where) {
    return [this, where] {
      runGuarded([&] {
        commit([&](VideoClip& next) { next = withVideoPlacement(next, where); }, keyOf("preset"));
      });
    };
  };
  std::vector<TransformPreset> presets{
      {texts.imageFullFrame(), placement(VideoPlacement::fullFrame)},
      {texts.overlayCornerPip(), placement(VideoPlacement::cornerPip)}};
  // Starts with empty data, so the panel has no callbacks yet; refresh() at the end of this
  // constructor supplies them through setData().
  transform_ = Gtk::make_managed<TransformPanel>(container_, TransformPanelData{},
                                                 std::move(presets), playheadMs_, canvasWidth_,
                                                 canvasHeight_, [this](int64_t t) {
                                                   // The panel always gets a callable function, and the
                                                   // check here covers an inspector made without a seek
                                                   // callback.
                                                   if (seek_) seek_(t);
                                                 });
  transform_->setOwner(itemId_);
  content_->pack_start(*transform_, Gtk::PACK_SHRINK);

  // 5. Effects.
  effects_ = Gtk::make_managed<EffectsStack>(
      container_, clip.clipEffects,
      [this](const SharedList<ClipEffect>& list, const std::string& key) {
        runGuarded([&] {
          // The stack hands over its complete new list, so the stored one is replaced and not
          // merged.
          commit([&](VideoClip& next) { next.clipEffects = list; },
                 panelUndoKey(itemId_, PanelUndoKind::effects, key));
        });
      });
  effects_->setOwner(itemId_);
  content_->pack_start(*effects_, Gtk::PACK_SHRINK);

  // 6. Speed, filter and the clip's volume.
  speedSection_ = section("video-clip-speed", texts.overlaySpeedFilterSection(), true, {});
  NumberFieldConfig speed;
  speed.value = clip.speed;
  speed.min = 0.25;
  speed.max = 4;
  // 75 steps over the range from 0.25 to 4 make each step 0.05.
  speed.divisions = 75;
  speed.format = [](double v) { return fmt::format("{:.2f}×", v); };
  speed.defaultValue = 1.0;
  speed.onChanged = [this](double v) {
    // The clip returned by withClipSpeed() replaces the edited one as a whole, where volume and
    // filter below set a single field.
    runGuarded(
        [&] { commit([&](VideoClip& next) { next = withClipSpeed(next, v); }, keyOf("spd")); });
  };
  speed_ = Gtk::make_managed<LabeledSlider>(texts.speed(), std::move(speed));
  speed_->set_name("video-clip-speed-slider");
  speed_->setOwner(itemId_);
  speedSection_->addChild(*speed_);
  filter_ = Gtk::make_managed<LabeledDropdown<FilterPreset>>(
      texts.filter(), clip.filter, videoFilterChoices(), [this](FilterPreset preset) {
        runGuarded([&] { commit([&](VideoClip& next) { next.filter = preset; }, keyOf("flt")); });
      });
  filter_->set_name("video-clip-filter");
  speedSection_->addChild(*filter_);
  NumberFieldConfig volume;
  volume.value = clip.volume;
  volume.min = 0;
  // The range reaches twice the default of 1.0, so a clip can be made louder as well as quieter.
  volume.max = 2;
  volume.format = formatPercentValue;
  volume.defaultValue = 1.0;
  volume.onChanged = [this](double v) {
    runGuarded([&] { commit([&](VideoClip& next) { next.volume = v; }, keyOf("vol")); });
  };
  volume_ = Gtk::make_managed<LabeledSlider>(texts.volume(), std::move(volume));
  volume_->set_name("video-clip-volume");
  volume_->setOwner(itemId_);
  speedSection_->addChild(*keptForState(volume_));
  content_->pack_start(*speedSection_, Gtk::PACK_SHRINK);

  // 7. Voice effect.
  voiceSection_ =
      section("video-clip-voice", texts.voiceEffect(), clip.voiceEffect.isActive(), [this] {
        commit([](VideoClip& next) { next.voiceEffect = VoiceEffect{}; }, keyOf("vfx-reset"));
      });
  voice_ = Gtk::make_managed<VoiceEffectPicker>(
      clip.voiceEffect, [this](const VoiceEffect& effect, const std::string& key) {
        runGuarded([&] {
          // The prefix keeps the picker's keys apart from the plain keys of the other sections.
          commit([&](VideoClip& next) { next.voiceEffect = effect; }, keyOf("vfx-" + key));
        });
      });
  voiceSection_->addChild(*voice_);
  content_->pack_start(*keptForState(voiceSection_), Gtk::PACK_SHRINK);

  // 8. Animation.
  auto* animation = section("video-clip-animation", texts.animation(), true, {});
  entry_ = Gtk::make_managed<LabeledDropdown<OverlayAnimation>>(
      texts.animationIn(), clip.animationIn, overlayAnimationChoices(),
      [this](OverlayAnimation value) {
        runGuarded(
            [&] { commit([&](VideoClip& next) { next.animationIn = value; }, keyOf("ain")); });
      });
  entry_->set_name("video-clip-entry");
  exit_ = Gtk::make_managed<LabeledDropdown<OverlayAnimation>>(
      texts.animationOut(), clip.animationOut, overlayAnimationChoices(),
      [this](OverlayAnimation value) {
        runGuarded(
            [&] { commit([&](VideoClip& next) { next.animationOut = value; }, keyOf("aout")); });
      });
  exit_->set_name("video-clip-exit");
  animation->addChild(*entry_);
  animation->addChild(*exit_);
  content_->pack_start(*animation, Gtk::PACK_SHRINK);

  // 9. Background removal, then the chroma key.
  backgroundSection_ = section("video-clip-background", texts.removeBackground(), false, {});
  // This section receives the controller and the clip id instead of values and a callback, and
  // refresh() passes nothing to it.
  background_ = Gtk::make_managed<BackgroundRemovalSection>(container_, controller_, itemId_);
  backgroundSection_->addChild(*background_);
  chroma_ = Gtk::make_managed<ChromaKeyPanel>(
      clip.chromaKey, [this](const std::optional<ChromaKey>& key, const std::string& field) {
        runGuarded([&] {
          commit([&](VideoClip& next) { next.chromaKey = key; },
                 panelUndoKey(itemId_, PanelUndoKind::chromaKey, field));
        });
      });
  chroma_->setOwner(itemId_);
  backgroundSection_->addChild(*chroma_);
  content_->pack_start(*backgroundSection_, Gtk::PACK_SHRINK);

  // 10. Mask.
  maskSection_ = section("video-clip-mask", texts.mask(), false, {});
  mask_ = Gtk::make_managed<MaskPanel>(
      clip.mask, [this](const std::optional<PowerWindow>& mask, const std::string& field) {
        runGuarded([&] {
          commit([&](VideoClip& next) { next.mask = mask; },
                 panelUndoKey(itemId_, PanelUndoKind::mask, field));
        });
      });
  mask_->setOwner(itemId_);
  maskSection_->addChild(*mask_);
  content_->pack_start(*maskSection_, Gtk::PACK_SHRINK);

  // Everything is shown before the flag is set, since show_all() would skip the column afterwards.
  // The flag stops an outer show_all() from bringing back the column of a clip that is gone.
  content_->show_all();
  content_->set_no_show_all(true);
  pack_start(*content_, Gtk::PACK_SHRINK);
  // Registered only now because refresh() uses nearly all the widgets made above. The direct call
  // after it fills them the first time without waiting for a change.
  listener_ = controller_.addListener([this] { refresh(); });
  refresh();
}

// The listener captures this object, so it must be gone before the members are destroyed.
VideoClipInspector::~VideoClipInspector() { controller_.removeListener(listener_); }

// False once refresh() has found no clip for the id.
bool VideoClipInspector::showsItem() const { return content_->get_visible(); }

// Gives nothing when the id no longer names a video clip, for example after its removal, so
// callers have to check the result.
std::optional<VideoClip> VideoClipInspector::inspected() const {
  return overlayById<VideoClip>(controller_.composition(), itemId_);
}

// Used for edits that change fields of the clip. Transform edits at the playhead and keyframe
// edits take other routes to the controller. The key may be empty, as for a reset or a blend
// change.
void VideoClipInspector::commit(const std::function<void(VideoClip&)>& change,
                                const std::optional<std::string>& key) {
  commitOverlayChange(controller_, itemId_, change, key);
}

// Follows the media asset of the clip, whose data goes into the aspect used for the transform
// panel.
void VideoClipInspector::watchAsset(const std::optional<std::string>& assetId) {
  // refresh() calls this on each controller change, so an unchanged id must not drop the asset and
  // subscribe again.
  if (assetId == watchedAssetId_) return;
  watchedAssetId_ = assetId;
  // Forget the old asset and its subscription before the new one answers, or the panel would work
  // out a height from the wrong video.
  asset_.reset();
  assetSubscription_ = {};
  if (!assetId) return;
  assetSubscription_ =
      container_.read(assetProvider(*assetId))
          ->listen([this, id = *assetId](const Result<std::optional<MediaAsset>>& result) {
            // The id is captured by value and compared with the one watched now, so a late answer
            // for an earlier asset is ignored. watchedAssetId_ is set before listening, so an
            // answer that comes at once passes.
            if (watchedAssetId_ != id) return;
            // A failed load counts as no asset.
            asset_ = result.ok() ? result.value() : std::nullopt;
            // Only the transform data depends on asset_, so the other sections can stay as they
            // are.
            if (const auto clip = inspected()) refreshTransform(*clip);
          });
}

// Updates just the two sections that depend on the playhead and skips the rest, as this may be
// called often during playback. The new time is stored first because both refresh functions read
// it.
void VideoClipInspector::setPlayhead(int64_t playheadMs) {
  if (playheadMs == playheadMs_) return;
  playheadMs_ = playheadMs;
  if (const auto clip = inspected()) {
    refreshTransform(*clip);
    refreshCrop(*clip);
  }
}

// Brings the sections in line with the stored clip. With the clip gone the column is hidden and
// the rows keep their old values.
void VideoClipInspector::refresh() {
  const auto clip = inspected();
  showInPlace(content_, clip.has_value());
  if (!clip) return;
  // Comes before refreshTransform(), so that after a change of asset the height is not computed
  // from the previous one.
  watchAsset(clip->assetId);
  header_->setTitle(currentTexts().videoOverlayTitle(), fileNameOf(clip->path));
  range_->setRange(clip->start, clip->end());
  refreshCrop(*clip);
  refreshTransform(*clip);
  effects_->setEffects(clip->clipEffects);
  speed_->setValue(clip->speed);
  filter_->setValue(clip->filter);
  // Volume and voice effect are shown only for a clip that keeps its audio. Their values are still
  // set while hidden, so they are right when they come back.
  showInPlace(volume_, clip->keepAudio);
  volume_->setValue(clip->volume);
  showInPlace(voiceSection_, clip->keepAudio);
  voiceSection_->setInitiallyExpanded(clip->voiceEffect.isActive());
  voice_->setValue(clip->voiceEffect);
  entry_->setValue(clip->animationIn);
  exit_->setValue(clip->animationOut);
  chroma_->setValue(clip->chromaKey);
  mask_->setValue(clip->mask);
}

// Makes a complete new data value with all its callbacks each time, because setData() replaces
// everything the panel had.
void VideoClipInspector::refreshTransform(const VideoClip& clip) {
  TransformPanelData data;
  // The panel shows the transform in effect at the playhead, which can differ from moment to
  // moment when the clip has keyframes.
  data.transform = clip.transformAt(playheadMs_);
  data.stretch = clip.scaleY;
  data.onTransformChange = [this](const TransformSample& transform, const std::string& field) {
    // Reads playheadMs_ when the edit happens, so the change applies at the playhead's current
    // time and not at the time of the last refresh.
    runGuarded(
        [&] { setItemTransformAt(controller_, itemId_, transform, playheadMs_, keyOf(field)); });
  };
  data.onStretchChange = [this](double stretch) {
    runGuarded([&] { commit([&](VideoClip& next) { next.scaleY = stretch; }, keyOf("sy")); });
  };
  data.onReset = [this](bool transform, bool blending) {
    runGuarded([&] {
      // The two flags choose which part is reset, so the transform and blending sections share
      // this one callback. It is committed without a key.
      commit([&](VideoClip& next) { next = resetVideoClip(next, transform, blending); },
             std::nullopt);
    });
  };
  data.keyframes = clip.keyframes;
  data.startMs = clip.start;
  data.endMs = clip.end();
  data.addKeyframe = [this] {
    // The helper is made anew for each click and takes the current playhead with it.
    runGuarded([&] { OverlayInspector{controller_, itemId_, playheadMs_}.toggleKeyframe(); });
  };
  data.editKeyframes = [this](const KeyframeList& keys, const std::optional<std::string>& key) {
    runGuarded([&] {
      OverlayInspector{controller_, itemId_, playheadMs_}.setKeyframes(keys, key);
    });
  };
  data.blend = clip.blend;
  data.onBlendChange = [this](OverlayBlend blend) {
    runGuarded([&] { commit([&](VideoClip& next) { next.blend = blend; }, std::nullopt); });
  };
  // Null until the asset has loaded, or if there is none; the aspect is then worked out without
  // it.
  const MediaAsset* asset = asset_ ? &*asset_ : nullptr;
  // Uses data.transform, so it must come after that is set. The panel needs this height to align
  // the clip.
  data.heightFraction =
      videoClipHeightFraction(data.transform.scale, overlayVideoAspect(clip, asset), clip.scaleY,
                              canvasWidth_, canvasHeight_);
  transform_->setData(std::move(data), playheadMs_);
}

// Shows the crop section only for a clip with a crop and hands the current crop and playhead to
// its strip.
void VideoClipInspector::refreshCrop(const VideoClip& clip) {
  showInPlace(cropSection_, clip.reframe.has_value());
  if (!clip.reframe) return;
  KeyframeStrip::Inputs inputs{
      .reframe = *clip.reframe,
      .model = videoClipStripModel(clip),
      .playheadMs = playheadMs_,
      .onChanged =
          [this](const std::optional<ReframeSettings>& reframe, const std::string& key) {
            // The strip may also report no crop at all; storing that removes the crop, and the
            // section is then hidden.
            runGuarded(
                [&] { commit([&](VideoClip& next) { next.reframe = reframe; }, keyOf(key)); });
          },
      .onSeek =
          [this](int64_t t) {
            if (seek_) seek_(t);
          },
      .onCropEditor =
          [this] {
            if (editCrop_) editCrop_(itemId_);
          }};
  // The first crop makes the strip; later calls update that same strip, even if the crop was
  // removed and added again in between.
  if (cropStrip_ == nullptr) {
    cropStrip_ = Gtk::make_managed<KeyframeStrip>(std::move(inputs));
    cropSection_->addChild(*cropStrip_);
    // The column was shown in the constructor and no longer takes part in show_all(), so a strip
    // added later has to be shown here.
    cropStrip_->show_all();
    // Without the crop editor its button waits, saying why.
    if (!editCrop_) {
      cropStrip_->cropEditorButton().set_sensitive(false);
      cropStrip_->cropEditorButton().set_tooltip_text(currentTexts().featureNotAvailableYet());
    }
  } else {
    cropStrip_->setInputs(std::move(inputs));
  }
}

}  // namespace tandrel
