#pragma once

#include <cairomm/refptr.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/waveform_data.h"
#include "controls/brand_colors.h"
#include "timeline/reel_segment.h"

namespace Cairo {
class Context;
class ImageSurface;
}  // namespace Cairo

namespace tandrel {

// The theme's colours the strip draws with.
struct SourceStripColors {
  Rgba surfaceHighest = rgbHex(0x36343B);
  Rgba outline = rgbHex(0x938F99);
  Rgba primary = kBrandAccent;
  Rgba error = kErrorColor;
};

// Draws the clipping screen's source strip, in this order: the background,
// the time ruler, the filmstrip, the waveform bars, the marked range, the
// in and out lines, the reel's segments of the source with their labels,
// and the playhead. Pure: it draws from its inputs and keeps nothing
// between paints, so a position change simply paints again.
class SourceStripPainter {
 public:
  static constexpr double kHeight = 118;
  static constexpr Rgba kHookColor = rgbHex(0xFFB020);
  static constexpr Rgba kClipColor = rgbHex(0x3DA5F4);
  static constexpr Rgba kMarkInColor = rgbHex(0x34C759);

  struct Inputs {
    int64_t viewStartMs = 0;
    int64_t viewSpanMs = 1;
    int64_t durationMs = 0;
    int64_t playheadMs = 0;
    // The reel's segments of the source in main-sequence order; outlives
    // the paint.
    const std::vector<ReelSegment>* segments = nullptr;
    std::optional<std::string> selectedId{};
    std::optional<int64_t> markIn{};
    std::optional<int64_t> markOut{};
    const WaveformData* waveform = nullptr;
    // The source's thumbnails side by side over its whole length.
    Cairo::RefPtr<Cairo::ImageSurface> filmstrip{};
    SourceStripColors colors{};
    // The labels' words: "HOOK", and "CLIP" before a clip's number.
    std::string hookWord = "HOOK";
    std::string clipWord = "CLIP";
    // The labels' font family (the widget's); empty: Pango's default.
    std::string fontFamily{};
  };

  explicit SourceStripPainter(Inputs inputs) : in_(std::move(inputs)) {}

  void paint(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height) const;

 private:
  double xOf(int64_t ms, double width) const;

  Inputs in_;
};

}  // namespace tandrel
