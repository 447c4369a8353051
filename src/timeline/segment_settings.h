#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "audio/voice_effect.h"
#include "color/color_enums.h"
#include "color/grade_graph.h"
#include "core/json_fwd.h"
#include "core/shared_list.h"
#include "timeline/canvas_background.h"
#include "timeline/clip_records.h"
#include "timeline/keyframe.h"
#include "timeline/reframe_settings.h"

namespace tandrel {

// The effective basic colour values of a segment: its own controls combined
// with its look.
struct ColorAdjustValues {
  double redGain = 1;
  double greenGain = 1;
  double blueGain = 1;
  double brightness = 0;  // offset, 1 = full range
  double contrast = 1;
  double saturation = 1;
  double shadows = 0;
  double highlights = 0;

  bool operator==(const ColorAdjustValues&) const = default;
};

// Everything the editor changes about one main-sequence segment. The record
// does not clamp; the editor's controls offer the ranges in the comments.
struct SegmentSettings {
  KeyframeList keyframes{};  // on the segment's source clock
  double volume = 1;
  std::optional<std::string> linkId{};
  VoiceEffect voiceEffect{};
  BeautySettings beauty{};
  std::optional<StabilizationData> stabilization{};
  std::optional<ReframeSettings> reframe{};
  std::optional<GradeGraph> gradeGraph{};
  std::optional<CanvasBackground> canvasBackground{};
  SpeedCurve speedCurve = SpeedCurve::none;
  int64_t holdMs = 0;  // freeze of the last frame after the segment
  bool reversed = false;
  std::optional<std::string> reversedPath{};
  double denoise = 0;           // 0..1
  double sharpen = 0;           // 0..2
  SharedList<double> levels{};  // red, green, blue input min and max
  double shadows = 0;           // -1..1
  double highlights = 0;        // -1..1
  double scale = 1;
  double scaleY = 1;
  double offsetX = 0;  // output widths
  double offsetY = 0;  // output heights
  double rotation = 0;
  double opacity = 1;
  double speed = 1;
  double zoomStart = 1;  // 1..2
  double zoomEnd = 1;    // 1..2
  double zoomX = 0.5;
  double zoomY = 0.5;
  int64_t zoomRampMs = 0;
  TransitionType transition = TransitionType::cut;
  int64_t transitionMs = 400;
  double brightness = 0;  // -0.3..0.3
  double contrast = 1;    // 0.5..1.5
  double saturation = 1;  // 0..2
  FilterPreset filter = FilterPreset::none;
  double temperature = 0;  // -1..1
  SharedList<ClipEffect> effects{};

  // The static transform: opacity, rotation, scale, offsets.
  TransformSample staticSample() const;
  // Exactly six levels values (the only form that has an effect).
  bool hasLevels() const { return levels.size() == 6; }
  // A basic colour control off its default, or a look.
  bool hasColorAdjust() const;
  ColorAdjustValues colorAdjustValues() const;
  // A grade graph with at least one active node.
  bool hasActiveGrade() const { return gradeGraph && !gradeGraph->isNeutral(); }
  bool operator==(const SegmentSettings&) const = default;
};

// The one shared record of default settings.
const SegmentSettings& defaultSegmentSettings();

Json toJson(const SegmentSettings& settings);
// An empty object reads as the defaults; unknown names of the tolerant
// enumerations read as their defaults.
SegmentSettings segmentSettingsFromJson(const Json& json);

}  // namespace tandrel
