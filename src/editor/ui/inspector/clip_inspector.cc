/*
 * Edits the settings of one segment in a column of sections. buildStep() makes the rows one
 * section at a time; its last step adds the hosted bodies and calls refresh(), which copies the
 * stored settings into the rows. An edit goes the other way: the row's callback runs commit()
 * under runGuarded(), which changes a fresh copy of the settings and gives it to the controller.
 * The callbacks made here read segmentId_ when they run, so setSegment() can move the same widgets
 * to another segment. The segment's asset arrives through a subscription and triggers a further
 * refresh().
 */
#include "editor/ui/inspector/clip_inspector.h"

#include <cmath>
#include <utility>

#include "controls/ui/inspector_action_row.h"
#include "controls/ui/inspector_header.h"
#include "controls/ui/inspector_hint.h"
#include "controls/ui/inspector_section.h"
#include "controls/ui/labeled_dropdown.h"
#include "controls/ui/labeled_slider.h"
#include "controls/ui/shown_in_place.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/main_loop.h"
#include "core/reel_summary.h"
#include "editor/clip_inspector_model.h"
#include "editor/ui/audio/voice_effect_picker.h"
#include "editor/ui/inspector/canvas_settings_panel.h"
#include "editor/ui/inspector/keyframe_strip.h"
#include "editor/ui/inspector/multicam_panel.h"
#include "editor/ui/inspector/retire_widget.h"
#include "editor/ui/reframe/effects_stack.h"
#include "editor/ui/reframe/transform_panel.h"
#include "fx/ui/beauty_section.h"
#include "fx/ui/reverse_clip_control.h"
#include "l10n/current_texts.h"
#include "media/project_providers.h"
#include "timeline/ops/freeze_frame.h"
#include "timeline/ops/keyframes.h"
#include "timeline/ops/transforms.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"

namespace tandrel {

namespace {

// Takes the place of the reverse control when the hosts supply none. It also makes reverse_
// non-null, by which hostSections() knows that the place is filled.
Gtk::Widget* notAvailableHint() {
  return Gtk::make_managed<InspectorHint>(currentTexts().featureNotAvailableYet());
}

}  // namespace

ClipInspector::ClipInspector(tandrel::Container& container, TimelineController& controller,
                             std::string segmentId, int64_t playheadMs,
                             std::function<void(int64_t)> seekPreview,
                             std::function<void(const std::string&)> editSegmentCrop)
    : ClipInspector(container, controller, std::move(segmentId), playheadMs, std::move(seekPreview),
                    std::move(editSegmentCrop), defaultMulticamSound(container)) {}

ClipInspector::ClipInspector(tandrel::Container& container, TimelineController& controller,
                             std::string segmentId, int64_t playheadMs,
                             std::function<void(int64_t)> seekPreview,
                             std::function<void(const std::string&)> editSegmentCrop,
                             MulticamSound sound)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      container_(container),
      controller_(controller),
      segmentId_(std::move(segmentId)),
      playheadMs_(playheadMs),
      seek_(std::move(seekPreview)),
      editCrop_(std::move(editSegmentCrop)),
      sound_(std::move(sound)) {
  set_name("clip-inspector");
  // Runs all the steps before the constructor returns, so this form of the inspector is complete
  // from the start.
  finishBuild();
}

// Builds no rows and takes no segment id. The caller spreads the work by calling buildStep() until
// it returns true; setSegment() and refresh() finish whatever steps are left when they are called
// earlier.
ClipInspector::ClipInspector(tandrel::Container& container, TimelineController& controller, InSteps,
                             int64_t playheadMs, std::function<void(int64_t)> seekPreview,
                             std::function<void(const std::string&)> editSegmentCrop,
                             MulticamSound sound)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      container_(container),
      controller_(controller),
      playheadMs_(playheadMs),
      seek_(std::move(seekPreview)),
      editCrop_(std::move(editSegmentCrop)),
      sound_(std::move(sound)) {
  set_name("clip-inspector");
}

ClipInspector::~ClipInspector() = default;

// Read from the open composition at each call and returned by value, so a caller may change its
// copy without touching the stored settings.
SegmentSettings ClipInspector::settings() const {
  return controller_.composition().segmentSettings(segmentId_);
}

void ClipInspector::commit(const std::function<void(SegmentSettings&)>& change,
                           const std::optional<std::string>& key) {
  // The settings are read again at the moment of the edit. A copy kept from an earlier refresh
  // would write old values back over fields that have changed since. The key is prefixed with the
  // segment id: for segment "a", "speed" becomes "a-speed", so the same row on two segments gives
  // two different keys. Without a key none is passed on.
  SegmentSettings next = settings();
  change(next);
  controller_.updateSegmentSettings(segmentId_, next,
                                    key ? std::optional(segmentId_ + "-" + *key) : std::nullopt);
}

LabeledSlider* ClipInspector::slider(const std::string& name, const std::string& label,
                                     NumberFieldConfig config) {
  auto* row = Gtk::make_managed<LabeledSlider>(label, std::move(config));
  row->set_name(name);
  row->setOwner(segmentId_);
  return row;
}

// Makes the onChanged callback of a slider. The key and the setter are moved into the returned
// function because it is called long after this one has returned. The inner lambdas may capture by
// reference, since commit() runs the change before it returns.
std::function<void(double)> ClipInspector::commitOf(
    std::string key, std::function<void(SegmentSettings&, double)> set) {
  return [this, key = std::move(key), set = std::move(set)](double v) {
    runGuarded([&] { commit([&](SegmentSettings& next) { set(next, v); }, key); });
  };
}

InspectorSection* ClipInspector::section(const std::string& name, const std::string& title,
                                         bool expanded, std::function<void()> reset) {
  // An empty reset is passed on empty. Wrapped, it would test as set and throw
  // std::bad_function_call when called; the multicam section relies on this to have no reset.
  auto* out = Gtk::make_managed<InspectorSection>(
      container_, title, expanded,
      reset ? std::function<void()>([reset] { runGuarded(reset); }) : std::function<void()>());
  out->set_name(name);
  return out;
}

// Does one piece of the build and returns true once everything is built. With the eight steps
// listed, the first eight calls make one section group each and return false, the ninth hosts the
// sections, refreshes and returns true, and later calls return true at once.
bool ClipInspector::buildStep() {
  if (built()) return true;
  // The sections top to bottom; each step costs a few ms at most.
  static constexpr void (ClipInspector::*kSteps[])() = {
      &ClipInspector::buildHeader,     &ClipInspector::buildTransform,
      &ClipInspector::buildEffects,    &ClipInspector::buildSpeed,
      &ClipInspector::buildSound,      &ClipInspector::buildZoom,
      &ClipInspector::buildTransition, &ClipInspector::buildColorAndMulticam,
  };
  if (stepsBuilt_ < std::size(kSteps)) {
    (this->*kSteps[stepsBuilt_])();
    ++stepsBuilt_;
    return false;
  }
  // Comes after all the steps because the hosted bodies are put into beautySection_ and
  // reverseHolder_, which the steps create.
  hostSections();
  // Only the multicam step reads sound_, and that step has run by now.
  sound_.reset();
  // Must precede refresh(): while built() is false, refresh() calls finishBuild(), which would
  // lead straight back here.
  ++stepsBuilt_;
  refresh();
  return true;
}

// Runs the steps that are left, however many the caller has already taken; on a built inspector
// the first call returns true and nothing happens.
void ClipInspector::finishBuild() {
  while (!buildStep()) {
  }
}

void ClipInspector::buildHeader() {
  const auto& texts = currentTexts();
  // Subtitle and notice start empty. refresh() fills them, as they depend on the segment and on an
  // asset that may arrive later.
  header_ = Gtk::make_managed<InspectorHeader>("theaters", texts.clipMainVideoTitle(), "");
  header_->set_name("clip-header");
  pack_start(*header_, Gtk::PACK_SHRINK);
  upscale_ = keptForState(Gtk::make_managed<InspectorHint>(""));
  upscale_->set_name("clip-upscale-notice");
  pack_start(*upscale_, Gtk::PACK_SHRINK);
}

void ClipInspector::buildTransform() {
  const Reel& reel = controller_.reel();
  // Starts with empty data; refreshTransform() supplies the values, the keyframes and the
  // callbacks. The seek callback may be empty, so it is tested at each use.
  transform_ = Gtk::make_managed<TransformPanel>(
      container_, TransformPanelData{}, std::vector<TransformPreset>{}, playheadMs_,
      reelAspectWidth(reel.aspectRatio), reelAspectHeight(reel.aspectRatio), [this](int64_t t) {
        if (seek_) seek_(t);
      });
  transform_->setOwner(segmentId_);
  pack_start(*transform_, Gtk::PACK_SHRINK);
}

void ClipInspector::buildEffects() {
  const auto& texts = currentTexts();
  const SegmentSettings s = settings();
  // Advanced crop; its strip is made when a crop first shows.
  cropSection_ = section(
      "seg-advance-crop", withoutEllipsis(texts.advanceCropMenu()), true,
      [this] { commit([](SegmentSettings& next) { next.reframe.reset(); }, "acr-remove"); });
  pack_start(*keptForState(cropSection_), Gtk::PACK_SHRINK);

  // The stack hands back the whole list, which replaces the stored one. Its key gets the "efx-"
  // prefix here and the segment id in commit().
  effects_ = Gtk::make_managed<EffectsStack>(
      container_, s.effects, [this](const SharedList<ClipEffect>& list, const std::string& key) {
        runGuarded(
            [&] { commit([&](SegmentSettings& next) { next.effects = list; }, "efx-" + key); });
      });
  effects_->setOwner(segmentId_);
  pack_start(*effects_, Gtk::PACK_SHRINK);

  // Canvas background.
  canvasSection_ = section("seg-canvas", texts.canvasBackground(), false, [this] {
    commit([](SegmentSettings& next) { next.canvasBackground.reset(); }, "canvas-reset");
  });
  // The panel listens to the controller itself and updates its own rows. refresh() here therefore
  // only sets whether the section around it is expanded and offers a reset.
  canvas_ = Gtk::make_managed<CanvasSettingsPanel>(controller_, segmentId_,
                                                   *container_.read(messengerProvider));
  canvasSection_->addChild(*canvas_);
  pack_start(*canvasSection_, Gtk::PACK_SHRINK);

  // Beauty (hosted: its body comes with hostSections()).
  beautySection_ = section("seg-beauty", texts.beautyTitle(), false, [this] {
    commit([](SegmentSettings& next) { next.beauty = BeautySettings{}; }, "bty-reset");
  });
  pack_start(*beautySection_, Gtk::PACK_SHRINK);
}

void ClipInspector::buildSpeed() {
  const auto& texts = currentTexts();
  const SegmentSettings s = settings();
  speedSection_ = section("seg-speed", texts.speed(), true, [this] {
    // Speed, curve and hold share this section, so one reset clears all three in a single commit.
    commit(
        [](SegmentSettings& next) {
          next.speed = 1;
          next.speedCurve = SpeedCurve::none;
          next.holdMs = 0;
        },
        "speed-reset");
  });
  // The configuration is built by a lambda that is called on the spot, so capturing s by reference
  // is fine. 0.5 to 2 in 15 divisions gives steps of 0.1; the input limits are wider, 0.25 to 4.
  speed_ = slider("seg-speed-slider", texts.speed(), [&] {
    NumberFieldConfig c;
    c.value = s.speed;
    c.min = 0.5;
    c.max = 2;
    c.onChanged = commitOf("speed", [](SegmentSettings& n, double v) { n.speed = v; });
    c.format = formatFactorValue;
    c.divisions = 15;
    c.inputMin = 0.25;
    c.inputMax = 4;
    c.defaultValue = 1.0;
    return c;
  }());
  speedSection_->addChild(*speed_);
  curve_ = Gtk::make_managed<LabeledDropdown<SpeedCurve>>(
      texts.speedCurveTitle(), s.speedCurve, speedCurveOptions(), [this](SpeedCurve curve) {
        runGuarded(
            [&] { commit([&](SegmentSettings& next) { next.speedCurve = curve; }, "curve"); });
      });
  curve_->set_name("seg-curve");
  speedSection_->addChild(*curve_);
  curveHint_ = Gtk::make_managed<InspectorHint>(texts.speedCurveMutesAudioHint());
  speedSection_->addChild(*curveHint_);
  // Keeps a show_all() on the inspector from revealing the hint; refresh() shows it only while a
  // speed curve is set.
  curveHint_->set_no_show_all(true);
  // Holds the place between the curve and the hold row. hostSections() can then replace the
  // reverse control without changing the order of the rows.
  reverseHolder_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  speedSection_->addChild(*reverseHolder_);
  // Stored in milliseconds, shown in seconds: 2500 becomes 2.5 and is stored as 2500 again.
  // llround() keeps a product that falls just below a whole number from losing a millisecond. The
  // slider ends at 10 seconds, the input limit at 30.
  hold_ = slider("seg-hold", texts.clipFreezeAtEnd(), [&] {
    NumberFieldConfig c;
    c.value = double(s.holdMs) / 1000.0;
    c.min = 0;
    c.max = 10;
    c.onChanged =
        commitOf("hold", [](SegmentSettings& n, double v) { n.holdMs = std::llround(v * 1000); });
    c.format = formatSecondsValue;
    c.inputMin = 0.0;
    c.inputMax = 30.0;
    return c;
  }());
  speedSection_->addChild(*hold_);
  freeze_ = Gtk::make_managed<Gtk::Button>(texts.clipFreezeAtPlayhead());
  freeze_->set_name("seg-freeze");
  // playheadMs_ is read at the click, so the frame frozen is the one at the latest playhead passed
  // to setPlayhead().
  freeze_->signal_clicked().connect(
      [this] { runGuarded([&] { freezeFrameAtPlayhead(controller_, playheadMs_); }); });
  speedSection_->addChild(*freeze_);
  pack_start(*speedSection_, Gtk::PACK_SHRINK);
}

void ClipInspector::buildSound() {
  const auto& texts = currentTexts();
  const SegmentSettings s = settings();
  // Resets the volume alone. The voice effect has its own section and its own reset below.
  audioSection_ = section("seg-audio", texts.audio(), true, [this] {
    commit([](SegmentSettings& next) { next.volume = 1; }, "vol-reset");
  });
  volume_ = slider("seg-volume", texts.volume(), [&] {
    NumberFieldConfig c;
    c.value = s.volume;
    c.min = 0;
    c.max = 2;
    c.onChanged = commitOf("vol", [](SegmentSettings& n, double v) { n.volume = v; });
    c.format = formatPercentValue;
    c.defaultValue = 1.0;
    return c;
  }());
  audioSection_->addChild(*volume_);
  linkedHint_ = Gtk::make_managed<InspectorHint>(texts.audioDetachedNotice());
  audioSection_->addChild(*linkedHint_);
  linkedHint_->set_no_show_all(true);
  pack_start(*keptForState(audioSection_), Gtk::PACK_SHRINK);

  // Voice effect.
  voiceSection_ = section("seg-voice", texts.voiceEffect(), false, [this] {
    commit([](SegmentSettings& next) { next.voiceEffect = VoiceEffect{}; }, "vfx-reset");
  });
  voice_ = Gtk::make_managed<VoiceEffectPicker>(
      s.voiceEffect, [this](const VoiceEffect& effect, const std::string& key) {
        runGuarded([&] {
          commit([&](SegmentSettings& next) { next.voiceEffect = effect; }, "vfx-" + key);
        });
      });
  voiceSection_->addChild(*voice_);
  pack_start(*keptForState(voiceSection_), Gtk::PACK_SHRINK);
}

void ClipInspector::buildZoom() {
  const auto& texts = currentTexts();
  const SegmentSettings s = settings();
  zoomSection_ = section("seg-zoom", texts.clipZoom(), true, [this] {
    // Zoom centre and ramp are reset together with the two factors. The centre, 0.5 in both
    // directions, has no row in this section, so the reset is the one place here that changes it.
    commit(
        [](SegmentSettings& next) {
          next.zoomStart = 1;
          next.zoomEnd = 1;
          next.zoomX = 0.5;
          next.zoomY = 0.5;
          next.zoomRampMs = 0;
        },
        "zoom-reset");
  });
  zoomStart_ = slider("seg-zoom-start", texts.clipZoomStart(), [&] {
    NumberFieldConfig c;
    c.value = s.zoomStart;
    c.min = 1;
    c.max = 2;
    c.onChanged = commitOf("z0", [](SegmentSettings& n, double v) { n.zoomStart = v; });
    c.format = formatPercentValue;
    return c;
  }());
  zoomEnd_ = slider("seg-zoom-end", texts.clipZoomEnd(), [&] {
    NumberFieldConfig c;
    c.value = s.zoomEnd;
    c.min = 1;
    c.max = 2;
    c.onChanged = commitOf("z1", [](SegmentSettings& n, double v) { n.zoomEnd = v; });
    c.format = formatPercentValue;
    return c;
  }());
  // 0 to 2 seconds in 20 divisions gives steps of 0.1 second. Zero is a special value and is shown
  // as the whole clip instead of as a duration; the exact comparison holds because 0 ms divided by
  // 1000 is exactly 0.
  zoomRamp_ = slider("seg-zoom-ramp", texts.clipZoomRamp(), [&] {
    NumberFieldConfig c;
    c.value = double(s.zoomRampMs) / 1000.0;
    c.min = 0;
    c.max = 2;
    c.onChanged =
        commitOf("zr", [](SegmentSettings& n, double v) { n.zoomRampMs = std::llround(v * 1000); });
    c.format = [](double v) { return v == 0 ? currentTexts().wholeClip() : formatSecondsValue(v); };
    c.divisions = 20;
    return c;
  }());
  zoomSection_->addChild(*zoomStart_);
  zoomSection_->addChild(*zoomEnd_);
  zoomSection_->addChild(*zoomRamp_);
  // Returns the action for a button. from and to are captured by value, since they are gone by the
  // time of the click. Both ends change in one commit, so a preset such as 1.0 to 1.25 is never
  // stored half applied.
  auto zoomPreset = [this](double from, double to) {
    return [this, from, to] {
      runGuarded([&] {
        commit(
            [&](SegmentSettings& next) {
              next.zoomStart = from;
              next.zoomEnd = to;
            },
            "preset");
      });
    };
  };
  auto* presets = Gtk::make_managed<InspectorActionRow>(std::vector<InspectorActionRow::Action>{
      {texts.clipPunchIn(), zoomPreset(1.0, 1.25)}, {texts.clipZoomOut(), zoomPreset(1.25, 1.0)}});
  presets->set_name("seg-zoom-presets");
  zoomSection_->addChild(*presets);
  pack_start(*zoomSection_, Gtk::PACK_SHRINK);
}

void ClipInspector::buildTransition() {
  const auto& texts = currentTexts();
  const SegmentSettings s = settings();
  // The transition into the segment.
  transitionSection_ = section("seg-transition", texts.clipTransitionIn(), true, [this] {
    commit([](SegmentSettings& next) { next.transition = TransitionType::cut; }, "tr-reset");
  });
  transition_ = Gtk::make_managed<LabeledDropdown<TransitionType>>(
      texts.clipTransitionType(), s.transition, transitionTypeOptions(),
      [this](TransitionType type) {
        runGuarded([&] { commit([&](SegmentSettings& next) { next.transition = type; }, "tr"); });
      });
  transition_->set_name("seg-transition-type");
  transitionSection_->addChild(*transition_);
  // This duration is shown in milliseconds as it is stored, so the value is only rounded to a
  // whole number and not scaled.
  transitionMs_ = slider("seg-transition-ms", texts.clipTransitionDuration(), [&] {
    NumberFieldConfig c;
    c.value = double(s.transitionMs);
    c.min = 100;
    c.max = 1500;
    c.onChanged =
        commitOf("trMs", [](SegmentSettings& n, double v) { n.transitionMs = std::llround(v); });
    c.format = formatMillisValue;
    return c;
  }());
  transitionSection_->addChild(*transitionMs_);
  // The duration row is shown by refresh() for every type but a cut, which a show_all() must not
  // undo.
  transitionMs_->set_no_show_all(true);
  pack_start(*keptForState(transitionSection_), Gtk::PACK_SHRINK);
}

void ClipInspector::buildColorAndMulticam() {
  const auto& texts = currentTexts();
  const SegmentSettings s = settings();
  colorSection_ = section("seg-color", texts.color(), true, [this] {
    // These are the neutral values: brightness rests at 0, contrast and saturation at 1. They
    // match the default values of the three sliders below.
    commit(
        [](SegmentSettings& next) {
          next.brightness = 0;
          next.contrast = 1;
          next.saturation = 1;
        },
        "color-reset");
  });
  brightness_ = slider("seg-brightness", texts.brightness(), [&] {
    NumberFieldConfig c;
    c.value = s.brightness;
    c.min = -0.3;
    c.max = 0.3;
    c.onChanged = commitOf("br", [](SegmentSettings& n, double v) { n.brightness = v; });
    c.format = formatPlainValue;
    c.defaultValue = 0.0;
    return c;
  }());
  contrast_ = slider("seg-contrast", texts.contrast(), [&] {
    NumberFieldConfig c;
    c.value = s.contrast;
    c.min = 0.5;
    c.max = 1.5;
    c.onChanged = commitOf("ct", [](SegmentSettings& n, double v) { n.contrast = v; });
    c.format = formatPlainValue;
    c.defaultValue = 1.0;
    return c;
  }());
  saturation_ = slider("seg-saturation", texts.saturation(), [&] {
    NumberFieldConfig c;
    c.value = s.saturation;
    c.min = 0;
    c.max = 2;
    c.onChanged = commitOf("sat", [](SegmentSettings& n, double v) { n.saturation = v; });
    c.format = formatPlainValue;
    c.defaultValue = 1.0;
    return c;
  }());
  colorSection_->addChild(*brightness_);
  colorSection_->addChild(*contrast_);
  colorSection_->addChild(*saturation_);
  colorSection_->addChild(*Gtk::make_managed<InspectorHint>(texts.clipMoreInTabsHint()));
  pack_start(*colorSection_, Gtk::PACK_SHRINK);

  // Multicam.
  multicamSection_ = section("seg-multicam", texts.clipMulticam(), false, {});
  // Dereferences sound_, so this has to run before buildStep() drops it.
  multicam_ =
      Gtk::make_managed<MulticamPanel>(container_, controller_, segmentId_, playheadMs_, *sound_);
  multicamSection_->addChild(*multicam_);
  pack_start(*multicamSection_, Gtk::PACK_SHRINK);
}

void ClipInspector::hostSections() {
  // Sections made by other editor panels are made for one segment: a new
  // segment gets new ones; our own beauty section moves to it, and so does
  // the reverse switch unless a reversal of the old segment is under way.
  // The hints standing in for missing ones stay.
  const auto& hosts = container_.read(inspectorHostsProvider);
  // Applies only when the hosts supply no beauty section. On the first call beauty_ is null, the
  // cast gives null and the body is built in the other branch.
  if (auto* own = hosts.beautySection ? nullptr : dynamic_cast<BeautySection*>(beauty_)) {
    own->setSegment(segmentId_);
  } else {
    retireWidget(beauty_);
    beauty_ = hosts.beautySection
                  ? hosts.beautySection(container_, controller_, segmentId_)
                  : Gtk::make_managed<BeautySection>(container_, controller_, segmentId_);
    beauty_->set_name("seg-beauty-body");
    beautySection_->addChild(*beauty_);
  }
  auto* keptReverse =
      hosts.reverseClipControl ? dynamic_cast<ReverseClipControl*>(reverse_) : nullptr;
  // A false result means the control could not move to the new segment, and it is replaced below.
  // The early return skips the rest of the method, so work added for other sections belongs above
  // this line.
  if (keptReverse && keptReverse->setSegment(segmentId_)) return;
  // A control from the hosts is made anew for the segment; the hint is the same for all segments
  // and is made only once.
  if (reverse_ == nullptr || hosts.reverseClipControl) {
    retireWidget(reverse_);
    reverse_ = hosts.reverseClipControl
                   ? hosts.reverseClipControl(container_, controller_, segmentId_)
                   : notAvailableHint();
    reverse_->set_name("seg-reverse");
    // GTK 3 widgets start hidden, and this one may be added after the inspector was shown, when no
    // further show_all() is certain to come.
    reverse_->show_all();
    reverseHolder_->pack_start(*reverse_, Gtk::PACK_SHRINK);
  }
}

void ClipInspector::setSegment(const std::string& segmentId) {
  // The rows are used unchecked below, so steps still open are finished first, even when the
  // segment turns out to be the same.
  finishBuild();
  if (segmentId == segmentId_) return;
  segmentId_ = segmentId;
  // Text typed for the old segment is committed to it before the rows move.
  for (auto* row : {speed_, hold_, volume_, zoomStart_, zoomEnd_, zoomRamp_, transitionMs_,
                    brightness_, contrast_, saturation_}) {
    row->setOwner(segmentId_);
  }
  transform_->setOwner(segmentId_);
  effects_->setOwner(segmentId_);
  canvas_->setSegmentId(segmentId_);
  // The multicam panel takes the segment and the playhead together. hostSections() and refresh()
  // follow last, as both work from the new segmentId_.
  multicam_->setTarget(segmentId_, playheadMs_);
  hostSections();
  refresh();
}

void ClipInspector::setPlayhead(int64_t playheadMs) {
  if (playheadMs == playheadMs_) return;
  playheadMs_ = playheadMs;
  // The steps still to come read it when they build their rows.
  if (!built()) return;
  // Only what depends on the time is updated: the multicam panel, the sampled transform and the
  // crop strip. The other rows show settings that do not change as the playhead moves.
  multicam_->setPlayhead(playheadMs);
  const SegmentSettings s = settings();
  refreshTransform(s);
  refreshCrop(s);
}

// Called from every refresh(), so an unchanged id returns at once and leaves the running
// subscription alone. An empty id, as for a segment no longer in the reel, ends the watch.
void ClipInspector::watchAsset(const std::optional<std::string>& assetId) {
  if (assetId == watchedAssetId_) return;
  watchedAssetId_ = assetId;
  // The row last known of an asset watched again (its segment back after an
  // undo) shows at once; the query then confirms it.
  asset_ = assetId && knownAsset_ && knownAsset_->id == *assetId ? knownAsset_ : std::nullopt;
  // The old subscription is dropped before the new one starts, so that two assets are not watched
  // at once.
  assetSubscription_ = {};
  if (!assetId) return;
  assetSubscription_ =
      container_.read(assetProvider(*assetId))
          ->listen([this, id = *assetId](const Result<std::optional<MediaAsset>>& result) {
            // A result for an asset that is no longer watched is ignored. A failed query counts as
            // no asset, yet knownAsset_ keeps the last row that was found.
            if (watchedAssetId_ != id) return;
            std::optional<MediaAsset> asset = result.ok() ? result.value() : std::nullopt;
            if (asset) knownAsset_ = asset;
            // The query runs again on every save of the project: the same
            // row shows nothing new.
            if (asset == asset_) return;
            // Stored before refresh(), which reads it for the header, the upscale notice and the
            // sound sections. refresh() calls watchAsset() again, but with the same id that
            // returns at once.
            asset_ = std::move(asset);
            refresh();
          });
}

void ClipInspector::refreshTransform(const SegmentSettings& s) {
  TransformPanelData data;
  TransformSample sample = segmentTransformAt(controller_, segmentId_, playheadMs_);
  // Positions are stored as offsets from the centre, while the panel counts 0.5 as the centre. A
  // stored x of 0.1 is shown as 0.6, and onTransformChange subtracts the 0.5 again before storing.
  // Both places must change together.
  sample.x += 0.5;
  sample.y += 0.5;
  data.transform = sample;
  data.stretch = s.scaleY;
  // Height follows the scale and the vertical stretch together: scale 1.5 with stretch 0.8 gives
  // 1.2.
  data.heightFraction = sample.scale * s.scaleY;
  data.onTransformChange = [this](const TransformSample& changed, const std::string& key) {
    runGuarded([&] {
      TransformSample stored = changed;
      stored.x -= 0.5;
      stored.y -= 0.5;
      setSegmentTransformAt(controller_, segmentId_, stored, playheadMs_,
                            segmentId_ + "-basic-" + key);
    });
  };
  data.onStretchChange = [this](double stretch) {
    runGuarded([&] { commit([&](SegmentSettings& next) { next.scaleY = stretch; }, "basic-sy"); });
  };
  data.onReset = [this](bool transform, bool opacity) {
    runGuarded([&] {
      commit(
          [&](SegmentSettings& next) {
            // The two flags are independent and share one commit. Resetting the transform also
            // clears the keyframes; resetting the opacity alone leaves them.
            if (transform) {
              next.scale = 1;
              next.scaleY = 1;
              next.offsetX = 0;
              next.offsetY = 0;
              next.rotation = 0;
              next.keyframes = KeyframeList();
            }
            if (opacity) next.opacity = 1;
          },
          "basic-reset");
    });
  };
  // A segment without a place in the layout gets no keyframes, times or keyframe callbacks. The
  // placement is read only here and not captured, so the callbacks hold no pointer into the
  // layout.
  if (const PlacedSegment* placement = controller_.layout().placementOf(segmentId_)) {
    data.keyframes = placement->keyframesInPlacement();
    data.startMs = placement->startMs;
    data.endMs = placement->endMs();
    data.addKeyframe = [this] {
      runGuarded([&] { toggleSegmentKeyframe(controller_, segmentId_, playheadMs_); });
    };
    data.editKeyframes = [this](const KeyframeList& keys, const std::optional<std::string>& key) {
      runGuarded([&] { storeSegmentKeyframes(controller_, segmentId_, keys, key); });
    };
  }
  transform_->setData(std::move(data), playheadMs_);
}

void ClipInspector::refreshCrop(const SegmentSettings& s) {
  const PlacedSegment* placement = controller_.layout().placementOf(segmentId_);
  // Both are needed, because the inputs below dereference the crop and the placement. When either
  // is missing the section is hidden and an existing strip is kept for later use.
  const bool shown = s.reframe.has_value() && placement != nullptr;
  showInPlace(cropSection_, shown);
  if (!shown) return;
  KeyframeStrip::Inputs inputs{
      .reframe = *s.reframe,
      .model = KeyframeStripModel::fromPlacement(*placement),
      .playheadMs = playheadMs_,
      .onChanged =
          [this](const std::optional<ReframeSettings>& reframe, const std::string& key) {
            runGuarded(
                [&] { commit([&](SegmentSettings& next) { next.reframe = reframe; }, key); });
          },
      .onSeek =
          [this](int64_t t) {
            if (seek_) seek_(t);
          },
      .onCropEditor =
          [this] {
            if (editCrop_) editCrop_(segmentId_);
          }};
  // The strip is created the first time a crop shows and is given new inputs after that. The
  // inputs are moved in one branch or the other, so they must not be used after this block.
  if (cropStrip_ == nullptr) {
    cropStrip_ = Gtk::make_managed<KeyframeStrip>(std::move(inputs));
    cropSection_->addChild(*cropStrip_);
    // Without the crop editor its button waits, saying why.
    if (!editCrop_) {
      cropStrip_->cropEditorButton().set_sensitive(false);
      cropStrip_->cropEditorButton().set_tooltip_text(currentTexts().featureNotAvailableYet());
    }
  } else {
    cropStrip_->setInputs(std::move(inputs));
  }
}

void ClipInspector::refresh() {
  if (!built()) {
    finishBuild();  // ends with a refresh
    return;
  }
  const auto& texts = currentTexts();
  const SegmentSettings s = settings();
  const Reel& reel = controller_.reel();
  const auto segment = findReelSegment(reel, segmentId_);
  // Comes before anything that reads asset_: a changed asset is replaced by its last known row or
  // by none, so the header and notice below do not describe the old one.
  watchAsset(segment ? std::optional(segment->assetId) : std::nullopt);
  const bool hook = segment && segment->isHook();
  header_->setTitle(hook ? texts.hookMainVideoTitle() : texts.clipMainVideoTitle(),
                    clipHeaderSubtitle(segment, asset_));
  header_->setIcon(hook ? "bolt" : "theaters");

  // Upscale notice.
  std::optional<std::string> notice;
  // Needs both the segment and its asset. An unknown width or height is passed on as 0.
  if (segment && asset_) {
    const int64_t w = asset_->width.value_or(0);
    const int64_t h = asset_->height.value_or(0);
    notice =
        tandrel::upscaleNotice(w, h,
                               upscaleFactor(w, h, reelAspectWidth(reel.aspectRatio),
                                             reelAspectHeight(reel.aspectRatio), reel.reframe, s));
  }
  // The text is set only when it differs, which spares a new layout. Without a notice the old text
  // stays in the hidden label.
  if (notice && upscale_->get_text().raw() != *notice) upscale_->set_text(*notice);
  showInPlace(upscale_, notice.has_value());

  refreshTransform(s);
  refreshCrop(s);
  effects_->setEffects(s.effects);

  // Canvas and beauty sections are set to start open, and to offer a reset, only when the segment
  // has something of its own there.
  canvasSection_->setInitiallyExpanded(s.canvasBackground.has_value());
  canvasSection_->setResetShown(s.canvasBackground.has_value());
  beautySection_->setInitiallyExpanded(s.beauty.anyAboveZero());
  beautySection_->setResetShown(s.beauty.anyAboveZero());

  speed_->setValue(s.speed);
  curve_->setValue(s.speedCurve);
  showInPlace(curveHint_, s.speedCurve != SpeedCurve::none);
  hold_->setValue(double(s.holdMs) / 1000.0);

  // Sound sections while the asset is unknown or has sound.
  const bool sound = !asset_ || asset_->hasAudio;
  showInPlace(audioSection_, sound);
  showInPlace(voiceSection_, sound);
  volume_->setValue(s.volume);
  // The hint needs both a link and a volume of 0, so a linked clip turned up again no longer shows
  // it. The reset is withheld from linked clips, as it would set a silenced one back to full
  // volume.
  showInPlace(linkedHint_, s.linkId.has_value() && s.volume == 0);
  audioSection_->setResetShown(s.volume != 1 && !s.linkId);
  voice_->setValue(s.voiceEffect);
  voiceSection_->setInitiallyExpanded(s.voiceEffect.isActive());
  voiceSection_->setResetShown(s.voiceEffect.isActive());

  zoomStart_->setValue(s.zoomStart);
  zoomEnd_->setValue(s.zoomEnd);
  zoomRamp_->setValue(double(s.zoomRampMs) / 1000.0);

  // The first segment of the main sequence has nothing before it to change over from, so the whole
  // section is hidden.
  showInPlace(transitionSection_, !isFirstInMainSequence(reel, segmentId_));
  transition_->setValue(s.transition);
  showInPlace(transitionMs_, s.transition != TransitionType::cut);
  transitionMs_->setValue(double(s.transitionMs));

  // Like the other rows, these are set from the one copy of the settings taken at the top, so all
  // the sections show the same state.
  brightness_->setValue(s.brightness);
  contrast_->setValue(s.contrast);
  saturation_->setValue(s.saturation);
}

}  // namespace tandrel
