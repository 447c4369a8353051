/*
 * Checks the caption preset chooser and the text sample drawn on its cards. The first group opens
 * a real chooser in a test window and looks at marking, layout, keyboard use and redrawing. The
 * second paints a sample straight onto an image surface and searches the pixels for given colours,
 * which shows where highlight, outline and shadow end up. Both groups need GTK started before any
 * widget is made.
 */
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "captions/caption_style.h"
#include "captions/ui/caption_preset_chooser.h"
#include "captions/ui/text_style_tile.h"
#include "support/ui/pointer_events.h"
#include "support/ui/widgets.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

// Returns all marked presets rather than the first, so that a second mark left behind by mistake
// would make a test fail.
std::vector<CaptionPreset> markedPresets(CaptionPresetChooser& chooser) {
  std::vector<CaptionPreset> marked;
  for (const auto& [preset, name] : captionPresetNames()) {
    if (chooser.tile(preset).marked()) marked.push_back(preset);
  }
  return marked;
}

class CaptionPresetsTest : public ::testing::Test {
 protected:
  CaptionPresetsTest() { testing::ensureThemedGtk(); }

  // Shows a chooser in a fresh window and plays the part of its owner: each chosen style is
  // recorded and handed back through setValue. The callback goes through the member chooser_,
  // which is set by the time a click can arrive. The chooser is a managed widget, so its container
  // deletes it and the returned reference is good only while the window lives.
  CaptionPresetChooser& open(const CaptionStyle& style) {
    window_.emplace(360, 600);
    chooser_ = Gtk::make_managed<CaptionPresetChooser>(style, [this](const CaptionStyle& chosen) {
      chosen_.push_back(chosen);
      chooser_->setValue(chosen);
    });
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    box->pack_start(*chooser_, Gtk::PACK_SHRINK);
    window_->show(*box);
    return *chooser_;
  }

  std::optional<testing::TestWindow> window_;
  CaptionPresetChooser* chooser_ = nullptr;
  std::vector<CaptionStyle> chosen_;
};

TEST_F(CaptionPresetsTest, MarksExactlyThePresetEqualToTheStyle) {
  auto& chooser = open(CaptionStyle{});
  EXPECT_EQ(markedPresets(chooser), std::vector<CaptionPreset>{CaptionPreset::clean});

  CaptionStyle edited = captionPresetStyle(CaptionPreset::kervosh);
  chooser.setValue(edited);
  EXPECT_EQ(markedPresets(chooser), std::vector<CaptionPreset>{CaptionPreset::kervosh});
  // Marking compares the whole style, so one changed colour is enough to leave no card marked.
  edited.color = 0xFF3DA5F4;
  chooser.setValue(edited);
  EXPECT_TRUE(markedPresets(chooser).empty());

  // Choosing a card marks it again and reports its whole style.
  chooser.tile(CaptionPreset::kervosh).clicked();
  ASSERT_EQ(chosen_.size(), 1u);
  EXPECT_EQ(chosen_[0].font, "Arial Black");
  EXPECT_EQ(chosen_[0].size, 80);
  EXPECT_TRUE(chosen_[0].upperCase);
  EXPECT_EQ(markedPresets(chooser), std::vector<CaptionPreset>{CaptionPreset::kervosh});
  chooser.tile(CaptionPreset::clean).clicked();
  EXPECT_EQ(chosen_.back(), CaptionStyle{});
  EXPECT_EQ(markedPresets(chooser), std::vector<CaptionPreset>{CaptionPreset::clean});
}

TEST_F(CaptionPresetsTest, CardsAreThreeToARowAtTheirRatioInValueOrder) {
  auto& chooser = open(CaptionStyle{});
  // Allocations mean nothing until GTK has laid the window out.
  ASSERT_TRUE(testing::waitUntilPlaced(chooser));
  std::vector<Gtk::Allocation> tiles;
  for (const auto& [preset, name] : captionPresetNames()) {
    tiles.push_back(chooser.tile(preset).get_allocation());
  }
  ASSERT_EQ(tiles.size(), 10u);
  const int width = chooser.get_allocated_width();
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    // Three columns share the width less 16 pixels for the gaps: at 360 a tile is (360 - 16) / 3 =
    // 114.7 wide. The tolerance of 1 allows for whole-pixel allocations.
    EXPECT_NEAR(tiles[i].get_width(), (width - 16) / 3.0, 1) << i;
    // The first tile of a row has no left neighbour to compare with, so it is skipped. This also
    // keeps i - 1 in range.
    if (i % 3 > 0) EXPECT_EQ(tiles[i].get_y(), tiles[i - 1].get_y()) << i;
    if (i % 3 > 0) EXPECT_GT(tiles[i].get_x(), tiles[i - 1].get_x()) << i;
  }
  auto& card = chooser.tile(CaptionPreset::boxed).card();
  EXPECT_NEAR(static_cast<double>(card.get_allocated_width()) / card.get_allocated_height(), 1.45,
              0.02);
  EXPECT_EQ(chooser.tile(CaptionPreset::kervosh).label().get_text(),
            CaptionPresetChooser::presetLabel(CaptionPreset::kervosh));
  EXPECT_LE(chooser.tile(CaptionPreset::kervosh).label().get_layout()->get_line_count(), 2);
}

TEST_F(CaptionPresetsTest, EnterOrSpaceOnAFocusedCardChoosesIt) {
  auto& chooser = open(CaptionStyle{});
  // Key events go to the focused widget of an active window, so the window is activated before the
  // card takes focus.
  testing::activateWindow(window_->window());
  chooser.tile(CaptionPreset::neon).grab_focus();
  testing::tapKey(window_->window(), GDK_KEY_Return);
  testing::settle();
  ASSERT_EQ(chosen_.size(), 1u);
  EXPECT_EQ(chosen_[0], captionPresetStyle(CaptionPreset::neon));
  // Tab reaching the next card also shows that choosing neon did not move the focus away.
  testing::tapKey(window_->window(), GDK_KEY_Tab);
  testing::settle();
  EXPECT_EQ(window_->window().get_focus(), &chooser.tile(CaptionPreset::impact));
  testing::tapKey(window_->window(), GDK_KEY_space);
  testing::settle();
  ASSERT_EQ(chosen_.size(), 2u);
  EXPECT_EQ(chosen_[1], captionPresetStyle(CaptionPreset::impact));
}

TEST_F(CaptionPresetsTest, MarkingACardDoesNotDrawItsSampleAgain) {
  auto& chooser = open(CaptionStyle{});
  ASSERT_TRUE(testing::waitUntilPlaced(chooser));
  // Called only for its drawing: the cards paint their samples once here, so the counts taken next
  // are a settled baseline.
  testing::drawnPixels(window_->window());
  std::vector<int> made;
  for (const auto& [preset, name] : captionPresetNames()) {
    made.push_back(chooser.tile(preset).card().picturesMade());
  }
  // Purple gains the mark and clean loses it, so both kinds of change are drawn before the counts
  // are compared.
  chooser.setValue(captionPresetStyle(CaptionPreset::purple));
  testing::drawnPixels(window_->window());
  std::size_t i = 0;
  for (const auto& [preset, name] : captionPresetNames()) {
    EXPECT_EQ(chooser.tile(preset).card().picturesMade(), made[i++]) << name;
  }
}

// The sample painted on an image surface: which colours appear where.
class TextStyleSampleTest : public ::testing::Test {
 protected:
  // Pixels of the sample with (r, g, b) near the colour, by column.
  std::vector<int> columnsOf(const CaptionStyle& style, const std::string& sample, uint32_t rgb) {
    TextStyleSample painted(widget_, style, sample);
    // The 10 spare pixels leave room for paint that goes past the measured size.
    const int w = static_cast<int>(std::ceil(painted.width())) + 10;
    const int h = static_cast<int>(std::ceil(painted.height())) + 10;
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
    auto cr = Cairo::Context::create(surface);
    painted.paint(cr, 0, 0);
    // Cairo may still hold back drawing, so the surface is flushed before its bytes are read.
    surface->flush();
    std::vector<int> columns;
    const auto* data = surface->get_data();
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const auto* p =
            data + std::ptrdiff_t{y} * surface->get_stride() + std::ptrdiff_t{x} * 4;  // B G R A
        // Only opaque pixels count. Cairo stores colours multiplied by alpha, so the soft edges of
        // letters would otherwise give misleading values.
        if (p[3] == 255 && std::abs(p[2] - int((rgb >> 16) & 0xFF)) < 8 &&
            std::abs(p[1] - int((rgb >> 8) & 0xFF)) < 8 && std::abs(p[0] - int(rgb & 0xFF)) < 8) {
          columns.push_back(x);
        }
      }
    }
    return columns;
  }

  // Members are built in the order they are declared, so this starts GTK before the label below is
  // constructed. Moving it after widget_ would create a widget too early.
  struct Ready {
    Ready() { testing::ensureThemedGtk(); }
  } ready_;
  Gtk::Label widget_;
};

TEST_F(TextStyleSampleTest, HighlightsTheSecondWordOnly) {
  CaptionStyle style;
  style.color = 0xFFFF0000;
  style.highlightColor = 0xFF0000FF;
  style.outlineWidth = 0;
  // A single word has no second word, so the highlight colour must not appear at all.
  EXPECT_TRUE(columnsOf(style, "Hello", 0x0000FF).empty());
  EXPECT_FALSE(columnsOf(style, "Hello", 0xFF0000).empty());

  TextStyleSample three(widget_, style, "One Two Six");
  ASSERT_EQ(three.words().size(), 3u);
  const auto blue = columnsOf(style, "One Two Six", 0x0000FF);
  const auto red = columnsOf(style, "One Two Six", 0xFF0000);
  ASSERT_FALSE(blue.empty());
  ASSERT_FALSE(red.empty());
  const int blueLeft = *std::min_element(blue.begin(), blue.end());
  const int blueRight = *std::max_element(blue.begin(), blue.end());
  // Red on both sides of the blue middle word.
  EXPECT_LT(*std::min_element(red.begin(), red.end()), blueLeft);
  EXPECT_GT(*std::max_element(red.begin(), red.end()), blueRight);
  // Counts red strictly between the blue edges; any would mean that the middle word is only partly
  // highlighted.
  EXPECT_EQ(
      std::count_if(red.begin(), red.end(), [&](int x) { return x > blueLeft && x < blueRight; }),
      0);
}

TEST_F(TextStyleSampleTest, TheShadowComesOnlyWithAnOutline) {
  CaptionStyle style;
  // Text and highlight are both white, so green pixels can come only from the shadow.
  style.color = 0xFFFFFFFF;
  style.highlightColor = 0xFFFFFFFF;
  style.outlineColor = 0xFF000000;
  style.shadowColor = 0xFF00FF00;
  style.shadowDistance = 4;
  style.outlineWidth = 0;
  EXPECT_TRUE(columnsOf(style, "Shadow here", 0x00FF00).empty());
  style.outlineWidth = 4;
  EXPECT_FALSE(columnsOf(style, "Shadow here", 0x00FF00).empty());
  EXPECT_FALSE(columnsOf(style, "Shadow here", 0x000000).empty());
}

TEST_F(TextStyleSampleTest, WrapsCentredLinesAndPadsTheBox) {
  CaptionStyle style;
  style.outlineWidth = 0;
  TextStyleSample line(widget_, style, "one two three four");
  const double oneLine = line.height();
  // One line is 18 × 1.1 = 19.8 high.
  EXPECT_NEAR(oneLine, 18 * 1.1, 0.01);
  const double half = line.width() / 2;
  // Half the width cannot hold all four words, so the text has to wrap, and the height must then
  // be a whole number of lines.
  line.layOut(half);
  const double lines = line.height() / oneLine;
  EXPECT_GE(lines, 2);
  EXPECT_NEAR(lines, std::round(lines), 1e-9);
  EXPECT_LE(line.width(), half);

  style.boxColor = 0xFF000000;
  TextStyleSample boxed(widget_, style, "one");
  // A box colour adds 1.8 of padding above and below: 19.8 + 3.6 = 23.4.
  EXPECT_NEAR(boxed.height(), 18 * 1.1 + 2 * 1.8, 0.01);
  style.upperCase = true;
  EXPECT_EQ(TextStyleSample(widget_, style, "big news").words(),
            (std::vector<std::string>{"BIG", "NEWS"}));
}

}  // namespace
}  // namespace tandrel
