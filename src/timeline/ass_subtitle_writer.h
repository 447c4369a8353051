#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "captions/ass_text.h"
#include "captions/caption_enums.h"
#include "captions/font_face.h"

namespace tandrel {

struct CaptionCue;
struct CaptionStyle;
struct CaptionTrack;
struct TextOverlay;

// Writes the ASS script (v4.00+) that the subtitles filter burns into a
// render: the caption track, its bilingual second track and the text
// overlays, in output pixels of the given play resolution. Pure; LF line
// ends.
//
// Faces are named as the preview draws them: each style's font goes
// through `faces` (the face Pango picks for family, weight and slant), its
// family is the style's Fontname and its em factor turns the size into
// libass's Fontsize (the face's win ascent + descent). Without a resolver
// the stored family and a factor of 1 are written.
class AssSubtitleWriter {
 public:
  AssSubtitleWriter(int width, int height, FontFaceResolver faces = {})
      : width_(width), height_(height), faces_(std::move(faces)) {}

  // The cues of an enabled track (none otherwise); the second track with
  // its cues when the track is bilingual; the composition's enabled text
  // overlays in stored order.
  std::string build(const CaptionTrack& track, std::span<const CaptionCue> cues,
                    const std::optional<CaptionTrack>& second,
                    std::span<const CaptionCue> secondCues,
                    std::span<const TextOverlay> overlays) const;

  // "Style: ..." without line end. Karaoke swaps primary and secondary so
  // that reached words take the highlight colour.
  std::string styleLine(std::string_view name, const CaptionStyle& style, bool karaoke) const;
  // Dialogue lines, each ending with LF.
  std::string captionEvents(const CaptionTrack& track, std::span<const CaptionCue> cues,
                            std::string_view styleName) const;
  std::string textOverlayEvents(const TextOverlay& overlay) const;
  std::string staticTextOverlayEvent(const TextOverlay& overlay) const;
  // \move for a slide-up entrance, else \pos, at fractions of the frame.
  std::string positionTag(TextAnimation animation, double x, double y, bool entrance = true) const;

  int width() const { return width_; }
  int height() const { return height_; }

  // For a script burned in by FFmpeg 5.1's libass drawing, which codes
  // colours with BT.601 into the BT.709 reel: every colour is written as
  // the one that shows the chosen colour there.
  void setColoursForBt601Drawing(bool on) { bt601Drawing_ = on; }

 private:
  std::string styleColour(int64_t argb) const;
  std::string tagColour(int64_t argb) const;
  void appendCaptionEvents(std::string& out, const CaptionTrack& track,
                           std::span<const CaptionCue> cues, std::string_view styleName) const;
  void appendOverlayEvents(std::string& out, const TextOverlay& overlay) const;
  void appendStaticOverlayEvent(std::string& out, const TextOverlay& overlay) const;
  // Tags that carry a line's entrance on in a later event, `elapsed` ms in.
  std::string continuedEntrance(TextAnimation animation, double x, double y, int64_t elapsed,
                                const CaptionStyle& style) const;
  // The face drawing the style's font, or the stored family at factor 1.
  FontFace faceOf(const std::string& family, const CaptionStyle& style) const;
  // Event text in the style: escaped, fallback runs at their own faces' size.
  std::string escaped(std::string_view text, const CaptionStyle& style) const;

  int width_;
  int height_;
  FontFaceResolver faces_;
  bool bt601Drawing_ = false;
};

// \fscx60.. pop growth for a pop entrance, then \fad with the entrance's
// fade-in and the exit's fade-out where set.
std::string entranceTags(TextAnimation animation, bool entrance = true, bool exit = true);
// Pulse or wiggle steps of 400 ms after the entrance, up to the end.
std::string loopTransformTags(const TextOverlay& overlay, std::size_t wordCount);

}  // namespace tandrel
