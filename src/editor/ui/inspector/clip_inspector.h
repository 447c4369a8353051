#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/db/row_records.h"
#include "core/subscription.h"
#include "editor/inspector_hosts.h"
#include "editor/ui/inspector/multicam_panel.h"

namespace tandrel {

class CanvasSettingsPanel;
class Container;
class EffectsStack;
class InspectorActionRow;
class InspectorHeader;
class InspectorHint;
class InspectorSection;
class KeyframeStrip;
class LabeledSlider;
class MulticamPanel;
class TimelineController;
class TransformPanel;
class VoiceEffectPicker;
struct NumberFieldConfig;
struct SegmentSettings;
template <class T>
class LabeledDropdown;
enum class SpeedCurve;
enum class TransitionType;

// The inspector of a main-sequence segment: its header and upscale notice,
// then transform, advanced crop, effects, canvas, beauty, speed, audio,
// voice, zoom, transition, colour and multicam sections. Every control
// commits the segment's settings through the controller under the key
// segment id + "-" + the control's key. The rows are built once; refresh()
// shows the controller's current state in place (the owner calls it on
// every change of the controller) and setSegment() moves the rows to
// another segment. A segment the reel no longer has still shows its stored
// settings. It can also be built a step at a time (InSteps: for no segment
// yet, buildStep() per idle turn); anything else asked of it first finishes
// the build. Main thread only.
class ClipInspector : public Gtk::Box, public PlayheadFollower {
 public:
  ClipInspector(tandrel::Container& container, TimelineController& controller,
                std::string segmentId, int64_t playheadMs, std::function<void(int64_t)> seekPreview,
                std::function<void(const std::string&)> editSegmentCrop);
  // With the multicam panel's sound source (tests give their own).
  ClipInspector(tandrel::Container& container, TimelineController& controller,
                std::string segmentId, int64_t playheadMs, std::function<void(int64_t)> seekPreview,
                std::function<void(const std::string&)> editSegmentCrop, MulticamSound sound);
  // Built by buildStep() calls, for no segment until setSegment().
  struct InSteps {};
  ClipInspector(tandrel::Container& container, TimelineController& controller, InSteps,
                int64_t playheadMs, std::function<void(int64_t)> seekPreview,
                std::function<void(const std::string&)> editSegmentCrop, MulticamSound sound);
  ~ClipInspector() override;

  // Builds the next step of the rows; true once all are built.
  bool buildStep();
  void finishBuild();
  bool built() const { return stepsBuilt_ > kBuildSteps; }

  const std::string& segmentId() const { return segmentId_; }
  void setSegment(const std::string& segmentId);
  void setPlayhead(int64_t playheadMs) override;
  void refresh();

  InspectorHeader& header() { return *header_; }
  InspectorHint& upscaleNotice() { return *upscale_; }
  TransformPanel& transformPanel() { return *transform_; }
  InspectorSection& advancedCropSection() { return *cropSection_; }
  EffectsStack& effectsStack() { return *effects_; }
  InspectorSection& canvasSection() { return *canvasSection_; }
  InspectorSection& beautySection() { return *beautySection_; }
  InspectorSection& speedSection() { return *speedSection_; }
  LabeledSlider& speedSlider() { return *speed_; }
  LabeledDropdown<SpeedCurve>& curveDropdown() { return *curve_; }
  LabeledSlider& holdSlider() { return *hold_; }
  Gtk::Button& freezeButton() { return *freeze_; }
  InspectorSection& audioSection() { return *audioSection_; }
  LabeledSlider& volumeSlider() { return *volume_; }
  InspectorHint& linkedAudioHint() { return *linkedHint_; }
  InspectorSection& voiceSection() { return *voiceSection_; }
  VoiceEffectPicker& voicePicker() { return *voice_; }
  InspectorSection& zoomSection() { return *zoomSection_; }
  LabeledSlider& zoomStartSlider() { return *zoomStart_; }
  LabeledSlider& zoomEndSlider() { return *zoomEnd_; }
  LabeledSlider& zoomRampSlider() { return *zoomRamp_; }
  InspectorSection& transitionSection() { return *transitionSection_; }
  LabeledDropdown<TransitionType>& transitionDropdown() { return *transition_; }
  LabeledSlider& transitionLengthSlider() { return *transitionMs_; }
  InspectorSection& colorSection() { return *colorSection_; }
  LabeledSlider& brightnessSlider() { return *brightness_; }
  LabeledSlider& contrastSlider() { return *contrast_; }
  LabeledSlider& saturationSlider() { return *saturation_; }
  InspectorSection& multicamSection() { return *multicamSection_; }
  MulticamPanel& multicamPanel() { return *multicam_; }

 private:
  // The steps of the build, top to bottom (hostSections() and refresh() last).
  static constexpr std::size_t kBuildSteps = 8;
  void buildHeader();
  void buildTransform();
  void buildEffects();
  void buildSpeed();
  void buildSound();
  void buildZoom();
  void buildTransition();
  void buildColorAndMulticam();
  LabeledSlider* slider(const std::string& name, const std::string& label,
                        NumberFieldConfig config);
  // A slider's commit of one value: the setter writes it into the settings.
  std::function<void(double)> commitOf(std::string key,
                                       std::function<void(SegmentSettings&, double)> set);
  InspectorSection* section(const std::string& name, const std::string& title, bool expanded,
                            std::function<void()> reset);
  SegmentSettings settings() const;
  // Commits the current settings changed by `change` under id + "-" + key
  // (no key: its own undo step).
  void commit(const std::function<void(SegmentSettings&)>& change,
              const std::optional<std::string>& key);
  void watchAsset(const std::optional<std::string>& assetId);
  void hostSections();
  void refreshTransform(const SegmentSettings& s);
  void refreshCrop(const SegmentSettings& s);

  tandrel::Container& container_;
  TimelineController& controller_;
  std::string segmentId_;
  int64_t playheadMs_;
  std::function<void(int64_t)> seek_;
  std::function<void(const std::string&)> editCrop_;
  std::optional<std::string> watchedAssetId_;
  std::optional<MediaAsset> asset_;
  std::optional<MediaAsset> knownAsset_;  // the last row the query gave
  Subscription assetSubscription_;
  // For the multicam panel, until it is built.
  std::optional<MulticamSound> sound_;
  std::size_t stepsBuilt_ = 0;

  InspectorHeader* header_ = nullptr;
  InspectorHint* upscale_ = nullptr;
  TransformPanel* transform_ = nullptr;
  InspectorSection* cropSection_ = nullptr;
  KeyframeStrip* cropStrip_ = nullptr;
  EffectsStack* effects_ = nullptr;
  InspectorSection* canvasSection_ = nullptr;
  CanvasSettingsPanel* canvas_ = nullptr;
  InspectorSection* beautySection_ = nullptr;
  Gtk::Widget* beauty_ = nullptr;
  InspectorSection* speedSection_ = nullptr;
  LabeledSlider* speed_ = nullptr;
  LabeledDropdown<SpeedCurve>* curve_ = nullptr;
  InspectorHint* curveHint_ = nullptr;
  Gtk::Box* reverseHolder_ = nullptr;
  Gtk::Widget* reverse_ = nullptr;
  LabeledSlider* hold_ = nullptr;
  Gtk::Button* freeze_ = nullptr;
  InspectorSection* audioSection_ = nullptr;
  LabeledSlider* volume_ = nullptr;
  InspectorHint* linkedHint_ = nullptr;
  InspectorSection* voiceSection_ = nullptr;
  VoiceEffectPicker* voice_ = nullptr;
  InspectorSection* zoomSection_ = nullptr;
  LabeledSlider* zoomStart_ = nullptr;
  LabeledSlider* zoomEnd_ = nullptr;
  LabeledSlider* zoomRamp_ = nullptr;
  InspectorSection* transitionSection_ = nullptr;
  LabeledDropdown<TransitionType>* transition_ = nullptr;
  LabeledSlider* transitionMs_ = nullptr;
  InspectorSection* colorSection_ = nullptr;
  LabeledSlider* brightness_ = nullptr;
  LabeledSlider* contrast_ = nullptr;
  LabeledSlider* saturation_ = nullptr;
  InspectorSection* multicamSection_ = nullptr;
  MulticamPanel* multicam_ = nullptr;
};

}  // namespace tandrel
