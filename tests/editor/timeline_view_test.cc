#include "editor/ui/timeline/timeline_view.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/waveform_data.h"
#include "captions/caption_cue.h"
#include "core/db/row_records.h"
#include "core/ffmpeg_service.h"
#include "editor/timeline/timeline_geometry.h"
#include "editor/timeline_handle.h"
#include "editor/ui/timeline/track_header.h"
#include "l10n/current_texts.h"
#include "media/media_analysis.h"
#include "media/waveform_extract.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"
#include "support/ui/pointer_events.h"
#include "timeline/ops/selection.h"
#include "timeline/timeline_controller.h"
#include "timeline_fixtures.h"
#include "tool_test_support.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

namespace tg = timeline_geometry;
using testing::makeController;
using testing::seg;

Track viewTrack(std::string id, TrackKind kind, bool locked = false) {
  Track t;
  t.id = std::move(id);
  t.kind = kind;
  t.locked = locked;
  return t;
}

TextOverlay text(std::string id, std::string trackId, int64_t start, int64_t end) {
  TextOverlay t;
  t.id = std::move(id);
  t.trackId = std::move(trackId);
  t.text = "Title " + t.id;
  t.start = start;
  t.end = end;
  return t;
}

// Ten 3-second clips under six text tracks, in a window low enough that
// the lanes scroll vertically.
ReelComposition sixTextTracks() {
  ReelComposition c;
  std::vector<Track> tracks;
  std::vector<TextOverlay> texts;
  for (int i = 0; i < 6; ++i) {
    const std::string id = "t" + std::to_string(i);
    tracks.push_back(viewTrack(id, TrackKind::text, i == 0));
    texts.push_back(text("x" + std::to_string(i), id, int64_t{1000} * i, int64_t{1000} * i + 4000));
  }
  c.tracks = SharedList<Track>(tracks);
  c.texts = SharedList<TextOverlay>(texts);
  return c;
}

std::vector<ReelSegment> clips(int count, int64_t lengthMs) {
  std::vector<ReelSegment> segments;
  for (int i = 0; i < count; ++i) segments.push_back(seg("s" + std::to_string(i), 0, lengthMs));
  return segments;
}

class TimelineViewTest : public ::testing::Test {
 protected:
  TimelineViewTest() {
    testing::ensureThemedGtk();
    setCurrentTexts(AppLocalizations::forLocale("en"));
  }
  ~TimelineViewTest() override { setCurrentTexts(before_); }

  void open(std::vector<ReelSegment> segments, ReelComposition composition) {
    controller = makeController(std::move(segments), std::move(composition));
    view = Gtk::manage(new TimelineView);
    configure();
    window.show(*view);
    testing::settle();
  }

  void configure() {
    TimelineViewConfig config;
    config.controller = controller.get();
    config.assetsById = assets;
    config.handle = handle;
    config.waveformsByPath = waveforms;
    config.skimming = skimming;
    config.seek = [this](int64_t ms) { seeks.push_back(ms); };
    config.skimTo = [this](std::optional<int64_t> ms) { skims.push_back(ms); };
    view->setConfig(std::move(config));
  }

  TimelineView* view = nullptr;

  std::vector<Gtk::Widget*> headerRows() { return view->headerColumn().get_children(); }

  AppLocalizations before_ = currentTexts();
  testing::GtkReady gtk;
  std::unique_ptr<TimelineController> controller;
  std::shared_ptr<const std::map<std::string, MediaAsset>> assets =
      std::make_shared<const std::map<std::string, MediaAsset>>();
  TimelineHandle first;
  TimelineHandle* handle = &first;
  const WaveformsByPath* waveforms = nullptr;
  bool skimming = false;
  std::vector<int64_t> seeks;
  std::vector<std::optional<int64_t>> skims;
  // Last: the view goes before what its configuration points at.
  testing::TestWindow window{900, 260};
};

TEST_F(TimelineViewTest, WheelPinchAndSliderZoom) {
  open(clips(10, 3000), sixTextTracks());
  auto& canvas = view->canvas();
  const double width = view->viewportWidth();
  ASSERT_EQ(width, canvas.get_allocated_width());
  EXPECT_DOUBLE_EQ(view->horizontalAdjustment()->get_upper(), 30 * 60 + 400);
  const auto vertical = view->lanesScroller().get_vadjustment();
  ASSERT_GT(vertical->get_upper(), vertical->get_page_size()) << "the lanes scroll vertically";

  view->setScrollOffset(200);
  const double pointerX = 300;
  const double before = (200 + pointerX) / 60 * 1000;
  testing::PointerEvents pointer(canvas);
  pointer.scroll(pointerX, 100, 0, -1, GDK_CONTROL_MASK);
  EXPECT_DOUBLE_EQ(view->pixelsPerSecond(), 60 * std::exp2(0.25));
  EXPECT_NEAR((view->scrollOffset() + pointerX) / view->pixelsPerSecond() * 1000, before, 1);
  EXPECT_DOUBLE_EQ(vertical->get_value(), 0) << "the zoom step was claimed";
  EXPECT_DOUBLE_EQ(view->horizontalAdjustment()->get_value(), view->scrollOffset());

  // Shift and the wheel scroll sideways; the wheel alone scrolls the lanes.
  const double offset = view->scrollOffset();
  pointer.scroll(pointerX, 100, 0, 1, GDK_SHIFT_MASK);
  EXPECT_DOUBLE_EQ(view->scrollOffset(), offset + 50);
  pointer.scroll(pointerX, 100, 0, 1);
  EXPECT_GT(vertical->get_value(), 0);

  // The toolbar's slider keeps the offset in pixels.
  view->setScrollOffset(300);
  view->setPixelsPerSecond(120);
  EXPECT_DOUBLE_EQ(view->pixelsPerSecond(), 120);
  EXPECT_DOUBLE_EQ(view->scrollOffset(), 300);

  // A pinch scales the zoom it began with; changes under 0.01 do nothing.
  view->beginPinch();
  view->pinchScaleChanged(1.009, 100);
  EXPECT_DOUBLE_EQ(view->pixelsPerSecond(), 120);
  view->pinchScaleChanged(1.5, 100);
  EXPECT_DOUBLE_EQ(view->pixelsPerSecond(), 180);
  view->pinchScaleChanged(2, 100);
  EXPECT_DOUBLE_EQ(view->pixelsPerSecond(), 240);
  view->pinchScaleChanged(0.995, 100);
  EXPECT_DOUBLE_EQ(view->pixelsPerSecond(), 240);

  // The handle's fit shows the 30 s with 48 px to spare, from the start.
  ASSERT_TRUE(first.zoomToFit);
  first.zoomToFit();
  EXPECT_DOUBLE_EQ(view->pixelsPerSecond(), (width - 48) / 30);
  EXPECT_DOUBLE_EQ(view->scrollOffset(), 0);
  first.zoomBy(2, std::nullopt);
  EXPECT_DOUBLE_EQ(view->pixelsPerSecond(), (width - 48) / 15);
}

TEST_F(TimelineViewTest, PaintsOnlyTilesInViewAndNoneForThePlayhead) {
  // A one-hour reel: 300 clips of 12 s and 600 titles on three tracks.
  ReelComposition c;
  c.tracks = SharedList<Track>({viewTrack("a", TrackKind::text), viewTrack("b", TrackKind::text),
                                viewTrack("c", TrackKind::text)});
  std::vector<TextOverlay> texts;
  for (int i = 0; i < 600; ++i) {
    texts.push_back(text("x" + std::to_string(i), std::string(1, char('a' + i % 3)),
                         int64_t{6000} * i, i * 6000 + 3000 + (i % 4) * 2000));
  }
  c.texts = SharedList<TextOverlay>(texts);
  open(clips(300, 12000), c);
  EXPECT_EQ(view->timelineEnd(), 3603000);  // the last title ends after the clips
  auto& canvas = view->canvas();
  const double width = canvas.get_allocated_width();
  const double height = canvas.get_allocated_height();
  const auto& lanes = view->lanes();
  // Scrolled to the middle, a paint of the viewport paints exactly the
  // tiles that meet it.
  for (const double pixelsPerSecond : {60.0, 10.0}) {
    view->setPixelsPerSecond(pixelsPerSecond);
    view->setScrollOffset(view->contentWidth() / 2);
    int meeting = 0;
    for (std::size_t l = 0; l < lanes.size(); ++l) {
      const double top = tg::laneTop(lanes, l);
      for (const auto& tile : lanes[l].tiles) {
        const auto box = tg::tileBox(tile, top, lanes[l].height, pixelsPerSecond);
        if (box.x < view->scrollOffset() + width && box.x + box.width > view->scrollOffset()) {
          ++meeting;
        }
      }
    }
    ASSERT_GT(meeting, pixelsPerSecond == 60 ? 3 : 10);
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, int(width), int(height));
    canvas.resetPaintedTiles();
    canvas.paint(Cairo::Context::create(surface), 0, 0, width, height);
    EXPECT_EQ(canvas.paintedTiles(), meeting) << pixelsPerSecond;
  }
  // Waits until the canvas was drawn on screen after a change.
  auto drawn = [&canvas](const std::function<void()>& change) {
    const int before = canvas.draws();
    change();
    ASSERT_TRUE(testing::waitUntil([&] { return canvas.draws() > before; }));
  };
  drawn([] {});

  // Playhead moves over the kept layers paint no tile; a new selection
  // repaints only the tiles whose selection changed (and what they touch).
  canvas.resetPaintedTiles();
  // In view: the offset is 18,215 px, 1,821,500 ms.
  for (int64_t ms : {1830000, 1831000, 1832500}) drawn([&] { view->setPlayhead(ms); });
  EXPECT_EQ(canvas.paintedTiles(), 0);
  const auto& main = lanes[3].tiles;
  const auto middle = std::find_if(main.begin(), main.end(), [&](const TimelineTile& t) {
    return tg::xAt(t.startMs, view->pixelsPerSecond()) > view->scrollOffset() + 100;
  });
  ASSERT_NE(middle, main.end());
  drawn([&] {
    controller->select(middle->selectedItem());
    configure();
  });
  EXPECT_GE(canvas.paintedTiles(), 1);
  EXPECT_LE(canvas.paintedTiles(), 6);

  // A commit that changes what one lane shows paints again only the tiles
  // of the changed stretch of that lane, none of the other lanes.
  const auto laneA = std::find_if(lanes.begin(), lanes.end(), [](const TimelineLane& lane) {
    return lane.track && lane.track->id == "a";
  });
  ASSERT_NE(laneA, lanes.end());
  const double ppsNow = view->pixelsPerSecond();
  const double from = view->scrollOffset();
  int meetingA = 0;
  std::optional<std::string> shownA;
  for (const auto& tile : laneA->tiles) {
    const auto box = tg::tileBox(tile, 0, laneA->height, ppsNow);
    if (box.x < from + width && box.x + box.width > from) {
      ++meetingA;
      shownA = tile.id;
    }
  }
  ASSERT_TRUE(shownA);
  canvas.resetPaintedTiles();
  drawn([&] {
    std::vector<TextOverlay> texts = controller->composition().texts.items();
    for (TextOverlay& t : texts) {
      if (t.id == *shownA) t.text = "Changed";
    }
    ReelComposition next = controller->composition();
    next.texts = SharedList<TextOverlay>(texts);
    controller->commit(next, std::nullopt);
    configure();
  });
  // The renamed title alone: lane a's titles lie 9 s and more apart.
  ASSERT_GT(meetingA, 1);
  EXPECT_EQ(canvas.paintedTiles(), 1);
}

// A table of edits, each then undone: the canvas shows what a paint of the
// whole viewport shows, and only the tiles of the changed stretch are
// painted again (none for a change out of view).
TEST_F(TimelineViewTest, AnEditRepaintsOnlyTheStretchItChanged) {
  ReelComposition c;
  c.tracks = SharedList<Track>({viewTrack("a", TrackKind::text)});
  std::vector<TextOverlay> texts;
  for (int i = 0; i < 40; ++i) {
    texts.push_back(text("x" + std::to_string(i), "a", int64_t{2000} * i, i * 2000 + 1500));
  }
  c.texts = SharedList<TextOverlay>(texts);
  c = testing::withSettings(c, "s21", [](SegmentSettings& s) {
    s.keyframes = KeyframeList({Keyframe{.time = 10}, Keyframe{.time = 2990}});
  });
  open(clips(60, 3000), c);
  auto& canvas = view->canvas();
  const int width = canvas.get_allocated_width();
  const int height = canvas.get_allocated_height();
  ASSERT_GT(width, 300);
  // 60 px/s from 60 s on: s20 to s23 (3 s each) and the titles x30 to x35.
  view->setPixelsPerSecond(60);
  view->setScrollOffset(3600);
  const auto picture = [&](bool fresh) {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, width, height);
    auto cr = Cairo::Context::create(surface);
    if (fresh) {
      canvas.paint(cr, 0, 0, width, height);
      canvas.paintPlayhead(cr, 0, height);
    } else {
      gtk_widget_draw(GTK_WIDGET(canvas.gobj()), cr->cobj());
    }
    surface->flush();
    const unsigned char* data = surface->get_data();
    return std::vector<unsigned char>(data, data + std::size_t(surface->get_stride()) * height);
  };
  testing::settle();

  const auto withSegments = [this](auto change) {
    Reel reel = controller->reel();
    std::vector<ReelSegment> segments = reel.segments.toVector();
    change(segments);
    reel.segments = SharedList<ReelSegment>(std::move(segments));
    controller->commitReel(std::move(reel));
  };
  const auto splitAt = [&](const std::string& id) {
    return [&, id] {
      withSegments([&](std::vector<ReelSegment>& segments) {
        for (std::size_t i = 0; i < segments.size(); ++i) {
          if (segments[i].id != id) continue;
          ReelSegment second = segments[i].withId(id + "b");
          segments[i].endMs = second.startMs = 1500;
          segments.insert(segments.begin() + std::ptrdiff_t(i) + 1, second);
          return;
        }
      });
    };
  };
  struct Case {
    const char* what;
    std::function<void()> edit;
    int mostTiles;  // painted again at most, by the edit and by its undo
  };
  const std::vector<Case> cases = {
      // s20 and s22 touch the split segment's stretch at its ends.
      {"a split in view", splitAt("s21"), 4},
      {"a split right of the view", splitAt("s40"), 0},
      {"a split left of the view", splitAt("s5"), 0},
      {"a segment removed left of the view: all later ones move",
       [&] {
         withSegments(
             [](std::vector<ReelSegment>& segments) { segments.erase(segments.begin() + 3); });
       },
       6},
      {"a title in view renamed",
       [&] {
         ReelComposition next = controller->composition();
         std::vector<TextOverlay> items = next.texts.toVector();
         items[32].text = "Renamed";
         next.texts = SharedList<TextOverlay>(std::move(items));
         controller->commit(std::move(next));
       },
       3},
  };
  picture(false);
  for (const Case& step : cases) {
    SCOPED_TRACE(step.what);
    for (const auto& change : {step.edit, std::function<void()>([this] { controller->undo(); })}) {
      canvas.resetPaintedTiles();
      change();
      configure();
      testing::settle();
      // The canvas's own picture: what its draws kept, brought up to date.
      const auto shown = picture(false);
      EXPECT_LE(canvas.paintedTiles(), step.mostTiles);
      EXPECT_EQ(shown, picture(true));
    }
  }
}

TEST_F(TimelineViewTest, CommitsUpdateInPlace) {
  open(clips(3, 2000), sixTextTracks());
  const auto rows = headerRows();
  ASSERT_EQ(rows.size(), 1 + 6 + 1U);  // the ruler's spacer, six tracks, the main lane
  const int rebuilds = view->headerRebuilds();
  Gtk::Widget* canvas = &view->canvas();

  // A one-field commit: the same canvas and rows, the label updated.
  ReelComposition renamed = controller->composition();
  auto tracks = renamed.tracks.toVector();
  const std::string renamedTo = "Lower third, the long one across the whole bottom";
  tracks[5].name = renamedTo;
  renamed.tracks = SharedList<Track>(tracks);
  controller->commit(renamed);
  configure();
  EXPECT_EQ(headerRows(), rows);
  EXPECT_EQ(&view->canvas(), canvas);
  EXPECT_EQ(view->headerRebuilds(), rebuilds);
  EXPECT_EQ(dynamic_cast<TrackHeader*>(rows[1])->label().get_text(), renamedTo);
  EXPECT_EQ(rows[1]->get_accessible()->get_name(), renamedTo);
  testing::settle();
  EXPECT_EQ(view->headerColumn().get_allocated_width(), TrackHeader::kWidth);

  // A new track rebuilds the header column once.
  ReelComposition added = controller->composition();
  tracks.push_back(viewTrack("t9", TrackKind::effect));
  added.tracks = SharedList<Track>(tracks);
  controller->commit(added);
  configure();
  EXPECT_EQ(view->headerRebuilds(), rebuilds + 1);
  EXPECT_EQ(headerRows().size(), rows.size() + 1);
  EXPECT_EQ(dynamic_cast<TrackHeader*>(headerRows()[1])->label().get_text(), "Effect");
  configure();
  EXPECT_EQ(view->headerRebuilds(), rebuilds + 1);
}

TEST_F(TimelineViewTest, HandleCallbacksAreClearedOnlyWhenTheirOwn) {
  open(clips(3, 2000), {});
  ASSERT_TRUE(first.zoomBy && first.zoomToFit);

  TimelineHandle second;
  handle = &second;
  configure();
  EXPECT_FALSE(first.zoomBy || first.zoomToFit);
  ASSERT_TRUE(second.zoomBy && second.zoomToFit);
  second.zoomBy(2, 0.0);
  EXPECT_DOUBLE_EQ(view->pixelsPerSecond(), 120);

  // Another view put its fit on the second handle meanwhile: it stays.
  bool foreignCalled = false;
  second.zoomToFit = [&] { foreignCalled = true; };
  handle = &first;
  configure();
  EXPECT_TRUE(second.zoomBy == nullptr);
  ASSERT_TRUE(second.zoomToFit);
  second.zoomToFit();
  EXPECT_TRUE(foreignCalled);
  ASSERT_TRUE(first.zoomBy && first.zoomToFit);

  // Disposal clears the view's own callbacks.
  gtk_widget_destroy(GTK_WIDGET(view->gobj()));
  view = nullptr;
  EXPECT_FALSE(first.zoomBy || first.zoomToFit);
  EXPECT_TRUE(second.zoomToFit);
}

TEST_F(TimelineViewTest, BackgroundClicksSeekAndSkimmingFollowsThePointer) {
  open(clips(3, 2000), sixTextTracks());
  controller->select(SelectedItem{SelectionKind::text, "x2"});
  configure();
  ASSERT_TRUE(isSelected(*controller, {SelectionKind::text, "x2"}));
  testing::PointerEvents pointer(view->canvas());

  // The ruler row is background: the selection goes, the playhead follows.
  pointer.press(90, 10, 1000);
  pointer.drag(120, 10, 1010);
  pointer.drag(99999, 10, 1020);
  pointer.release(99999, 10, 1030);
  EXPECT_FALSE(controller->primarySelection());
  // The click gave the canvas the focus, so the editor's keys reach it.
  EXPECT_TRUE(view->canvas().is_focus());
  EXPECT_EQ(view->canvas().get_accessible()->get_name(), currentTexts().timelineLanesName());
  // The titles end at 9 s, after the clips.
  EXPECT_EQ(seeks, (std::vector<int64_t>{1500, 2000, 9000}));

  // Skimming off: moving and leaving send nothing.
  pointer.drag(60, 10, 2000);
  pointer.cross(60, 10, false, 0, -30);
  EXPECT_TRUE(skims.empty());
  skimming = true;
  configure();
  pointer.drag(60, 10, 3000);
  pointer.cross(60, 10, false, 0, -30);
  EXPECT_EQ(skims, (std::vector<std::optional<int64_t>>{1000, std::nullopt}));
}

TEST_F(TimelineViewTest, LockedTilesAreDrawnAt60Percent) {
  open(clips(3, 2000), sixTextTracks());
  auto& canvas = view->canvas();
  const int width = canvas.get_allocated_width();
  const int height = canvas.get_allocated_height();
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
  canvas.paint(Cairo::Context::create(surface), 0, 0, width, height);
  surface->flush();
  // The tile's fill over the canvas ground, as an opacity: per channel
  // (pixel - ground) / (colour - ground).
  auto opacityAt = [&](double x, double y) {
    const auto* row = surface->get_data() + std::ptrdiff_t(y) * surface->get_stride();
    const auto pixel = reinterpret_cast<const uint32_t*>(row)[int(x)];
    const double red = ((pixel >> 16) & 0xFF) / 255.0;
    const double ground = 0x0E / 255.0;
    const double tile = 0x9C / 255.0;  // the red of #9C27B0
    return (red - ground) / (tile - ground);
  };
  // Text x5 on the top lane (track t5, unlocked), x0 on the bottom text lane
  // (t0, locked); probe right of the labels, above the lane's bottom edge.
  const auto& lanes = view->lanes();
  ASSERT_TRUE(lanes[5].locked);
  ASSERT_FALSE(lanes[0].locked);
  const double x = tg::xAt(3500, 60);
  EXPECT_NEAR(opacityAt(x, tg::laneTop(lanes, 5) + 30), 0.55 * 0.6, 0.02);
  EXPECT_NEAR(opacityAt(tg::xAt(8500, 60), tg::laneTop(lanes, 0) + 30), 0.55, 0.02);
}

TEST_F(TimelineViewTest, DrawsTheFilmstripAndWaveformOfRealMedia) {
  testing::TempDir dir;
  const auto clip = dir / "clip.mp4";
  testing::makeMedia({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=10:duration=2", "-f", "lavfi",
                      "-i", "sine=frequency=440:duration=2", "-c:v", "libx264", "-preset",
                      "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"},
                     clip);
  const FfmpegService ffmpeg(testing::locatorWith());
  const auto strip = (dir / "clip.strip.jpg").string();
  writeFilmstrip(ffmpeg, clip.string(), 2000, strip, {});
  const WaveformsByPath loaded{
      {clip.string(), std::make_shared<const WaveformData>(
                          extractWaveform(ffmpeg, clip.string(), (dir / "clip.wave").string()))}};

  MediaAsset asset;
  asset.id = "asset";
  asset.localPath = clip.string();
  asset.durationMs = 2000;
  assets = std::make_shared<const std::map<std::string, MediaAsset>>(
      std::map<std::string, MediaAsset>{{"asset", asset}});
  open({seg("s", 0, 2000)}, {});
  auto& canvas = view->canvas();
  const int width = canvas.get_allocated_width();
  const int height = canvas.get_allocated_height();
  auto paint = [&] {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, width, height);
    canvas.paint(Cairo::Context::create(surface), 0, 0, width, height);
    surface->flush();
    return surface;
  };
  // Brightness summed over a band of rows of the main tile (0..120 px).
  auto brightness = [](const Cairo::RefPtr<Cairo::ImageSurface>& s, double top, double bottom) {
    long sum = 0;
    for (int y = int(top); y < int(bottom); ++y) {
      const auto* row =
          reinterpret_cast<const uint32_t*>(s->get_data() + std::ptrdiff_t(y) * s->get_stride());
      for (int x = 10; x < 110; ++x) {
        sum += long((row[x] >> 16) & 0xFF) + long((row[x] >> 8) & 0xFF) + long(row[x] & 0xFF);
      }
    }
    return sum;
  };
  const auto box = tg::tileBox(view->lanes()[0].tiles[0], tg::laneTop(view->lanes(), 0),
                               view->lanes()[0].height, 60);
  const auto plain = paint();
  const double bottom = box.y + box.height;

  // The loaded waveform: white bars brighten the bottom 40 % of the tile.
  waveforms = &loaded;
  configure();
  const auto waved = paint();
  EXPECT_GT(brightness(waved, bottom - 3, bottom - 1),
            brightness(plain, bottom - 3, bottom - 1) + 100L * 2 * 60);
  EXPECT_EQ(brightness(waved, box.y + 16, box.y + 24), brightness(plain, box.y + 16, box.y + 24));

  // The asset's strip, decoded off the main loop: its frames show.
  asset.stripPath = strip;
  assets = std::make_shared<const std::map<std::string, MediaAsset>>(
      std::map<std::string, MediaAsset>{{"asset", asset}});
  configure();
  ASSERT_TRUE(testing::waitUntil([&] { return view->scene().filmstripsByAsset.size() == 1; }));
  const auto drawn = paint();
  EXPECT_NE(brightness(drawn, box.y + 16, box.y + 24), brightness(plain, box.y + 16, box.y + 24));

  // A strip file that is gone draws nothing and fails nothing.
  asset.stripPath = (dir / "missing.jpg").string();
  assets = std::make_shared<const std::map<std::string, MediaAsset>>(
      std::map<std::string, MediaAsset>{{"asset", asset}});
  configure();
  testing::settle();
  EXPECT_TRUE(view->scene().filmstripsByAsset.empty());
}

TEST(TimelineViewRtl, StaysLeftToRightInArabic) {
  testing::ensureThemedGtk();
  const AppLocalizations before = currentTexts();
  setCurrentTexts(AppLocalizations::forLocale("ar"));
  Gtk::Widget::set_default_direction(Gtk::TEXT_DIR_RTL);
  {
    testing::TestWindow window(900, 260);
    auto controller = makeController(clips(3, 2000), {});
    auto* view = Gtk::manage(new TimelineView);
    TimelineViewConfig config;
    config.controller = controller.get();
    view->setConfig(std::move(config));
    window.show(*view);
    testing::settle();
    EXPECT_EQ(view->get_direction(), Gtk::TEXT_DIR_LTR);
    const auto pixels = testing::drawnPixels(window.window());
    // A point just right of the header column, in the main lane: the first
    // clip's tile, which starts at time 0 on the left.
    int x = 0;
    int y = 0;
    const double laneMiddle = tg::laneTop(view->lanes(), 0) + 40;
    ASSERT_TRUE(view->canvas().translate_coordinates(window.window(), 20, int(laneMiddle), x, y));
    EXPECT_GE(x, TrackHeader::kWidth);
    const auto* p = pixels->get_pixels() + std::ptrdiff_t(y) * pixels->get_rowstride() +
                    std::ptrdiff_t(x) * pixels->get_n_channels();
    // The clip colour #3DA5F4 over the dark ground: blue well above red.
    EXPECT_GT(int(p[2]) - int(p[0]), 60) << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
    int hx = 0;
    int hy = 0;
    ASSERT_TRUE(view->headerColumn().translate_coordinates(window.window(), 0, 0, hx, hy));
    EXPECT_LT(hx, x);
  }
  Gtk::Widget::set_default_direction(Gtk::TEXT_DIR_LTR);
  setCurrentTexts(before);
}

}  // namespace
}  // namespace tandrel
