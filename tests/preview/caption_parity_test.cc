// The preview's captions against the render's: the script from the real
// writer is burned by FFmpeg (libass) onto a plain frame, the painter draws
// the same composition and time, and the two are compared by ink masks,
// ink boxes, the mean difference over the ink and the colour inside each
// word's glyphs.
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "caption_fixtures.h"
#include "captions/caption_cue.h"
#include "captions/caption_track.h"
#include "captions/font_library.h"
#include "ffmpeg_frames.h"
#include "preview/caption_painter.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"
#include "timeline/ass_subtitle_writer.h"
#include "timeline/overlay_items.h"
#include "timeline/reel_composition.h"

namespace tandrel {
namespace {

using testing::cueOf;

namespace fs = std::filesystem;

// An RGB picture, three bytes a pixel.
struct Rgb {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bytes;
  // Rows are packed without padding, so pixel (2, 1) of a 1080 wide picture starts at byte (1080 +
  // 2) * 3 = 3246. There is no range check.
  const uint8_t* at(int x, int y) const { return &bytes[(std::size_t(y) * width + x) * 3]; }
};

// One case of the comparison. The name also becomes the stem of the .ass and .rgb files that
// burned() writes.
struct Row {
  std::string name;
  ReelComposition composition;
  std::vector<CaptionCue> cues;
  std::vector<CaptionCue> secondCues;
  // Must be a multiple of 40, since burned() can only pick whole frames at 25 fps: 400 is frame
  // 10.
  int64_t timeMs = 400;
  // Not black: the outline and shadow count as ink too.
  uint32_t background = 0x3870B0;
  int width = 1080;  // the frame FFmpeg burns onto and the painter's canvas
  // Limits of the comparison (see PreviewMatchesTheBurnedInRender).
  double minIou = 0.95;
  // Mean channel difference, on the 0 to 255 scale, over the pixels that are ink in either
  // picture.
  double maxMeanDifference = 20;
};

struct Figures {
  double iou = 0;
  int boxSide = 0;  // worst side difference of the ink boxes
  double meanDifference = 0;
  int glyphColour = 0;  // worst channel difference inside a word's glyphs
  // Words found in the fill. At zero, glyphColour was never measured and its 0 means nothing.
  int words = 0;
};

class CaptionParity : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Application fonts added earlier in the process are dropped, and Pango is told so that it
    // clears its caches. Both come before the bundled fonts are installed, so that earlier font
    // choices don't leak into the comparison.
    FcConfigAppFontClear(nullptr);
    pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(pango_cairo_font_map_get_default()));
    dir_ = new testing::TempDir();
    library_ =
        new FontLibrary(dir_->path() / "fonts", fs::path(TANDREL_SOURCE_DIR) / "assets/fonts");
    library_->installBundledFonts();
  }
  // The library goes first because its fonts directory lies inside the temporary one.
  static void TearDownTestSuite() {
    delete library_;
    delete dir_;
  }

  // The lambda reads the static library_ when it is called, so the resolver works only between the
  // suite's set-up and tear-down.
  static FontFaceResolver resolver() {
    return [](const std::string& family, int weight, bool italic) {
      return library_->resolveFace(family, weight, italic);
    };
  }

  // Writes the script, burns it with FFmpeg and reads one frame back as raw RGB. The writer gets
  // 1080 x 1920 whatever the row's width, so a 540 wide row has the same script burned onto a 540
  // x 960 frame.
  static Rgb burned(const Row& row, const FontFaceResolver& faces) {
    const int height = row.width * 16 / 9;
    const AssSubtitleWriter writer(1080, 1920, faces);
    const std::vector<TextOverlay> texts(row.composition.texts.begin(),
                                         row.composition.texts.end());
    const fs::path script = dir_->path() / (row.name + ".ass");
    testing::writeFile(
        script, writer.build(row.composition.captions, row.cues,
                             secondaryTrack(row.composition.captions), row.secondCues, texts));
    const fs::path out = dir_->path() / (row.name + ".rgb");
    char colour[16];
    std::snprintf(colour, sizeof colour, "0x%06X", row.background);
    EXPECT_EQ(row.timeMs % 40, 0) << row.name << ": not a frame's time";
    // The source below lasts frame / 25 + 1 whole seconds, which always includes this frame: frame
    // 10 needs 1 s (frames 0 to 24), frame 25 needs 2 s.
    const int64_t frame = row.timeMs / 40;
    // Subtitles come before select, so they are drawn at the source's own frame times and n counts
    // source frames. The format filter in front keeps the burn in RGB, without a YUV round trip.
    // The backslash stops the comma in eq() from ending the filter.
    testing::runTestFfmpeg(
        {"-f", "lavfi", "-i",
         std::string("color=c=") + colour + ":s=" + std::to_string(row.width) + "x" +
             std::to_string(height) + ":r=25:d=" + std::to_string(frame / 25 + 1),
         "-vf",
         "format=rgb24,subtitles=filename=" + script.string() + ":fontsdir=" +
             library_->bundledDir().string() + ",select=eq(n\\," + std::to_string(frame) + ")",
         "-frames:v", "1", "-pix_fmt", "rgb24", "-f", "rawvideo", out.string()});
    return {row.width, height, testing::readRawFile(out)};
  }

  // Draws the same background and moment with the painter. compare() also calls this with a
  // stripped row to find the glyphs.
  static Rgb painted(const Row& row) {
    const int height = row.width * 16 / 9;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, row.width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, ((row.background >> 16) & 0xFF) / 255.0,
                         ((row.background >> 8) & 0xFF) / 255.0, (row.background & 0xFF) / 255.0);
    cairo_paint(cr);
    const CaptionPainter painter{&row.composition, row.cues, row.secondCues, row.timeMs, 1080};
    painter.paint(cr, {double(row.width), double(height)});
    cairo_destroy(cr);
    // Cairo requires a flush before the pixels are read directly, or pending drawing may be absent
    // from them.
    cairo_surface_flush(surface);
    Rgb rgb{row.width, height, std::vector<uint8_t>(std::size_t(row.width) * height * 3)};
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < height; ++y) {
      // The stride counts bytes and may exceed the row's pixels, so each line is found from it. A
      // pixel is a native-endian 32-bit word, so shifts work on any byte order: 0x3870B0 gives
      // 0x38, 0x70, 0xB0. The unused top byte is cut off by the casts.
      const auto* line = reinterpret_cast<const uint32_t*>(data + std::ptrdiff_t(y) * stride);
      for (int x = 0; x < row.width; ++x) {
        uint8_t* p = &rgb.bytes[(std::size_t(y) * row.width + x) * 3];
        p[0] = uint8_t(line[x] >> 16);
        p[1] = uint8_t(line[x] >> 8);
        p[2] = uint8_t(line[x]);
      }
    }
    cairo_surface_destroy(surface);
    return rgb;
  }

  static Figures compare(const Row& row, const Rgb& render, const Rgb& preview);

  // Shared by all tests of the suite and owned by it from SetUpTestSuite to TearDownTestSuite.
  static testing::TempDir* dir_;
  static FontLibrary* library_;
};

testing::TempDir* CaptionParity::dir_ = nullptr;
FontLibrary* CaptionParity::library_ = nullptr;

// The row with its lettering reduced to the fill: no outline, shadow or box.
Row fillOnly(Row row) {
  // Positions and fill colours stay as they were, so the stripped drawing still lines up with the
  // full one.
  const auto strip = [](CaptionStyle& style) {
    style.outlineWidth = 0;
    style.shadowDistance = 0;
    style.boxColor.reset();
  };
  strip(row.composition.captions.style);
  if (row.composition.captions.translation) strip(row.composition.captions.translation->style);
  for (CaptionCue& cue : row.cues) {
    if (cue.style) strip(*cue.style);
  }
  std::vector<TextOverlay> texts(row.composition.texts.begin(), row.composition.texts.end());
  for (TextOverlay& text : texts) strip(text.style);
  row.composition.texts = texts;
  return row;
}

// Measures ink overlap, box and mean difference first, then the colour inside each word. Both
// pictures must have the same size, as the render's width and height index both.
Figures CaptionParity::compare(const Row& row, const Rgb& render, const Rgb& preview) {
  const int w = render.width;
  const int h = render.height;
  const int bg[3] = {int(row.background >> 16) & 0xFF, int(row.background >> 8) & 0xFF,
                     int(row.background) & 0xFF};
  // Ink is a pixel with some channel more than 30 from the background. Where the background's red
  // is 56, a red of 90 (34 away) counts, while 80 (24 away) doesn't if green and blue are as
  // close.
  const auto inked = [&](const Rgb& picture, int x, int y) {
    const uint8_t* p = picture.at(x, y);
    int most = 0;
    for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(int(p[c]) - bg[c]));
    return most > 30;
  };
  std::vector<uint8_t> a(std::size_t(w) * h);
  std::vector<uint8_t> b(a.size());
  // Starts inside out, so the first pixel sets all four sides. If only one picture has ink, the
  // sides differ by about a million and the box limit fails; if neither has, they agree.
  struct Box {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    void add(int x, int y) {
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x);
      bottom = std::max(bottom, y);
    }
  } boxA, boxB;
  long both = 0;
  long either = 0;
  double difference = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::size_t i = std::size_t(y) * w + x;
      a[i] = inked(render, x, y);
      b[i] = inked(preview, x, y);
      if (a[i]) boxA.add(x, y);
      if (b[i]) boxB.add(x, y);
      if (a[i] && b[i]) ++both;
      // Pixels blank in both pictures are left out, or the large plain background would dilute the
      // mean. Channel differences of 30, 0 and 0 add 10.
      if (a[i] || b[i]) {
        ++either;
        for (int c = 0; c < 3; ++c) {
          difference += std::abs(int(render.at(x, y)[c]) - int(preview.at(x, y)[c])) / 3.0;
        }
      }
    }
  }
  Figures f;
  // With no ink in either picture the division is skipped and the figures are those of a perfect
  // match.
  f.iou = either ? double(both) / double(either) : 1;
  f.meanDifference = either ? difference / double(either) : 0;
  f.boxSide = std::max({std::abs(boxA.left - boxB.left), std::abs(boxA.top - boxB.top),
                        std::abs(boxA.right - boxB.right), std::abs(boxA.bottom - boxB.bottom)});

  // Glyph centres: the deepest points of each word's fill (drawn alone,
  // without outline, shadow or box), by chessboard distance.
  const Rgb glyphs = painted(fillOnly(row));
  std::vector<int> depth(a.size());
  for (int y = 0; y < h; ++y) {
    // Fill starts at a depth larger than any real distance and is lowered by the two passes below;
    // background stays 0.
    for (int x = 0; x < w; ++x) depth[std::size_t(y) * w + x] = inked(glyphs, x, y) ? 1 << 20 : 0;
  }
  // Lowers a pixel to one more than the given neighbour. Beyond the frame counts as background, so
  // fill at the frame's edge has depth 1.
  const auto relax = [&](int x, int y, int dx, int dy) {
    const int nx = x + dx;
    const int ny = y + dy;
    int& d = depth[std::size_t(y) * w + x];
    if (nx < 0 || ny < 0 || nx >= w || ny >= h) {
      d = std::min(d, 1);
      return;
    }
    d = std::min(d, depth[std::size_t(ny) * w + nx] + 1);
  };
  // The first pass goes down and right and uses only the four neighbours it has already visited.
  // Diagonal steps cost 1 like straight ones, which makes this chessboard distance.
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (!depth[std::size_t(y) * w + x]) continue;
      relax(x, y, -1, 0), relax(x, y, 0, -1), relax(x, y, -1, -1), relax(x, y, 1, -1);
    }
  }
  // The second pass runs backwards over the other four neighbours. Away from its ends, a
  // horizontal bar five rows tall reads 1, 2, 3, 4, 5 downwards after the first pass and 1, 2, 3,
  // 2, 1 after this one.
  for (int y = h - 1; y >= 0; --y) {
    for (int x = w - 1; x >= 0; --x) {
      if (!depth[std::size_t(y) * w + x]) continue;
      relax(x, y, 1, 0), relax(x, y, 0, 1), relax(x, y, 1, 1), relax(x, y, -1, 1);
    }
  }
  // Words: bands of rows with fill, split at column gaps wider than a
  // letter's.
  const int gap = std::max(4, w / 90);
  // The gap is 12 columns at a width of 1080 and 6 at 540. Two blank rows end a band, while a
  // single one doesn't.
  std::vector<std::pair<int, int>> bands;
  for (int y = 0, last = -100; y < h; ++y) {
    bool any = false;
    for (int x = 0; x < w && !any; ++x) any = depth[std::size_t(y) * w + x] > 0;
    if (!any) continue;
    if (y - last > 2) bands.push_back({y, y});
    bands.back().second = y;
    last = y;
  }
  for (const auto& [top, bottom] : bands) {
    std::vector<std::pair<int, int>> words;
    // Starting last far below zero makes the first filled column open a word. With a gap of 12, a
    // new word begins after 12 or more blank columns.
    for (int x = 0, last = -100; x < w; ++x) {
      bool any = false;
      for (int y = top; y <= bottom && !any; ++y) any = depth[std::size_t(y) * w + x] > 0;
      if (!any) continue;
      if (x - last > gap) words.push_back({x, x});
      words.back().second = x;
      last = x;
    }
    for (const auto& [left, right] : words) {
      int deepest = 0;
      for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
          deepest = std::max(deepest, depth[std::size_t(y) * w + x]);
        }
      }
      double sumA[3] = {0, 0, 0};
      double sumB[3] = {0, 0, 0};
      // Never zero at the division: the word's deepest pixel passes the test below.
      int n = 0;
      for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
          // Keeps the two deepest levels, such as 6 and 7 where the deepest is 7, so that blended
          // edge pixels stay out of the average.
          if (depth[std::size_t(y) * w + x] < deepest - 1) continue;
          ++n;
          for (int c = 0; c < 3; ++c) {
            sumA[c] += render.at(x, y)[c];
            sumB[c] += preview.at(x, y)[c];
          }
        }
      }
      ++f.words;
      for (int c = 0; c < 3; ++c) {
        // Compares the word's mean colour in each picture and keeps the worst over words and
        // channels, so one wrongly highlighted word isn't averaged away by the others.
        f.glyphColour = std::max(f.glyphColour, int(std::lround(std::abs(sumA[c] - sumB[c]) / n)));
      }
    }
  }
  return f;
}

Row captionRow(std::string name, CaptionStyle style, CaptionCue cue,
               CaptionHighlight highlight = CaptionHighlight::none) {
  Row row;
  row.name = std::move(name);
  row.composition.captions.enabled = true;
  row.composition.captions.style = std::move(style);
  row.composition.captions.highlight = highlight;
  row.composition.captions.y = 0.5;
  row.cues.push_back(std::move(cue));
  return row;
}

Row overlayRow(std::string name, TextOverlay overlay) {
  Row row;
  row.name = std::move(name);
  overlay.id = "o";
  // An end of 0 is taken as unset; 3000 keeps the overlay on screen at the default 400 ms.
  if (overlay.end == 0) overlay.end = 3000;
  row.composition.texts = std::vector<TextOverlay>{std::move(overlay)};
  return row;
}

// The clean row must stay first, as FontSizeWithoutTheEmFactorFails takes the front one.
std::vector<Row> parityRows() {
  std::vector<Row> rows;
  const CaptionCue hello = cueOf({{0, 1000, "Hello"}, {1000, 2000, "world"}});
  rows.push_back(captionRow("clean", captionPresetStyle(CaptionPreset::clean), hello));
  rows.push_back(captionRow("kervosh", captionPresetStyle(CaptionPreset::kervosh),
                            cueOf({{0, 1000, "make"}, {1000, 2000, "it"}, {2000, 3000, "big"}})));
  {
    TextOverlay boxed;
    boxed.text = "Boxed words\nsecond line";
    boxed.animation = TextAnimation::none;
    boxed.y = 0.5;
    boxed.style.size = 64;
    boxed.style.outlineWidth = 12;
    boxed.style.boxColor = 0xFF2050C0;
    rows.push_back(overlayRow("boxed", boxed));
  }
  CaptionStyle montserrat;
  montserrat.font = "Montserrat";
  rows.push_back(captionRow("montserrat", montserrat, hello));
  CaptionStyle georgia;
  georgia.font = "Georgia";
  rows.push_back(captionRow("georgia", georgia, hello));
  const CaptionCue four =
      cueOf({{0, 300, "one"}, {300, 600, "two"}, {600, 900, "three"}, {900, 1200, "four"}});
  {
    Row karaoke = captionRow("karaoke", CaptionStyle{}, four, CaptionHighlight::karaoke);
    // Inside "two" (300 to 600), so two words are reached and two are not. It is frame 11.
    karaoke.timeMs = 440;
    rows.push_back(std::move(karaoke));
  }
  {
    // 80 ms into "two": the nearest to 75 ms that both the script's
    // centiseconds and the 25 fps frames reach.
    Row pop = captionRow(
        "popword", CaptionStyle{},
        cueOf({{0, 320, "one"}, {320, 600, "two"}, {600, 900, "three"}, {900, 1200, "four"}}),
        CaptionHighlight::popWord);
    pop.timeMs = 400;
    rows.push_back(std::move(pop));
  }
  {
    TextOverlay fade;
    fade.text = "Fading in";
    fade.animation = TextAnimation::fade;
    fade.start = 60;
    fade.end = 2060;
    fade.y = 0.5;
    Row row = overlayRow("fade", fade);
    // Frame 4, 100 ms after the overlay's start.
    row.timeMs = 160;
    row.background = 0x808080;
    // libass blends the overlapping outlines and shadows of neighbouring
    // letters one by one under a fade (darker where they overlap); the
    // preview composites the block once. The shadow at 0.2 lies at the ink
    // threshold there, so those pixels flip. Mean difference 2.4.
    row.minIou = 0.94;
    rows.push_back(std::move(row));
  }
  {
    TextOverlay turned;
    turned.text = "Turned";
    turned.animation = TextAnimation::none;
    Keyframe k;
    k.x = 0.5;
    k.y = 0.5;
    k.width = 2;
    k.rotation = 30;
    turned.keyframes = {k};
    rows.push_back(overlayRow("keyframed", turned));
  }
  {
    Row row = captionRow("bilingual", CaptionStyle{}, hello);
    CaptionTranslation translation;
    translation.language = "id";
    row.composition.captions.translation = translation;
    row.secondCues = {cueOf({{0, 1000, "Halo"}, {1000, 2000, "dunia"}})};
    // Replaces the 0.5 that captionRow() set.
    row.composition.captions.y = 0.4;
    rows.push_back(std::move(row));
  }
  {
    Row cjk = captionRow("cjk", CaptionStyle{}, cueOf({{0, 1000, "日本語"}, {1000, 2000, "ok"}}));
    // The dense strokes are mostly edge, where libass's outline lies up to
    // half a pixel from cairo's.
    cjk.maxMeanDifference = 22;
    rows.push_back(std::move(cjk));
  }
  {
    Row small = captionRow("small", captionPresetStyle(CaptionPreset::clean), hello);
    small.width = 540;
    // At half size the 3 px outline is mostly edge: libass's inner outline
    // edge lies about 0.6 px further in than cairo's stroke.
    small.maxMeanDifference = 24;
    rows.push_back(std::move(small));
  }
  return rows;
}

// Failures don't stop the loop, and the figures are printed for passing rows too, so one run shows
// how near each row is to its limits.
TEST_F(CaptionParity, PreviewMatchesTheBurnedInRender) {
  for (const Row& row : parityRows()) {
    const Rgb render = burned(row, resolver());
    const Rgb preview = painted(row);
    const Figures f = compare(row, render, preview);
    std::printf("parity %-10s IoU %.3f box %d px mean %.1f glyph colour %d (%d words)\n",
                row.name.c_str(), f.iou, f.boxSide, f.meanDifference, f.glyphColour, f.words);
    EXPECT_GE(f.iou, row.minIou) << row.name;
    EXPECT_LE(f.boxSide, 3) << row.name;
    EXPECT_LE(f.meanDifference, row.maxMeanDifference) << row.name;
    EXPECT_LE(f.glyphColour, 8) << row.name;
    // Without a word found, the glyph colour limit above would pass untested.
    EXPECT_GT(f.words, 0) << row.name;
  }
}

// Shows that the comparison notices a wrong font size: the em factor is forced to 1 for the writer
// only, the painter keeps its own sizes, and the overlap must fall well below the usual 0.95.
TEST_F(CaptionParity, FontSizeWithoutTheEmFactorFails) {
  const Row row = parityRows().front();
  const FontFaceResolver faces = resolver();
  const Figures f = compare(row,
                            burned(row,
                                   [&](const std::string& family, int weight, bool italic) {
                                     FontFace face = faces(family, weight, italic);
                                     face.emFactor = 1;
                                     return face;
                                   }),
                            painted(row));
  EXPECT_LT(f.iou, 0.8);
}

}  // namespace
}  // namespace tandrel
