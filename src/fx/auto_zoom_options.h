#pragma once

#include <array>
#include <cstdint>

namespace tandrel {

// Where auto zoom cuts clips into pieces.
enum class AutoZoomCut { sentence, scene, interval };
inline constexpr std::array<AutoZoomCut, 3> kAutoZoomCuts{AutoZoomCut::sentence, AutoZoomCut::scene,
                                                          AutoZoomCut::interval};

// How a zoomed piece moves.
enum class AutoZoomStyle { mix, punchIn, quickIn, slowIn, zoomOut };
inline constexpr std::array<AutoZoomStyle, 5> kAutoZoomStyles{
    AutoZoomStyle::mix, AutoZoomStyle::punchIn, AutoZoomStyle::quickIn, AutoZoomStyle::slowIn,
    AutoZoomStyle::zoomOut};

// The three offered zoom strengths.
enum class AutoZoomIntensity { subtle, medium, strong };
inline constexpr std::array<AutoZoomIntensity, 3> kAutoZoomIntensities{
    AutoZoomIntensity::subtle, AutoZoomIntensity::medium, AutoZoomIntensity::strong};

// The zoom factor of an intensity: 1.08, 1.15, 1.25.
double autoZoomFactor(AutoZoomIntensity intensity);
// True when the zoom is the intensity's factor (within 0.001).
bool autoZoomMatches(double zoom, AutoZoomIntensity intensity);

inline constexpr double kAutoZoomMin = 1.05;
inline constexpr double kAutoZoomMax = 2.0;

// The options of one auto-zoom run.
struct AutoZoomOptions {
  bool faceFollow = true;  // centre each zoom on the face found
  AutoZoomCut cut = AutoZoomCut::sentence;
  double zoom = 1.15;  // factor of a zoomed piece, 1.05..2.0
  AutoZoomStyle style = AutoZoomStyle::mix;
  int64_t rampMs = 400;       // the quick push-in's ramp
  bool leaveUnzoomed = true;  // every fourth piece stays at 100 %
  int64_t intervalMs = 4000;  // for the interval cut
  int64_t minPieceMs = 1500;  // shortest piece a cut may leave

  bool operator==(const AutoZoomOptions&) const = default;
};

// What a confirmed options dialog answers: the options, and whether they
// apply to the whole timeline or only to the clip it was opened for.
struct AutoZoomChoice {
  AutoZoomOptions options;
  bool wholeTimeline = true;

  bool operator==(const AutoZoomChoice&) const = default;
};

// The options confirmed last in this run of the program (never saved); the
// defaults until the first confirmed run. One per container
// (lastAutoZoomOptionsProvider).
class LastAutoZoomOptions {
 public:
  const AutoZoomOptions& get() const { return options_; }
  void set(const AutoZoomOptions& options) { options_ = options; }

 private:
  AutoZoomOptions options_;
};

}  // namespace tandrel
