/*
 * Tests the library's tiles and hooks at the level of events and pixels. LibraryTileTest builds a
 * single tile and counts its callbacks, the two plain tests cover the sample scene and a tile
 * destroyed during its animation, and LibraryPanelHooksTest runs a whole panel inside a message
 * bar host. Hover is mostly produced by moving the real pointer, so its effects arrive later and
 * are waited for. Colours are read from cairo surfaces or pixbufs into TilePixel and compared
 * within a tolerance, for the filter tiles against pixels that FFmpeg has rendered.
 */
#include <cairomm/context.h>
#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "color/color_enums.h"
#include "color/ui/color_wheel_control.h"
#include "controls/brand_colors.h"
#include "controls/ui/inspector_action_row.h"
#include "controls/ui/message_bar.h"
#include "core/container.h"
#include "editor/editor_screen_state.h"
#include "editor/library_providers.h"
#include "editor/ui/color/library_grade_tab.h"
#include "editor/ui/color/scope_view.h"
#include "editor/ui/library/library_adjust_tab.h"
#include "editor/ui/library/library_import_menu.h"
#include "editor/ui/library/library_panel.h"
#include "editor/ui/library/library_tile.h"
#include "editor/ui/library/library_tile_list.h"
#include "editor/ui/library/transition_tile.h"
#include "editor_screen_fixture.h"
#include "l10n/current_texts.h"
#include "render/grade_filters.h"
#include "support/media_fixtures.h"
#include "support/ui/pointer_events.h"
#include "support/ui/widgets.h"
#include "timeline/segment_settings.h"
#include "timeline/timeline_controller.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

// Channels run from 0 to 255 and are held as int, so differences between two pixels can go below
// zero.
struct TilePixel {
  int r = 0;
  int g = 0;
  int b = 0;
};

// Pixbuf bytes come in the order red, green, blue, with an optional alpha that is ignored. With 3
// channels and a row stride of 600, pixel (10, 2) starts at byte 2 * 600 + 10 * 3 = 1230.
TilePixel tilePixelOf(const Glib::RefPtr<Gdk::Pixbuf>& pixels, int x, int y) {
  const guint8* p = pixels->get_pixels() +
                    static_cast<std::ptrdiff_t>(y) * pixels->get_rowstride() +
                    static_cast<std::ptrdiff_t>(x) * pixels->get_n_channels();
  return {p[0], p[1], p[2]};
}

// Reads RGB24 and ARGB32 surfaces alike, since both use 32 bits a pixel: 0xFF5DA9E9 gives (93,
// 169, 233). Alpha is dropped and not divided out, so a partly transparent pixel comes back
// darker. The surface must have been flushed.
TilePixel tilePixelOf(const Cairo::RefPtr<Cairo::ImageSurface>& surface, int x, int y) {
  const auto* row = surface->get_data() + static_cast<std::ptrdiff_t>(y) * surface->get_stride();
  const uint32_t px = reinterpret_cast<const uint32_t*>(row)[x];
  return {static_cast<int>((px >> 16) & 0xFF), static_cast<int>((px >> 8) & 0xFF),
          static_cast<int>(px & 0xFF)};
}

// Each channel is checked separately and the limit counts as near: with a tolerance of 2, 95
// matches 93 and 96 does not.
bool nearColour(const TilePixel& p, int r, int g, int b, int tolerance) {
  return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance &&
         std::abs(p.b - b) <= tolerance;
}

// Text for failure messages.
std::string showPixel(const TilePixel& p) {
  return "(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) + ")";
}

// Moves the real pointer to the point of the widget (or far outside every
// window), so that GDK sends the crossing events a user's pointer causes.
void warpPointer(Gtk::Widget& widget, double x, double y, bool away = false) {
  // The widget must be in a window that is already on screen, because both the window's origin and
  // the widget's place in it are needed.
  Gtk::Widget& top = *widget.get_toplevel();
  int tx = 0;
  int ty = 0;
  // Goes from widget to window to screen coordinates: point (30, 20) of a widget at (10, 10) is
  // (40, 30) in the window, and with the window at (100, 50) the pointer goes to (140, 80).
  widget.translate_coordinates(top, static_cast<int>(x), static_cast<int>(y), tx, ty);
  int ox = 0;
  int oy = 0;
  top.get_window()->get_origin(ox, oy);
  GdkDevice* pointer =
      gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
  if (away) {
    // The point asked for plays no part here; the target is 300 px beyond the window's
    // bottom-right corner in both directions.
    gdk_device_warp(pointer, gdk_screen_get_default(), ox + top.get_allocated_width() + 300,
                    oy + top.get_allocated_height() + 300);
  } else {
    gdk_device_warp(pointer, gdk_screen_get_default(), ox + tx, oy + ty);
  }
  // Sends the request to the display server now. The crossing events come back through the main
  // loop, so callers have to wait for their effect.
  gdk_display_flush(gdk_display_get_default());
}

// A preview that fills its box with white, to see where the tile clips it.
class WhitePreview : public Gtk::DrawingArea {
 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    cr->set_source_rgb(1, 1, 1);
    // Paints everything the context lets through, with no shape of its own, so any missing white
    // was cut off by the tile.
    cr->paint();
    return true;
  }
};

// A tile 116 px wide alone in a window, counting its actions.
class LibraryTileTest : public ::testing::Test {
 public:  // the gesture table's steps drive the fixture
  // Themed GTK has to be set up before the first tile is built.
  LibraryTileTest() { testing::ensureThemedGtk(); }

  // Replaces the window and its tile and clears all records, so one test can go through several
  // cases. Pointers to the earlier tile are dead afterwards.
  LibraryTile& build(bool withTap, bool selected = false) {
    window_.reset();
    taps_ = adds_ = 0;
    hovers_.clear();
    LibraryTile::Actions actions;
    // Without a tap action the callback stays empty, which the tile treats differently: a double
    // click or a key then adds.
    if (withTap) actions.tap = [this] { ++taps_; };
    actions.add = [this] { ++adds_; };
    actions.hover = [this](bool on) { hovers_.push_back(on); };
    // The tile and its preview are managed, so their containers own them and tile_ merely points
    // at the tile.
    tile_ = Gtk::make_managed<LibraryTile>(*Gtk::make_managed<WhitePreview>(), "Tile",
                                           std::move(actions), selected);
    tile_->set_size_request(116, -1);
    // Aligned to the start so that the tile keeps its 116 px and is not stretched over the 200 px
    // window.
    tile_->set_halign(Gtk::ALIGN_START);
    tile_->set_valign(Gtk::ALIGN_START);
    tile_->set_margin_start(10);
    tile_->set_margin_top(10);
    window_.emplace(200, 200);
    window_->show(*tile_);
    // Clicks and pixel positions make sense only once the preview has its place.
    EXPECT_TRUE(testing::waitUntilPlaced(tile_->preview()));
    return *tile_;
  }

  // A second press within the double-click time, as GDK reports it: the
  // press, then the double press.
  void doubleClick(double x, double y, guint32 t) {
    // With t = 1000 the events are a full click at 1000, a press and the double press at 1150, and
    // the release at 1170. GDK reports a double click in this order, with the ordinary second
    // press before the double one.
    testing::PointerEvents pointer(*tile_);
    pointer.click(x, y, t);
    pointer.press(x, y, t + 150);
    GdkEvent* event = gdk_event_new(GDK_2BUTTON_PRESS);
    // The event gives up one reference to its window when it is freed, so one is taken here.
    event->button.window = GDK_WINDOW(g_object_ref(tile_->get_window()->gobj()));
    event->button.button = 1;
    event->button.time = t + 150;
    event->button.x = x;
    event->button.y = y;
    gtk_widget_event(GTK_WIDGET(tile_->gobj()), event);
    gdk_event_free(event);
    pointer.release(x, y, t + 170);
    testing::settle();
  }

  // The preview area's top-left corner in the window.
  std::pair<int, int> previewOrigin() {
    // Turns the preview's own (0, 0) into window coordinates, to find its pixels in a drawing of
    // the whole window.
    int x = 0;
    int y = 0;
    tile_->preview().translate_coordinates(window_->window(), 0, 0, x, y);
    return {x, y};
  }

  std::optional<testing::TestWindow> window_;
  // Owned by the window; valid until the next build().
  LibraryTile* tile_ = nullptr;
  int taps_ = 0;
  int adds_ = 0;
  // One entry for each hover callback, true for entering and false for leaving.
  std::vector<bool> hovers_;
};

// Runs each gesture of the table on a fresh tile and compares both counters, so an action that
// should not have run is noticed too.
TEST_F(LibraryTileTest, ClicksRunTheTapActionAndDoubleClicksAddOnlyWithoutOne) {
  struct Case {
    const char* name;
    bool withTap;
    std::function<void(LibraryTileTest&)> gesture;
    int taps;
    int adds;
  };
  const auto click = [](LibraryTileTest& t) {
    testing::PointerEvents(*t.tile_).click(40, 30, 1000);
    testing::settle();
  };
  const auto twice = [](LibraryTileTest& t) { t.doubleClick(40, 30, 1000); };
  // Makes the gesture for one key. The window is activated first, since a widget gets keys only
  // with the focus in an active window.
  const auto key = [](guint keyval) {
    return [keyval](LibraryTileTest& t) {
      testing::activateWindow(t.window_->window());
      t.tile_->grab_focus();
      testing::settle();
      // A failure here leaves just this gesture; the counter checks after it still run and report
      // as well.
      ASSERT_TRUE(t.tile_->has_focus());
      testing::pressKey(t.window_->window(), keyval);
      testing::settle();
    };
  };
  // With a tap action every click counts, so a double click gives 2 taps and no add. Without one,
  // a single click does nothing and the double click gives exactly 1 add.
  const std::vector<Case> cases = {
      {"a click with a tap action", true, click, 1, 0},
      {"a double click with a tap action taps twice", true, twice, 2, 0},
      {"Enter with a tap action", true, key(GDK_KEY_Return), 1, 0},
      {"a click without a tap action", false, click, 0, 0},
      {"a double click without a tap action adds", false, twice, 0, 1},
      {"Enter without a tap action adds", false, key(GDK_KEY_Return), 0, 1},
      {"Space without a tap action adds", false, key(GDK_KEY_space), 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Also sets the counters back to zero, so the numbers in the table are for one gesture alone.
    build(c.withTap);
    c.gesture(*this);
    EXPECT_EQ(taps_, c.taps);
    EXPECT_EQ(adds_, c.adds);
  }
}

// Follows one real hover from entering to leaving, with the add button's place, tooltip and click
// checked in between.
TEST_F(LibraryTileTest, HoverFadesTheAddButtonInAndOutAndTellsTheCallback) {
  LibraryTile& tile = build(true);
  Gtk::Button& add = tile.addButton();
  EXPECT_FALSE(add.get_visible());
  // Straight onto the preview, as a pointer comes from outside.
  warpPointer(tile.preview(), 30, 20);
  // The crossing event arrives some time after the pointer was moved.
  ASSERT_TRUE(testing::waitUntil([&] { return tile.hovered(); }));
  EXPECT_EQ(hovers_, std::vector<bool>{true});
  // The button fades in, so it is waited for until it is fully opaque and not merely visible.
  ASSERT_TRUE(testing::waitUntil([&] { return add.get_mapped() && add.get_opacity() >= 1; }));
  // The button sits in the preview's bottom-right corner, 4 px in.
  int x = 0;
  int y = 0;
  add.translate_coordinates(tile.preview(), 0, 0, x, y);
  // The button's right edge is its left edge plus its width. In a preview 116 px wide, a 24 px
  // button starts at 88, and 88 + 24 = 112 is 4 px short of the edge.
  EXPECT_EQ(x + add.get_allocated_width(), tile.preview().get_allocated_width() - 4);
  EXPECT_EQ(y + add.get_allocated_height(), tile.preview().get_allocated_height() - 4);
  // Resting on the button brings its tooltip; leaving it takes it away.
  const auto crossAdd = [&](bool enter) {
    // Sent to the button alone while the real pointer stays on the preview. The tile therefore
    // remains hovered throughout, as is checked after the tooltip has gone.
    GdkEvent* event = gdk_event_new(enter ? GDK_ENTER_NOTIFY : GDK_LEAVE_NOTIFY);
    event->crossing.window = GDK_WINDOW(g_object_ref(add.get_window()->gobj()));
    event->crossing.detail = GDK_NOTIFY_NONLINEAR;
    event->crossing.mode = GDK_CROSSING_NORMAL;
    gtk_widget_event(GTK_WIDGET(add.gobj()), event);
    gdk_event_free(event);
  };
  crossAdd(true);
  ASSERT_TRUE(testing::waitUntil([&] { return tile.addTip() && tile.addTip()->get_visible(); }));
  const auto tipTexts = testing::findWidgets<Gtk::Label>(*tile.addTip());
  ASSERT_EQ(tipTexts.size(), 1U);
  EXPECT_EQ(tipTexts[0]->get_text(), currentTexts().add());
  crossAdd(false);
  EXPECT_FALSE(tile.addTip()->get_visible());
  EXPECT_TRUE(tile.hovered());
  // A click where the button shows reaches it.
  int ax = 0;
  int ay = 0;
  // The button's middle in the tile's coordinates. The click is sent to the tile, so it tests that
  // the tile passes it to the button.
  add.translate_coordinates(tile, add.get_allocated_width() / 2, add.get_allocated_height() / 2, ax,
                            ay);
  testing::PointerEvents(tile).click(ax, ay, 5000);
  testing::settle();
  EXPECT_EQ(adds_, 1);
  // The tile does have a tap action, so a zero shows that the button's click does not count as a
  // tap too.
  EXPECT_EQ(taps_, 0);

  warpPointer(tile, 0, 0, true);
  ASSERT_TRUE(testing::waitUntil([&] { return !tile.hovered(); }));
  EXPECT_EQ(hovers_, (std::vector<bool>{true, false}));
  // The button is hidden only when its fade has ended, later than the hover itself.
  EXPECT_TRUE(testing::waitUntil([&] { return !add.get_visible(); }));
}

TEST_F(LibraryTileTest, BorderShowsSelectionAndHoverAndThePreviewIsClippedToItsCorners) {
  // The accent's channels run from 0 to 1 and are scaled to 0 to 255 to compare with drawn pixels.
  const Rgba primary = kBrandAccent;
  const auto pr = static_cast<int>(std::lround(primary.r * 255));
  const auto pg = static_cast<int>(std::lround(primary.g * 255));
  const auto pb = static_cast<int>(std::lround(primary.b * 255));
  struct Probe {
    const char* name;
    bool selected;
    bool hovered;
    bool outerPrimary;  // the border's first pixel column
    bool innerPrimary;  // its second one
  };
  // A resting border has no full accent in either column. Hovering colours 1 px, so the second
  // column already shows the preview. Selection makes the border 2 px wide and colours both.
  const std::vector<Probe> probes = {
      {"resting", false, false, false, false},
      {"hovered", false, true, true, false},
      {"selected", true, false, true, true},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.name);
    LibraryTile& tile = build(false);
    // Selection and hover ease in on the frame clock.
    tile.setSelected(p.selected);
    if (p.hovered) {
      warpPointer(tile.preview(), 30, 20);
    } else {
      // The real pointer stays where the previous case left it, so it has to be moved away or this
      // tile might be hovered as well.
      warpPointer(tile, 0, 0, true);
    }
    const double width = p.selected ? 2 : 1;
    // Waits for the end of the easing. A fully opaque border is expected exactly when the tile is
    // selected or hovered, so the resting case requires an alpha other than 1.
    ASSERT_TRUE(testing::waitUntil([&] {
      return tile.borderWidth() == width &&
             (p.selected || p.hovered) == (tile.borderColor().a == 1);
    }));
    testing::settle();
    const auto pixels = testing::drawnPixels(window_->window());
    const auto [x0, y0] = previewOrigin();
    const int midY = y0 + tile.preview().get_allocated_height() / 2;
    // Read at half height, where the rounded corners do not reach, in the preview's first two
    // pixel columns.
    const TilePixel outer = tilePixelOf(pixels, x0, midY);
    const TilePixel inner = tilePixelOf(pixels, x0 + 1, midY);
    // The test is an equality, so an accent where none belongs fails as well. The tolerance of 12
    // leaves room for blending at the border's edge.
    EXPECT_EQ(nearColour(outer, pr, pg, pb, 12), p.outerPrimary) << showPixel(outer);
    EXPECT_EQ(nearColour(inner, pr, pg, pb, 12), p.innerPrimary) << showPixel(inner);
    // The white preview fills the middle but not the rounded corner.
    EXPECT_TRUE(nearColour(tilePixelOf(pixels, x0 + 30, midY), 255, 255, 255, 0));
    // One pixel in from the corner the preview would be white if it were not clipped; at least one
    // channel has to differ from white by more than 40.
    EXPECT_FALSE(nearColour(tilePixelOf(pixels, x0 + 1, y0 + 1), 255, 255, 255, 40));
  }
}

// The scene's gradient stops, linear between them.
TilePixel expectedSceneColour(double f) {
  struct Stop {
    double at;
    double r, g, b;
  };
  // Sky runs into sand down to 0.55, then sand turns to grass within 0.01 of the height. From 0.56
  // on the colour stays that of the last stop.
  const Stop stops[] = {{0, 93, 169, 233}, {0.55, 247, 197, 159}, {0.56, 42, 127, 98}};
  if (f >= 0.56) return {42, 127, 98};
  // Picks the two stops around f; values from 0.56 up have already returned.
  const Stop& a = f < 0.55 ? stops[0] : stops[1];
  const Stop& b = f < 0.55 ? stops[1] : stops[2];
  // For f = 0.2005, t is 0.2005 / 0.55 = 0.3645, which gives red 93 + 154 * 0.3645 = 149, green
  // 179 and blue 206.
  const double t = (f - a.at) / (b.at - a.at);
  return {static_cast<int>(std::lround(a.r + (b.r - a.r) * t)),
          static_cast<int>(std::lround(a.g + (b.g - a.g) * t)),
          static_cast<int>(std::lround(a.b + (b.b - a.b) * t))};
}

TEST(FilterSampleSceneTest, SkySandGrassAndTheSun) {
  testing::ensureThemedGtk();
  Gtk::DrawingArea widget;
  const int w = 200;
  // At 1000 rows each one is 0.001 of the height, so the narrow change from sand to grass covers
  // about 10 rows and can be probed.
  const int h = 1000;
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, w, h);
  drawFilterSampleScene(Cairo::Context::create(surface), widget, w, h);
  surface->flush();
  struct Probe {
    const char* name;
    double at;
  };
  for (const Probe& p : {Probe{"sky", 0.2}, Probe{"sand", 0.545},
                         Probe{"between sand and grass", 0.555}, Probe{"grass", 0.8}}) {
    const int y = static_cast<int>(p.at * h);
    // Column 10 is far to the left of the sun, so only the gradient is seen.
    const TilePixel shown = tilePixelOf(surface, 10, y);
    // A pixel shows the gradient at its middle, hence the half: row 200 stands for 200.5 / 1000 =
    // 0.2005. In the steep stretch between sand and grass half a row matters.
    const TilePixel expected = expectedSceneColour((y + 0.5) / h);
    EXPECT_TRUE(nearColour(shown, expected.r, expected.g, expected.b, 2))
        << p.name << ": " << showPixel(shown) << " against " << showPixel(expected);
  }
  // The sun's middle: 0.4 of the half-width right of the centre, 0.2 of the
  // half-height above it.
  const TilePixel sun = tilePixelOf(surface, static_cast<int>(w * 0.7), static_cast<int>(h * 0.4));
  EXPECT_TRUE(nearColour(sun, 255, 209, 102, 3)) << showPixel(sun);
}

// Deletes a tile after it has been animated and lets another tile keep the same window's frame
// clock going.
TEST(TransitionTileTest, ATileDestroyedWhilePlayingGetsNoFurtherFrame) {
  testing::ensureThemedGtk();
  testing::TestWindow window(300, 200);
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  auto* tile = Gtk::make_managed<TransitionTile>(TransitionType::circleOpen,
                                                 LibraryTile::Actions{{}, [] {}, {}});
  auto* other =
      Gtk::make_managed<TransitionTile>(TransitionType::fade, LibraryTile::Actions{{}, [] {}, {}});
  box->pack_start(*tile, Gtk::PACK_SHRINK);
  box->pack_start(*other, Gtk::PACK_SHRINK);
  window.show(*box);
  ASSERT_TRUE(testing::waitUntilPlaced(tile->picture()));
  warpPointer(tile->picture(), 20, 20);
  ASSERT_TRUE(testing::waitUntil([&] { return tile->picture().playing(); }));
  // A frame beyond this count proves that the animation has really been painting before the tile
  // is deleted.
  const int painted = tile->picture().framesPainted();
  ASSERT_TRUE(testing::waitUntil([&] { return tile->picture().framesPainted() > painted; }));

  // Gone mid-loop: the frame clock keeps running for the other tile, and
  // the destroyed one (its tick first) is never called again.
  warpPointer(other->picture(), 20, 20);
  ASSERT_TRUE(testing::waitUntil([&] { return other->picture().playing(); }));
  // Deleting a managed widget also takes it out of its box, so the box will not destroy it a
  // second time.
  delete tile;
  const int otherPainted = other->picture().framesPainted();
  // More than 5 further frames give the clock enough ticks to reach a callback the deleted tile
  // might have left behind.
  EXPECT_TRUE(
      testing::waitUntil([&] { return other->picture().framesPainted() > otherPainted + 5; }));
  EXPECT_EQ(testing::findWidgets<TransitionTile>(*box).size(), 1U);
}

// A library panel of reel r1 inside a message bar host, with the grading tab
// and the automatic levels of this build.
class LibraryPanelHooksTest : public testing::EditorScreenFixture {
 protected:
  // The tabs are overridden before show() first asks for the container, so the panels are built
  // with the grading tab and the automatic levels.
  LibraryPanelHooksTest() {
    testing::ensureThemedGtk();
    LibraryTabs tabs;
    tabs.gradeTab = buildLibraryGradeTab;
    tabs.autoLevelsForSegment = measureLibraryAutoLevels;
    overrides_.push_back(libraryTabsProvider.overrideWithValue(tabs));
  }
  ~LibraryPanelHooksTest() override {
    // The window goes first, since its panel still uses the state's controller.
    window_.reset();
    state_.reset();
  }

  // Opens a reel in a new panel. The project id can differ from the reel's, so that a test may
  // name a project that does not exist.
  LibraryPanel& show(const std::string& reelId, const std::string& projectId = "p1") {
    window_.reset();
    state_ = open(reelId);
    // The host surrounds the panel, so messages the panel raises can be read from bar_.
    bar_ = Gtk::make_managed<MessageBarHost>();
    // The last callback stands behind the grade tab's button for the colour page; here it just
    // counts.
    panel_ = Gtk::make_managed<LibraryPanel>(
        container(), *state_, *state_->controller(), projectId, [this] { return time_; },
        [](const LibraryDropItem&) {}, nullptr, [this] { ++colourPages_; });
    bar_->add(*panel_);
    window_.emplace(420, 800);
    window_->show(*bar_);
    return *panel_;
  }

  int64_t time_ = 0;
  // How often the colour page was asked for.
  int colourPages_ = 0;
  std::unique_ptr<EditorScreenState> state_;
  std::optional<testing::TestWindow> window_;
  // Like panel_, owned by the window and replaced by each show().
  MessageBarHost* bar_ = nullptr;
  LibraryPanel* panel_ = nullptr;
};

// Checks both directions of the grade tab: its button and the panel's time reach their targets,
// and a change to the reel comes back into its wheels.
TEST_F(LibraryPanelHooksTest, TheGradeTabEditsTheReelAndFollowsThePanelTime) {
  addReel("r1", "reel", {{"a1", 0, 1000}, {"a2", 0, 1000}});
  LibraryPanel& panel = show("r1");
  panel.showTab(LibraryTab::grade);
  testing::settle();
  auto* grade = dynamic_cast<GradeWheelsPanel*>(panel.tabContent(LibraryTab::grade));
  ASSERT_NE(grade, nullptr);
  ASSERT_NE(grade->resetButton(), nullptr);
  // The scope opens with the histogram.
  EXPECT_EQ(grade->scopeView()->mode(), ScopeView::Mode::histogram);

  grade->openColourButton().clicked();
  EXPECT_EQ(colourPages_, 1);

  time_ = 1500;
  // Changing time_ alone tells nobody; the panel reads the callback again when it is told and
  // passes the time on to the tab.
  panel.timeChanged();
  EXPECT_EQ(grade->playheadMs(), 1500);

  // A wheel edit reaches the editor's reel and undoes in one step.
  TimelineController& controller = *state_->controller();
  const std::size_t undos = controller.undoCount();
  // A copy is edited and then committed, so the composition changes in one step and adds one undo
  // step.
  ColorAdjustments graded = controller.composition().colorAdjustments;
  graded.lift = {0.1, 0, 0};
  commitLegacyAdjustments(controller, graded, "lift");
  testing::settle();
  // The wheel took its new value from the controller, as nobody touched the wheel itself.
  EXPECT_EQ(grade->wheel(0)->value(), (ColorTriple{0.1, 0, 0}));
  EXPECT_TRUE(grade->resetButton()->get_sensitive());
  EXPECT_EQ(controller.undoCount(), undos + 1);
}

// Runs the real measurement on a generated clip and checks that its levels reach the segment as
// one undo step.
TEST_F(LibraryPanelHooksTest, AutoLevelsFromTheAdjustTabStoreTheSegmentsLevels) {
  // The levels are measured from the picture, so the reel needs a clip whose file exists.
  addTestClip("c1", 440);
  addReel("r1", "reel", {{"c1", 0, 2000}});
  LibraryPanel& panel = show("r1");
  panel.showTab(LibraryTab::adjust);
  testing::settle();
  auto* adjust = dynamic_cast<LibraryAdjustTab*>(panel.tabContent(LibraryTab::adjust));
  ASSERT_NE(adjust, nullptr);
  const auto buttons = testing::findWidgets<Gtk::Button>(adjust->levelsRow());
  // The levels row holds a single button, so it can be found by type.
  ASSERT_EQ(buttons.size(), 1U);
  ASSERT_TRUE(buttons[0]->get_sensitive());
  TimelineController& controller = *state_->controller();
  const std::size_t undos = controller.undoCount();
  buttons[0]->clicked();
  const std::string first = controller.reel().segments.front().id;
  EXPECT_EQ(adjust->target(), std::optional<std::string>(first));
  // Reads the composition anew at each call, since the levels are stored some time after the
  // click.
  const auto measured = [&] { return controller.composition().segmentSettings(first).hasLevels(); };
  // Ends on either outcome. A failed measurement raises a message, so the test stops then and
  // prints its text, without waiting out the 30 seconds.
  ASSERT_TRUE(waitFor([&] { return measured() || bar_->shownMessage().has_value(); }, 30000));
  ASSERT_FALSE(bar_->shownMessage().has_value()) << bar_->shownMessage()->text;
  EXPECT_TRUE(measured());
  EXPECT_EQ(controller.undoCount(), undos + 1);
}

// Calls openImportMenu() repeatedly and checks that one chooser opens and that the importing flag
// is cleared after success, a missing project and an exception.
TEST_F(LibraryPanelHooksTest, TheImportMenuOpensOnceAndAlwaysClearsItsFlag) {
  addReel("r1", "reel", {{"a1", 0, 1000}});
  struct Case {
    const char* name;
    std::string project;
    bool chooserThrows;
    int opened;
    bool reported;
  };
  const std::vector<Case> cases = {
      {"two quick presses", "p1", false, 1, false},
      {"a missing project", "missing", false, 0, false},
      {"a failing chooser", "p1", true, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LibraryPanel& panel = show("r1", c.project);
    int opened = 0;
    // Empty until the chooser has been opened; calling it tells the menu that the import is over.
    std::function<void()> finish;
    // Counts its calls and then either throws or keeps the done callback, which leaves the menu
    // busy until the test calls it.
    const ImportSourceChooser choose = [&](Gtk::Widget&, Container&, const Project& project,
                                           std::function<void()>, std::function<void()> done) {
      ++opened;
      EXPECT_EQ(project.id, "p1");
      // Thrown before the callback is kept, so the flag can be cleared only by the menu's own
      // handling of the error.
      if (c.chooserThrows) throw std::runtime_error("the chooser broke");
      finish = std::move(done);
    };
    openImportMenu(panel, choose);
    // The second call comes before the first has reached the chooser. It must be dropped, so
    // opened stays at 1.
    openImportMenu(panel, choose);
    // The flag is set within the call and not when the chooser opens, which is what stops the
    // second press.
    EXPECT_TRUE(panel.importing());
    if (c.opened > 0 && !c.chooserThrows) {
      ASSERT_TRUE(waitFor([&] { return opened > 0; }));
      // A third call, now with the chooser open, must be dropped as well. The 50 ms after it give
      // a second chooser time to appear if it were not.
      openImportMenu(panel, choose);
      pump(50);
      // Busy until the chooser ends.
      EXPECT_TRUE(panel.importing());
      finish();
    }
    // The other two cases get here without finish(): the flag has to clear by itself. Waiting also
    // keeps this round's locals alive while the menu may still call the chooser.
    ASSERT_TRUE(waitFor([&] { return !panel.importing(); }));
    EXPECT_EQ(opened, c.opened);
    const auto& message = bar_->shownMessage();
    // Only the exception is reported. A missing project ends quietly, with no chooser and no
    // message.
    EXPECT_EQ(message.has_value(), c.reported);
    if (c.reported && message) {
      EXPECT_EQ(message->text, "the chooser broke");
      EXPECT_TRUE(message->error);
    }
  }
}

// The colours FFmpeg gives for the pixels (16 x 16 blocks side by side)
// through the render's colour filters of the look, encoded as the render
// encodes (4:2:0).
std::vector<TilePixel> renderedLook(const std::filesystem::path& folder, FilterPreset preset,
                                    const std::vector<TilePixel>& colours) {
  // One block 16 px wide for each colour: three colours make a picture of 48 x 16.
  const int width = 16 * static_cast<int>(colours.size());
  const auto input = folder / "look-in.ppm";
  const auto output = folder / "look-out.rgb";
  {
    // The inner block closes the stream, so the whole picture is on disk before FFmpeg opens it.
    std::ofstream ppm(input, std::ios::binary);
    // A binary PPM: size and highest value as text, then three raw bytes for each pixel without
    // padding.
    ppm << "P6\n" << width << " 16\n255\n";
    for (int y = 0; y < 16; ++y) {
      for (const TilePixel& c : colours) {
        for (int x = 0; x < 16; ++x) {
          ppm.put(static_cast<char>(c.r)).put(static_cast<char>(c.g)).put(static_cast<char>(c.b));
        }
      }
    }
  }
  SegmentSettings settings;
  settings.filter = preset;
  // The conversion comes first so that the colour filters work on limited-range 4:2:0, and not on
  // the RGB input.
  std::string chain = "format=yuv420p";
  for (const std::string& filter : colorAdjustFilters(settings.colorAdjustValues())) {
    chain += "," + filter;
  }
  chain += ",format=yuv420p";
  // Raw RGB has no header, so a pixel's place in the output follows from the width alone.
  testing::runTestFfmpeg(
      {"-i", input.string(), "-vf", chain, "-pix_fmt", "rgb24", "-f", "rawvideo", output.string()});
  std::ifstream in(output, std::ios::binary);
  // The extra parentheses around the first argument keep the line from being read as a function
  // declaration.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<TilePixel> shown;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    // The middle of block i, in row 8. With a width of 48 and i = 1 it is (8 * 48 + 16 + 8) * 3 =
    // 1224. There the chroma shared between neighbouring pixels has not mixed with the next block.
    const std::size_t at = (8 * static_cast<std::size_t>(width) + i * 16 + 8) * 3;
    // at() throws if FFmpeg wrote too little, and the unsigned cast keeps values above 127 from
    // turning negative.
    shown.push_back({static_cast<unsigned char>(bytes.at(at)),
                     static_cast<unsigned char>(bytes.at(at + 1)),
                     static_cast<unsigned char>(bytes.at(at + 2))});
  }
  return shown;
}

// Compares every named look's tile with FFmpeg's result for the same unfiltered colours, so the
// two ways of making a look cannot drift apart unnoticed.
TEST_F(LibraryPanelHooksTest, FilterTilesShowEachLookAsTheRenderMakesIt) {
  addReel("r1", "reel", {{"a1", 0, 1000}});
  LibraryPanel& panel = show("r1");
  panel.showTab(LibraryTab::filter);
  testing::settle();
  LibraryTileList* filters = panel.tileList(LibraryTab::filter);
  ASSERT_NE(filters, nullptr);
  for (const auto& [preset, name] : filterPresetNames()) {
    SCOPED_TRACE(name);
    LibraryTile* tile = filters->tileOf(LookDropItem{preset});
    ASSERT_NE(tile, nullptr);
    // The drawing below uses the preview's allocated size, so the tile must have been laid out.
    ASSERT_TRUE(testing::waitUntilPlaced(tile->preview()));
    Gtk::Widget& preview = tile->preview();
    const int w = preview.get_allocated_width();
    const int h = preview.get_allocated_height();
    auto shown = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
    gtk_widget_draw(GTK_WIDGET(preview.gobj()), Cairo::Context::create(shown)->cobj());
    shown->flush();
    auto scene = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, w, h);
    // The same scene at the same size without a look, to supply the input colours for the render.
    drawFilterSampleScene(Cairo::Context::create(scene), preview, w, h);
    scene->flush();
    // Sky, sand and grass, away from the sun and the rounded corners.
    const std::vector<std::pair<int, int>> probes = {
        {w / 5, h / 8}, {w / 5, static_cast<int>(h * 0.545)}, {w / 5, h * 4 / 5}};
    // For a preview of 100 x 60 the probes are (20, 7), (20, 32) and (20, 48). The middle one is
    // just above the sharp change from sand to grass at 0.55.
    std::vector<TilePixel> colours;
    for (const auto& [x, y] : probes) colours.push_back(tilePixelOf(scene, x, y));
    // The files in the folder are written again for each look, so the result has to be read before
    // the next round, as renderedLook() does.
    const std::vector<TilePixel> rendered = renderedLook(dir_.path(), preset, colours);
    for (std::size_t i = 0; i < probes.size(); ++i) {
      // This tile is a pixel and hides the widget of the same name within the loop.
      const TilePixel tile = tilePixelOf(shown, probes[i].first, probes[i].second);
      // 4:2:0 at limited range rounds by up to 2; the render's luma filter
      // works on limited-range luma, which moves dark and bright colours a
      // few levels further than the full-range matrix.
      EXPECT_TRUE(nearColour(tile, rendered[i].r, rendered[i].g, rendered[i].b, 7))
          << "probe " << i << ": tile " << showPixel(tile) << ", render " << showPixel(rendered[i]);
      // The tolerance above would let a slight tint pass, so the mono look must also have channels
      // that differ by at most 1.
      if (preset == FilterPreset::mono) {
        EXPECT_LE(std::max({tile.r, tile.g, tile.b}) - std::min({tile.r, tile.g, tile.b}), 1)
            << "grey " << showPixel(tile);
      }
    }
  }
}

}  // namespace
}  // namespace tandrel
