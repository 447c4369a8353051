// The caption painter on a Cairo image surface: colours at the words' ink
// and widths per word, for the highlight modes, keywords, reveals and
// keyframed overlays.
#include "preview/caption_painter.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "caption_fixtures.h"
#include "captions/caption_cue.h"
#include "timeline/overlay_items.h"
#include "timeline/reel_composition.h"

namespace tandrel {
namespace {

using testing::cueOf;

constexpr int kWidth = 540;
constexpr int kHeight = 960;
constexpr int64_t kRed = 0xFFFF0000;
constexpr int64_t kBlue = 0xFF0000FF;

struct Surface {
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface{
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight), &cairo_surface_destroy};

  Surface() {
    cairo_t* cr = cairo_create(surface.get());
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
  }
  // Red, green, blue of a pixel.
  std::array<int, 3> at(int x, int y) const {
    cairo_surface_flush(surface.get());
    const unsigned char* row = cairo_image_surface_get_data(surface.get()) +
                               std::ptrdiff_t(y) * cairo_image_surface_get_stride(surface.get());
    const auto v = reinterpret_cast<const uint32_t*>(row)[x];
    return {int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)};
  }
  bool ink(int x, int y) const {
    const auto c = at(x, y);
    return c[0] + c[1] + c[2] > 90;
  }
};

// One word's ink: its columns and which of red or blue it is mostly drawn in.
struct WordInk {
  int left = 0;
  int right = 0;
  int rows = 0;  // rows with ink
  int red = 0;
  int blue = 0;
  int width() const { return right - left + 1; }
  bool highlighted() const { return blue > red; }
};

// Ink grouped into words: column runs split at gaps of `gap` columns.
std::vector<WordInk> wordsOf(const Surface& s, int gap = 9) {
  std::vector<WordInk> words;
  int lastInk = -1000;
  for (int x = 0; x < kWidth; ++x) {
    int red = 0;
    int blue = 0;
    bool any = false;
    for (int y = 0; y < kHeight; ++y) {
      if (!s.ink(x, y)) continue;
      any = true;
      const auto c = s.at(x, y);
      if (c[0] > 150 && c[2] < 100) ++red;
      if (c[2] > 150 && c[0] < 100) ++blue;
    }
    if (!any) continue;
    if (x - lastInk > gap) words.push_back({x, x});
    words.back().right = x;
    words.back().red += red;
    words.back().blue += blue;
    lastInk = x;
  }
  return words;
}

// Rows with ink, as runs (top, bottom).
std::vector<std::pair<int, int>> inkRows(const Surface& s) {
  std::vector<std::pair<int, int>> rows;
  int last = -10;
  for (int y = 0; y < kHeight; ++y) {
    bool any = false;
    for (int x = 0; x < kWidth && !any; ++x) any = s.ink(x, y);
    if (!any) continue;
    if (y - last > 3) rows.push_back({y, y});
    rows.back().second = y;
    last = y;
  }
  return rows;
}

CaptionStyle plainStyle() {
  CaptionStyle style;
  style.font = "Noto Sans";
  style.size = 72;
  style.color = kRed;
  style.highlightColor = kBlue;
  style.outlineWidth = 0;
  style.shadowDistance = 0;
  return style;
}

struct Scene {
  ReelComposition composition;
  std::vector<CaptionCue> cues;

  Scene(CaptionHighlight mode, CaptionCue cue) {
    composition.captions.enabled = true;
    composition.captions.style = plainStyle();
    composition.captions.highlight = mode;
    composition.captions.y = 0.5;
    cues.push_back(std::move(cue));
  }
  Surface draw(int64_t t) const {
    Surface s;
    cairo_t* cr = cairo_create(s.surface.get());
    CaptionPainter{&composition, cues, {}, t, 1080}.paint(cr, {kWidth, kHeight});
    cairo_destroy(cr);
    return s;
  }
};

const CaptionCue kFourWords =
    cueOf({{1000, 1300, "one"}, {1300, 1600, "two"}, {1600, 1900, "three"}, {1900, 2200, "four"}});

std::vector<bool> highlights(const std::vector<WordInk>& words) {
  std::vector<bool> out;
  for (const WordInk& w : words) out.push_back(w.highlighted());
  return out;
}

TEST(CaptionPainter, HighlightModesColourTheRightWords) {
  // Karaoke between the second and third word's starts: two words reached.
  const Scene karaoke(CaptionHighlight::karaoke, kFourWords);
  EXPECT_EQ(highlights(wordsOf(karaoke.draw(1450))), (std::vector<bool>{1, 1, 0, 0}));
  EXPECT_EQ(highlights(wordsOf(karaoke.draw(2199))), (std::vector<bool>{1, 1, 1, 1}));

  // activeWord before its first word (the cue starts earlier): none.
  CaptionCue early = kFourWords;
  early.start = 500;
  const Scene active(CaptionHighlight::activeWord, early);
  EXPECT_EQ(highlights(wordsOf(active.draw(700))), (std::vector<bool>{0, 0, 0, 0}));
  EXPECT_EQ(highlights(wordsOf(active.draw(1650))), (std::vector<bool>{0, 0, 1, 0}));
  // The last word stays active to the end of the cue.
  EXPECT_EQ(highlights(wordsOf(active.draw(2199))), (std::vector<bool>{0, 0, 0, 1}));

  const Scene none(CaptionHighlight::none, kFourWords);
  EXPECT_EQ(highlights(wordsOf(none.draw(1650))), (std::vector<bool>{0, 0, 0, 0}));
}

TEST(CaptionPainter, KeywordsAreHighlightedInEveryMode) {
  const CaptionCue cue = cueOf({{1000, 1300, "buy"}, {1300, 1600, "promo!"}, {1600, 1900, "now"}});
  for (CaptionHighlight mode : {CaptionHighlight::karaoke, CaptionHighlight::activeWord,
                                CaptionHighlight::popWord, CaptionHighlight::none}) {
    Scene scene(mode, cue);
    scene.composition.captions.keywords = std::vector<std::string>{"Promo"};
    // At the first word: only the keyword is in the highlight colour besides
    // the first word in the modes that highlight it.
    const std::vector<bool> shown = highlights(wordsOf(scene.draw(1100)));
    ASSERT_EQ(shown.size(), 3u) << int(mode);
    EXPECT_TRUE(shown[1]) << int(mode);
    EXPECT_FALSE(shown[2]) << int(mode);
  }
}

TEST(CaptionPainter, PopWordGrowsTheActiveWord) {
  const Scene plain(CaptionHighlight::none, kFourWords);
  const Scene pop(CaptionHighlight::popWord, kFourWords);
  const std::vector<WordInk> natural = wordsOf(plain.draw(1375));
  const std::vector<WordInk> popped = wordsOf(pop.draw(1375));  // 75 ms into "two"
  ASSERT_EQ(natural.size(), 4u);
  ASSERT_EQ(popped.size(), 4u);
  EXPECT_NEAR(double(popped[1].width()) / natural[1].width(), 1.125, 0.03);
  EXPECT_NEAR(double(popped[0].width()) / natural[0].width(), 1.0, 0.03);
  EXPECT_TRUE(popped[1].highlighted());
  // 150 ms in it is back to its natural size.
  EXPECT_NEAR(double(wordsOf(pop.draw(1450))[1].width()) / natural[1].width(), 1.0, 0.03);
}

TEST(CaptionPainter, LongCueStaysOnOneLine) {
  Scene scene(CaptionHighlight::none,
              cueOf({{0, 3000, "a caption line far wider than the whole frame it is on"}}));
  const Surface s = scene.draw(100);
  EXPECT_EQ(inkRows(s).size(), 1u);
  // It runs past both edges.
  bool left = false;
  bool right = false;
  for (int y = 0; y < kHeight; ++y) {
    left = left || s.ink(0, y);
    right = right || s.ink(kWidth - 1, y);
  }
  EXPECT_TRUE(left && right);
}

struct OverlayScene {
  ReelComposition composition;

  explicit OverlayScene(TextOverlay overlay) {
    overlay.style = plainStyle();
    overlay.id = "t";
    composition.texts = std::vector<TextOverlay>{std::move(overlay)};
  }
  Surface draw(int64_t t) const {
    Surface s;
    cairo_t* cr = cairo_create(s.surface.get());
    CaptionPainter{&composition, {}, {}, t, 1080}.paint(cr, {kWidth, kHeight});
    cairo_destroy(cr);
    return s;
  }
};

TextOverlay overlayOf(std::string text, TextAnimation animation) {
  TextOverlay overlay;
  overlay.text = std::move(text);
  overlay.start = 0;
  overlay.end = 2000;
  overlay.y = 0.5;
  overlay.animation = animation;
  return overlay;
}

TEST(CaptionPainter, OverlaysKeepOrJoinTheirLines) {
  EXPECT_EQ(
      inkRows(OverlayScene(overlayOf("first\nsecond", TextAnimation::fade)).draw(1000)).size(), 2u);
  const OverlayScene typed(overlayOf("first\nsecond", TextAnimation::typewriter));
  EXPECT_EQ(inkRows(typed.draw(1500)).size(), 1u);
  EXPECT_EQ(wordsOf(typed.draw(1500)).size(), 2u);
  // Before the second word's turn only the first shows.
  EXPECT_EQ(wordsOf(typed.draw(100)).size(), 1u);
}

TEST(CaptionPainter, KeyframedPopOverlayFadesWithoutScaling) {
  TextOverlay overlay = overlayOf("KEY", TextAnimation::pop);
  Keyframe k;
  k.x = 0.5;
  k.y = 0.5;
  k.width = 1;
  overlay.keyframes = {k};
  const OverlayScene scene(overlay);
  const std::vector<WordInk> early = wordsOf(scene.draw(40));  // half the 80 ms fade-in
  const std::vector<WordInk> settled = wordsOf(scene.draw(1000));
  ASSERT_EQ(early.size(), 1u);
  ASSERT_EQ(settled.size(), 1u);
  EXPECT_EQ(early[0].width(), settled[0].width());
  // Half faded: the red of the glyphs' middle is about half as bright.
  int brightest = 0;
  const Surface faded = scene.draw(40);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = early[0].left; x <= early[0].right; ++x) {
      brightest = std::max(brightest, faded.at(x, y)[0]);
    }
  }
  EXPECT_NEAR(brightest, 128, 4);
  // Without keyframes the pop scales in.
  const OverlayScene plain(overlayOf("KEY", TextAnimation::pop));
  EXPECT_LT(wordsOf(plain.draw(40))[0].width(), settled[0].width() * 0.8);
}

}  // namespace
}  // namespace tandrel
