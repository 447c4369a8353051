/*
 * Drives the caption lane of a TimelineView with pointer and key events: typing in place, dragging
 * a line to a new lane or onto a track, and trimming. open() turns spoken words into caption
 * lines, puts them in a composition and gives that to a controller and a view. A change in the
 * controller calls configure(), which hands the view freshly built cues, so the lanes follow the
 * composition. The event helpers share time_, which must keep rising, because the gap between two
 * clicks decides whether they open the text field.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "captions/caption_cue.h"
#include "core/db/row_records.h"
#include "editor/timeline/timeline_geometry.h"
#include "editor/ui/timeline/timeline_view.h"
#include "l10n/current_texts.h"
#include "support/test_support.h"
#include "support/ui/pointer_events.h"
#include "timeline/caption_cues.h"
#include "timeline/caption_line_layout.h"
#include "timeline/caption_words.h"
#include "timeline/ops/caption_lines.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"
#include "timeline_fixtures.h"
#include "timeline_item_fixtures.h"
#include "transcribe/transcript.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

namespace tg = timeline_geometry;
using testing::laneTrack;
using testing::seg;

using SpokenWords = std::vector<std::tuple<int64_t, int64_t, std::string>>;

// The speech of the clip's asset: one transcript segment of the words.
TranscriptsByAsset spokenTranscript(const SpokenWords& words) {
  std::vector<TranscriptWord> list;
  for (const auto& [start, end, text] : words) list.push_back({start, end, text, 0.9});
  // The words must not be empty, as front() and back() are read. Braced initialisers run left to
  // right, so both times are taken before the list is moved out.
  TranscriptSegment segment{list.front().start, list.back().end, std::move(list)};
  return {{"asset", std::make_shared<const Transcript>(Transcript{
                        TranscriptSource::whisper, "en", SharedList<TranscriptSegment>{segment}})}};
}

// Two lines: "one two three four" over 0..1900 and "five six" from 3000.
const SpokenWords kTwoLines{{0, 400, "one"},      {500, 900, "two"},    {1000, 1400, "three"},
                            {1500, 1900, "four"}, {3000, 3400, "five"}, {3500, 3900, "six"}};

// A sticker track above the captions and an audio track below the main
// lane; caption lines built from the clip's transcript, as the captions
// panel makes them, on a real controller over the fake store.
class TimelineCaptionViewTest : public ::testing::Test {
 protected:
  TimelineCaptionViewTest() {
    testing::ensureThemedGtk();
    setCurrentTexts(AppLocalizations::forLocale("en"));
  }
  // The texts are global, so the destructor puts back those that before_ saved ahead of the
  // constructor's body.
  ~TimelineCaptionViewTest() override { setCurrentTexts(before_); }

  void open(const SpokenWords& words = kTwoLines) {
    ReelComposition composition;
    composition.tracks =
        SharedList<Track>({laneTrack("S", TrackKind::sticker), laneTrack("A", TrackKind::audio)});
    composition.captions.enabled = true;
    const std::vector<ReelSegment> segments{seg("s0", 0, 10000)};
    // The layout is computed while the composition has no lines yet. The lines built from it go in
    // before the controller exists, so they are not an undo step.
    const TimelineLayout layout = TimelineLayout::compute(testing::reelOf(segments), composition);
    composition.captions.lines = SharedList<CaptionLine>(
        buildCaptionLines(layout, composition.captions, spokenTranscript(words)));
    controller = testing::makeController(segments, std::move(composition));
    controller->addListener([this] { configure(); });
    view = Gtk::manage(new TimelineView);
    configure();
    window.show(*view);
    testing::activateWindow(window.window());
    testing::settle();
    pointer = std::make_unique<testing::PointerEvents>(view->canvas());
  }

  void configure() {
    TimelineViewConfig config;
    config.controller = controller.get();
    config.assetsById = assets;
    // Snapping is off so that a drag ends where the pointer does and not at a nearby edge.
    config.snapping = false;
    config.captionCues = std::make_shared<const CaptionCueList>(
        buildCaptionCues(controller->layout(), controller->composition().captions, {}).first);
    view->setConfig(std::move(config));
  }

  const std::vector<TimelineLane>& lanes() const { return view->lanes(); }
  std::size_t captionLane() const {
    for (std::size_t i = 0; i < lanes().size(); ++i) {
      if (lanes()[i].isCaption()) return i;
    }
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded and lane 0 returned.
    ADD_FAILURE() << "no caption lane";
    return 0;
  }
  // Canvas x of a reel time: at 120 px per second and a scroll of 60 px, 1900 ms is 1.9 * 120 - 60
  // = 168.
  double xOf(int64_t ms) const {
    return double(ms) / 1000.0 * view->pixelsPerSecond() - view->scrollOffset();
  }
  // f is the share of the lane's height from its top: 0 is the top edge, 0.5 the middle, 1 the
  // bottom.
  double yOf(std::size_t lane, double f = 0.5) const {
    return tg::laneTop(lanes(), lane) + lanes()[lane].height * f;
  }
  std::string lineText(const std::string& id) const {
    const auto line = captionLine(*controller, id);
    return line ? captionLineText(*line) : "(gone)";
  }

  void clickAt(double x, double y, guint32 at) {
    pointer->click(x, y, at);
    testing::settle();
  }
  // Two clicks on the first line, gap ms apart by the events' times.
  void clickTwice(guint32 gapMs) {
    clickAt(xOf(950), yOf(captionLane()), time_);
    clickAt(xOf(950), yOf(captionLane()), time_ + gapMs);
    // The next click comes 1000 ms after the last one, too late to pair with it.
    time_ += gapMs + 1000;
  }
  // Opens the field on the first line and waits for its focus.
  Gtk::Entry& editFirstLine() {
    clickTwice(250);
    Gtk::Entry& entry = view->inlineCaptionEntry();
    EXPECT_TRUE(testing::waitUntil([&] { return entry.is_focus(); })) << "the field's focus";
    return entry;
  }
  // Presses on a tile and moves it by (dx, dy) in 4-px steps, releasing
  // only when asked.
  void drag(double x, double y, double dx, double dy, bool release = true) {
    pointer->press(x, y, time_);
    // A move of 10 px gives ceil(10 / 4) = 3 steps. The minimum of one makes even a zero-length
    // drag send a move.
    const int steps = std::max(1, int(std::ceil(std::max(std::abs(dx), std::abs(dy)) / 4)));
    for (int i = 1; i <= steps; ++i)
      pointer->drag(x + dx * i / steps, y + dy * i / steps, time_ += 16);
    // With release false the button stays down, and the caller must send the release itself.
    if (release) pointer->release(x + dx, y + dy, time_ += 16);
    time_ += 1000;
    testing::settle();
  }

  AppLocalizations before_ = currentTexts();
  testing::GtkReady gtk;
  std::unique_ptr<TimelineController> controller;
  std::shared_ptr<const std::map<std::string, MediaAsset>> assets =
      std::make_shared<const std::map<std::string, MediaAsset>>(
          std::map<std::string, MediaAsset>{{"asset", MediaAsset{.id = "asset"}}});
  // Owned by its container through Gtk::manage, so this pointer is dead once the window removes
  // the view.
  TimelineView* view = nullptr;
  guint32 time_ = 10000;
  std::unique_ptr<testing::PointerEvents> pointer;
  // Last: the view goes before what its configuration points at.
  testing::TestWindow window{1000, 420};
};

TEST_F(TimelineCaptionViewTest, TheSecondClickWithin300MsTypesInPlace) {
  open();
  ASSERT_EQ(lanes()[captionLane()].tiles.size(), 2u);
  ASSERT_EQ(lineText("cap1"), "one two three four");
  struct Case {
    guint32 gapMs;
    bool opens;
  };
  // The slow pair comes first: it selects the line but must leave the field closed, so the second
  // case starts without an open edit.
  for (const Case& c : {Case{350, false}, Case{250, true}}) {
    SCOPED_TRACE(c.gapMs);
    clickTwice(c.gapMs);
    EXPECT_EQ(controller->primarySelection(), (SelectedItem{SelectionKind::captions, "cap1"}));
    EXPECT_EQ(view->editingCaptionId().has_value(), c.opens);
  }
  // The field lies over the tile, holds its label selected whole, and has
  // the focus after the next frame.
  Gtk::Entry& entry = view->inlineCaptionEntry();
  EXPECT_EQ(entry.get_name(), "caption-inline-edit");
  ASSERT_TRUE(testing::waitUntil([&] { return entry.is_focus(); }));
  EXPECT_EQ(std::string(entry.get_text()), "one two three four");
  int from = 0;
  int to = 0;
  ASSERT_TRUE(entry.get_selection_bounds(from, to));
  EXPECT_EQ(std::pair(from, to), std::pair(0, int(entry.get_text_length())));
  int x = 0;
  int y = 0;
  entry.translate_coordinates(view->canvas(), 0, 0, x, y);
  EXPECT_NEAR(x, xOf(0), 1);
  EXPECT_GE(y, yOf(captionLane(), 0));
  EXPECT_LE(y + entry.get_allocated_height(), yOf(captionLane(), 1));
  // It follows its tile when the lanes scroll.
  view->setPixelsPerSecond(120);
  // The tile spans 0 to 1900 ms, which is x -60 to 168 at this zoom and scroll. The part left of
  // the canvas is cut off, so the field should start at x 0 and be about 168 px wide.
  view->setScrollOffset(60);
  // Placed at the next layout.
  EXPECT_TRUE(testing::waitUntil([&] {
    return std::abs(entry.get_allocated_width() - xOf(1900)) <= 2;
  })) << entry.get_allocated_width()
      << " for " << xOf(1900);
  entry.translate_coordinates(view->canvas(), 0, 0, x, y);
  EXPECT_NEAR(x, 0, 1) << "the tile's visible part starts at the canvas's edge";
}

TEST_F(TimelineCaptionViewTest, TypedTextIsSavedOnlyWhenItChanges) {
  open();
  const std::size_t undo = controller->undoCount();
  // Escape keeps the old text.
  Gtk::Entry& entry = editFirstLine();
  entry.set_text("gone away");
  testing::tapKey(window.window(), GDK_KEY_Escape);
  testing::settle();
  EXPECT_FALSE(view->editingCaptionId());
  EXPECT_EQ(lineText("cap1"), "one two three four");
  EXPECT_EQ(controller->undoCount(), undo);

  // The same text after trimming, with Enter: nothing recorded.
  editFirstLine().set_text("  one two three four ");
  testing::tapKey(window.window(), GDK_KEY_Return);
  testing::settle();
  EXPECT_FALSE(view->editingCaptionId());
  EXPECT_EQ(controller->undoCount(), undo);

  // A click elsewhere takes the focus away and saves the new text.
  editFirstLine().set_text("  one two more ");
  // At 8000 ms the caption lane is empty, since the last line ends at 3900, so the click hits no
  // tile.
  clickAt(xOf(8000), yOf(captionLane()), time_);
  EXPECT_FALSE(view->editingCaptionId());
  // entry still refers to the field of the first edit: the view hides the field after an edit and
  // uses it again for the next one.
  EXPECT_FALSE(entry.get_visible());
  EXPECT_EQ(lineText("cap1"), "one two more");
  EXPECT_EQ(controller->undoCount(), undo + 1);
}

TEST_F(TimelineCaptionViewTest, HidingTheViewSavesTheOpenEditOnce) {
  open();
  const std::size_t undo = controller->undoCount();
  editFirstLine().set_text("kept on hiding");
  // Hiding ends the edit and saves it; showing the view again must not save a second time.
  view->hide();
  testing::settle();
  EXPECT_EQ(lineText("cap1"), "kept on hiding");
  EXPECT_EQ(controller->undoCount(), undo + 1);
  view->show();
  testing::settle();
  EXPECT_EQ(controller->undoCount(), undo + 1);

  // A controller already disposed is never written to.
  editFirstLine().set_text("never written");
  // The typed text differs from the stored line, so with a live controller the hide would save it.
  // Here it just closes the field.
  controller->dispose();
  view->hide();
  testing::settle();
  EXPECT_FALSE(view->editingCaptionId());
  EXPECT_EQ(lineText("cap1"), "kept on hiding");
  EXPECT_EQ(controller->undoCount(), undo + 1);
}

TEST_F(TimelineCaptionViewTest, ClosingTheViewSavesTheOpenEdit) {
  open();
  editFirstLine().set_text("kept on closing");
  window.window().remove();  // the managed view is destroyed
  testing::settle();
  view = nullptr;
  EXPECT_EQ(lineText("cap1"), "kept on closing");
}

TEST_F(TimelineCaptionViewTest, DraggingAboveTheFirstCaptionLaneOffersANewLane) {
  struct Case {
    SpokenWords words;
    bool offers;
  };
  const SpokenWords alone{{0, 400, "one"}, {500, 900, "two"}};
  // A line alone on its lane is offered no new lane. With a second line present, the boundary at
  // the caption lane's own index is offered.
  for (const Case& c : {Case{alone, false}, Case{kTwoLines, true}}) {
    SCOPED_TRACE(c.offers);
    open(c.words);
    const std::size_t lane = captionLane();
    // From the middle of the lane into its top 30 %.
    const double dy = -lanes()[lane].height * 0.4;
    // The drag starts at 0.5 of the lane's height and goes up by 0.4, so it ends at 0.1, inside
    // the top 0.3. The button stays down so that the offer can be read from the scene.
    drag(xOf(300), yOf(lane), 0, dy, false);
    EXPECT_EQ(view->scene().newLaneBoundary,
              c.offers ? std::optional<std::size_t>(lane) : std::nullopt);
    pointer->release(xOf(300), yOf(lane) + dy, time_ += 16);
    testing::settle();
    std::vector<std::string> keys;
    for (const TimelineLane& l : lanes()) {
      if (l.captionKey) keys.push_back(*l.captionKey);
    }
    const std::vector<std::string> expected =
        c.offers ? std::vector<std::string>{"", "cap-2"} : std::vector<std::string>{""};
    EXPECT_EQ(keys, expected);
    // The window must be empty before the next open(), and the old view must go before open()
    // replaces the controller it points at.
    window.window().remove();
    testing::settle();
  }
}

TEST_F(TimelineCaptionViewTest, ALineDroppedOnAStickerTrackBecomesText) {
  open();
  const std::size_t lane = captionLane();
  ASSERT_TRUE(lanes()[lane - 1].track);
  ASSERT_EQ(lanes()[lane - 1].track->id, "S");
  const std::size_t undo = controller->undoCount();
  // Over the audio track and the main lane nothing is offered.
  drag(xOf(950), yOf(lane), 0, yOf(lane + 2) - yOf(lane), false);
  EXPECT_EQ(view->scene().dropLane, std::nullopt);
  pointer->drag(xOf(950), yOf(lane - 1), time_ += 16);
  testing::settle();
  EXPECT_EQ(view->scene().dropLane, std::optional<std::size_t>(lane - 1));
  pointer->release(xOf(950), yOf(lane - 1), time_ += 16);
  testing::settle();

  const ReelComposition& c = controller->composition();
  ASSERT_EQ(c.texts.size(), 1u);
  const TextOverlay& text = c.texts.items()[0];
  EXPECT_EQ(text.text, "one two three four");
  EXPECT_EQ(std::pair(text.start, text.end), std::pair(int64_t{0}, int64_t{1900}));
  EXPECT_FALSE(captionLine(*controller, "cap1"));
  // A new text track just above the sticker track, holding the text.
  const auto& tracks = c.tracks.items();
  ASSERT_EQ(tracks.size(), 3u);
  EXPECT_EQ(tracks[0].id, "S");
  EXPECT_EQ(tracks[1].kind, TrackKind::text);
  EXPECT_EQ(text.trackId, tracks[1].id);
  EXPECT_EQ(controller->primarySelection(), (SelectedItem{SelectionKind::text, text.id}));
  // The new track, the new text and the removed line are one step, so a single undo brings the
  // caption back.
  EXPECT_EQ(controller->undoCount(), undo + 1);
  controller->undo();
  EXPECT_TRUE(controller->composition().texts.empty());
  EXPECT_EQ(lineText("cap1"), "one two three four");
}

TEST_F(TimelineCaptionViewTest, TrimmingALineKeeps100MsAndSqueezesItsWords) {
  open({{0, 500, "a"}, {500, 1000, "b"}, {1000, 1500, "c"}, {1500, 2000, "d"}});
  const std::size_t lane = captionLane();
  ASSERT_EQ(lanes()[lane].tiles.size(), 1u);
  clickAt(xOf(1000), yOf(lane), time_);
  // Without this gap the press on the handle could count as the second click of a pair and open
  // the field.
  time_ += 1000;
  ASSERT_EQ(controller->primarySelection(), (SelectedItem{SelectionKind::captions, "cap1"}));
  // The left handle, 1950 ms to the right.
  drag(xOf(0) + 2, yOf(lane), xOf(1950) - xOf(0), 0);
  const auto layout = captionLayoutFor(*controller, "cap1");
  ASSERT_TRUE(layout);
  // Moving the start by 1950 ms would leave a line of 50 ms, so it stops at 2000 - 100 = 1900.
  EXPECT_EQ(std::pair(layout->start, layout->end), std::pair(int64_t{1900}, int64_t{2000}));
  const CaptionLine line = layout->toLine();
  ASSERT_EQ(line.words.size(), 4u);
  for (const CaptionWord& word : line.words) {
    // Word times count from the line's start, so in a 100 ms line they lie between 0 and 100.
    EXPECT_GE(word.start, 0);
    EXPECT_LE(word.end, 100);
    EXPECT_LE(word.start, word.end);
  }
  // The many moves of the drag make one undo step, and the selecting click adds none.
  EXPECT_EQ(controller->undoCount(), 1u);
}

}  // namespace
}  // namespace tandrel
