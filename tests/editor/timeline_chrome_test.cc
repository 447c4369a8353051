/*
 * Checks the track headers, their menus and the toolbar of a TimelineView on a controller with
 * four tracks. open() shows the composition, and a listener calls configure() when the controller
 * changes, so that headers and buttons follow it. The tests click buttons or menu items and then
 * read the composition, the undo count and the row. Requests for a split or the main magnet go no
 * further than the splits and magnets lists, so a test that wants the magnet changed sets the
 * field and calls configure() itself.
 */
#include "editor/ui/timeline/track_header.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "captions/caption_cue.h"
#include "controls/ui/text_input_dialog.h"
#include "core/db/row_records.h"
#include "editor/ui/timeline/timeline_toolbar.h"
#include "editor/ui/timeline/timeline_view.h"
#include "l10n/current_texts.h"
#include "support/test_support.h"
#include "timeline/ops/tracks.h"
#include "timeline/timeline_controller.h"
#include "timeline/track_helpers.h"
#include "timeline_fixtures.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

using testing::makeController;
using testing::seg;

Track chromeTrack(std::string id, TrackKind kind, std::string name = {}) {
  Track t;
  t.id = std::move(id);
  t.kind = kind;
  t.name = std::move(name);
  return t;
}

// Four tracks of four kinds, a text overlay and an audio clip, under a
// two-clip main lane, with one caption line on the main caption lane.
ReelComposition fourTracks() {
  ReelComposition c;
  c.tracks = SharedList<Track>({chromeTrack("vi", TrackKind::video, "Video 1"),
                                chromeTrack("tx", TrackKind::text, "Titles"),
                                chromeTrack("st", TrackKind::sticker, "Stickers"),
                                chromeTrack("au", TrackKind::audio, "Music")});
  TextOverlay text;
  text.id = "x1";
  // Ties the text to the "tx" track, which is why deleting that track removes the text too.
  text.trackId = "tx";
  text.text = "Hello";
  text.start = 0;
  text.end = 1000;
  c.texts = SharedList<TextOverlay>({text});
  AudioClip audio;
  audio.id = "a1";
  audio.trackId = "au";
  audio.path = "/tmp/none.wav";
  audio.start = 0;
  audio.duration = 1500;
  c.audioClips = SharedList<AudioClip>({audio});
  // Captions are enabled but no lines are stored here; the cue for the caption lane comes from the
  // fixture's cues.
  c.captions.enabled = true;
  return c;
}

class TimelineChromeTest : public ::testing::Test {
 protected:
  TimelineChromeTest() {
    testing::ensureThemedGtk();
    setCurrentTexts(AppLocalizations::forLocale("en"));
  }
  ~TimelineChromeTest() override { setCurrentTexts(before_); }

  void open(ReelComposition composition) {
    controller = makeController({seg("s0", 0, 2000), seg("s1", 0, 2000)}, std::move(composition));
    controller->addListener([this] { configure(); });
    view = Gtk::manage(new TimelineView);
    // The first configuration is set by hand, because the listener runs on a change and none has
    // happened yet.
    configure();
    window.show(*view);
    testing::settle();
  }

  void configure() {
    TimelineViewConfig config;
    config.controller = controller.get();
    config.assetsById = assets;
    config.captionCues = cues;
    config.mainMagnet = magnet;
    config.setMainMagnet = [this](bool on) { magnets.push_back(on); };
    config.setSnapping = [](bool) {};
    config.setLoop = [](bool) {};
    config.setTool = [](TrimTool) {};
    // An empty mode is a plain split; the button that deletes to the right passes true.
    config.splitAtPlayhead = [this](std::optional<bool> mode) { splits.push_back(mode); };
    view->setConfig(std::move(config));
  }

  // The row of a track ("__main__": the main lane; "": the caption lane).
  TrackHeader* row(const std::string& id) {
    for (Gtk::Widget* w : view->headerColumn().get_children()) {
      auto* header = dynamic_cast<TrackHeader*>(w);
      if (!header) continue;
      // The n-th header stands for the n-th lane, so the lane is found by counting headers. An id
      // without a row ends in null, which the delete tests rely on.
      const std::size_t i = rowIndex(header);
      const TimelineLane& lane = view->lanes()[i];
      if (id == "__main__" && lane.isMain) return header;
      if (id.empty() && lane.isCaption()) return header;
      if (lane.track && lane.track->id == id) return header;
    }
    return nullptr;
  }

  std::size_t rowIndex(TrackHeader* header) {
    std::size_t i = 0;
    for (Gtk::Widget* w : view->headerColumn().get_children()) {
      // Other children of the column are skipped, or the index would run ahead of the lanes.
      if (!dynamic_cast<TrackHeader*>(w)) continue;
      if (w == header) return i;
      ++i;
    }
    return i;
  }

  const Track* find(const std::string& id) {
    for (const Track& t : controller->composition().tracks) {
      // Points into the composition as it is now, so call find() again after a change instead of
      // keeping the pointer.
      if (t.id == id) return &t;
    }
    return nullptr;
  }

  std::vector<std::string> trackOrder() {
    std::vector<std::string> ids;
    for (const Track& t : controller->composition().tracks) ids.push_back(t.id);
    return ids;
  }

  AppLocalizations before_ = currentTexts();
  testing::GtkReady gtk;
  std::unique_ptr<TimelineController> controller;
  std::shared_ptr<const std::map<std::string, MediaAsset>> assets =
      std::make_shared<const std::map<std::string, MediaAsset>>();
  std::shared_ptr<const CaptionCueList> cues = std::make_shared<const CaptionCueList>(
      CaptionCueList{CaptionCue{.words = {TimedWord{.start = 100, .end = 600, .text = "hi"}}}});
  bool magnet = true;
  std::vector<bool> magnets;
  std::vector<std::optional<bool>> splits;
  TimelineView* view = nullptr;
  // Last, so the window and its view are destroyed before the controller that the view's
  // configuration points at.
  testing::TestWindow window{900, 360};
};

TEST_F(TimelineChromeTest, ControlsFollowTheLaneKind) {
  open(fourTracks());
  struct Case {
    std::string id;
    bool hide, mute, solo, lock, options;
  };
  // The flags are hide, mute, solo, lock and options. Text and sticker tracks have no mute or
  // solo, the audio track has no hide, the main lane has the switches but no options, and the
  // caption lane has no controls.
  for (const Case& c :
       {Case{"__main__", true, true, true, true, false}, Case{"vi", true, true, true, true, true},
        Case{"tx", true, false, false, true, true}, Case{"st", true, false, false, true, true},
        Case{"au", false, true, true, true, true}, Case{"", false, false, false, false, false}}) {
    SCOPED_TRACE(c.id);
    TrackHeader* header = row(c.id);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->hideButton() != nullptr, c.hide);
    EXPECT_EQ(header->muteButton() != nullptr, c.mute);
    EXPECT_EQ(header->soloButton() != nullptr, c.solo);
    EXPECT_EQ(header->lockButton() != nullptr, c.lock);
    EXPECT_EQ(header->optionsButton() != nullptr, c.options);
    for (Gtk::Button* b : {header->hideButton(), header->muteButton(), header->soloButton(),
                           header->lockButton(), header->optionsButton()}) {
      if (!b) continue;
      EXPECT_TRUE(b->get_can_focus());
      EXPECT_FALSE(b->get_accessible()->get_name().empty());
      // Tooltip and accessible name must match, so that a button says the same on screen and to a
      // screen reader.
      EXPECT_EQ(b->get_tooltip_text(), b->get_accessible()->get_name());
      EXPECT_GE(b->get_allocated_width(), 22);
      EXPECT_GE(b->get_allocated_height(), 22);
    }
  }
  // The main lane and the caption lane have no menu: a right-click does
  // nothing.
  const std::size_t undo = controller->undoCount();
  // contextMenu() answers false when there is no menu to open, and openMenu() then gives null.
  EXPECT_FALSE(row("__main__")->contextMenu(nullptr));
  EXPECT_EQ(row("__main__")->openMenu(), nullptr);
  EXPECT_FALSE(row("")->contextMenu(nullptr));
  EXPECT_EQ(controller->undoCount(), undo);
}

TEST_F(TimelineChromeTest, SwitchesUpdateTheRowInPlace) {
  open(fourTracks());
  // The counter tells whether the rows were built anew. The pointers taken below are used again
  // after the clicks, which works only while the row is updated in place.
  const int rebuilds = view->headerRebuilds();
  TrackHeader* header = row("au");
  Gtk::Button* mute = header->muteButton();
  Gtk::Button* lock = header->lockButton();
  EXPECT_EQ(mute->get_tooltip_text(), "Mute track");
  const std::size_t undo = controller->undoCount();

  mute->clicked();
  EXPECT_TRUE(find("au")->muted);
  EXPECT_EQ(controller->undoCount(), undo + 1);
  lock->clicked();
  EXPECT_TRUE(find("au")->locked);
  EXPECT_EQ(controller->undoCount(), undo + 2);  // each its own step
  EXPECT_EQ(row("au"), header);
  EXPECT_EQ(header->muteButton(), mute);
  EXPECT_EQ(view->headerRebuilds(), rebuilds);
  EXPECT_EQ(mute->get_tooltip_text(), "Unmute track");
  EXPECT_EQ(mute->get_accessible()->get_name(), "Unmute track");
  EXPECT_EQ(lock->get_tooltip_text(), "Unlock track");

  // The main track's switches change the main track.
  row("__main__")->hideButton()->clicked();
  // The main track's flags live in mainTrack and not in the tracks list, so find() is no use for
  // it.
  EXPECT_TRUE(controller->composition().mainTrack.hidden);
  EXPECT_EQ(row("__main__")->hideButton()->get_tooltip_text(), "Show track");
}

TEST_F(TimelineChromeTest, SoloShowsTheAmberBox) {
  open(fourTracks());
  TrackHeader* header = row("au");
  auto pixel = [&] {
    testing::settle();
    // The box inside the button is drawn alone on its own surface, so the button's frame is not in
    // the picture.
    auto* box = header->soloButton()->get_child();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 18, 18);
    auto cr = Cairo::Context::create(surface);
    gtk_widget_draw(box->gobj(), cr->cobj());
    // Cairo may hold drawing back, so flush() must come before the bytes are read directly.
    surface->flush();
    // Row 2, byte 8: at four bytes a pixel that is the pixel at x 2, y 2. The bytes lie blue,
    // green, red on a little-endian machine and are picked in reverse to give red, green, blue.
    const unsigned char* p = surface->get_data() + std::ptrdiff_t{2} * surface->get_stride() + 8;
    return std::array<int, 3>{p[2], p[1], p[0]};  // premultiplied BGRA
  };
  EXPECT_EQ(header->soloButton()->get_name(), "solo-au");
  EXPECT_EQ(header->soloButton()->get_tooltip_text(), currentTexts().soloTrackHint());
  // Amber is 255, 179, 0. It must be absent before the click, or finding it afterwards would prove
  // nothing.
  EXPECT_NE(pixel(), (std::array<int, 3>{0xFF, 0xB3, 0x00}));

  header->soloButton()->clicked();
  EXPECT_TRUE(find("au")->solo);
  EXPECT_EQ(pixel(), (std::array<int, 3>{0xFF, 0xB3, 0x00}));
  EXPECT_EQ(header->soloButton()->get_tooltip_text(), currentTexts().unsoloTrack());

  header->soloButton()->clicked();
  EXPECT_FALSE(find("au")->solo);
  EXPECT_NE(pixel(), (std::array<int, 3>{0xFF, 0xB3, 0x00}));
}

TEST_F(TimelineChromeTest, MenuActions) {
  open(fourTracks());
  // "down" on the first track keeps it first, still one undo step.
  std::size_t undo = controller->undoCount();
  row("vi")->menuAction("down");
  EXPECT_EQ(trackOrder(), (std::vector<std::string>{"vi", "tx", "st", "au"}));
  EXPECT_EQ(controller->undoCount(), undo + 1);
  // "up" moves a track one place towards the end of the list, so vi, tx becomes tx, vi.
  row("vi")->menuAction("up");
  EXPECT_EQ(trackOrder(), (std::vector<std::string>{"tx", "vi", "st", "au"}));

  // Renamed to three spaces: stored empty, the lane shows the kind's label.
  TextInputDialog* dialog = row("st")->menuAction("rename");
  // "rename" hands back its open dialog so that the test can type into it; the results of the
  // other actions are not used.
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->field().get_text(), "Stickers");
  dialog->field().set_text("   ");
  // Activating the field stands for pressing Enter. The name is stored by the time the call
  // returns, so nothing is awaited.
  dialog->field().activate();
  EXPECT_EQ(find("st")->name, "");
  EXPECT_EQ(row("st")->label().get_text(), trackKindLabel(TrackKind::sticker));
  dialog = row("st")->menuAction("rename");
  // Spaces around a name are cut off before it is stored, so this becomes "Emoji".
  dialog->field().set_text("  Emoji ");
  dialog->field().activate();
  EXPECT_EQ(find("st")->name, "Emoji");
  EXPECT_EQ(row("st")->label().get_text(), "Emoji");

  // Delete takes the track and its items at once; one undo brings back both.
  undo = controller->undoCount();
  row("tx")->menuAction("delete");
  EXPECT_EQ(find("tx"), nullptr);
  EXPECT_TRUE(controller->composition().texts.empty());
  EXPECT_EQ(row("tx"), nullptr);
  EXPECT_EQ(controller->undoCount(), undo + 1);
  controller->undo();
  ASSERT_NE(find("tx"), nullptr);
  EXPECT_EQ(controller->composition().texts.size(), 1U);
  EXPECT_NE(row("tx"), nullptr);
}

TEST_F(TimelineChromeTest, RightClickMenuFollowsTheTrack) {
  open(fourTracks());
  // Lists the items by widget name, with "-" for a separator, so the check covers the order and
  // does not depend on the label texts.
  auto values = [](Gtk::Menu* menu) {
    std::vector<std::string> out;
    for (Gtk::Widget* item : menu->get_children()) {
      out.push_back(dynamic_cast<Gtk::SeparatorMenuItem*>(item) ? "-" : item->get_name());
    }
    return out;
  };
  auto text = [](Gtk::Menu* menu, const std::string& value) {
    for (Gtk::Widget* item : menu->get_children()) {
      if (item->get_name() == value) return dynamic_cast<Gtk::MenuItem*>(item)->get_label();
    }
    return Glib::ustring();
  };
  TrackHeader* video = row("vi");
  // Called without an event; true means that a menu was opened, and openMenu() gives access to it.
  ASSERT_TRUE(video->contextMenu(nullptr));
  Gtk::Menu* menu = video->openMenu();
  EXPECT_EQ(values(menu), (std::vector<std::string>{"rename", "up", "down", "-", "hide", "mute",
                                                    "lock", "-", "delete"}));
  menu->popdown();
  EXPECT_TRUE(row("tx")->contextMenu(nullptr));
  // The items follow the header's switches: the text track has no mute and the audio track below
  // no hide. Solo is a header button but not a menu item.
  EXPECT_EQ(values(row("tx")->openMenu()),
            (std::vector<std::string>{"rename", "up", "down", "-", "hide", "lock", "-", "delete"}));
  row("tx")->openMenu()->popdown();

  // A choice runs once the menu has closed; "lock" inverts the flag and the
  // next opening reads "Unlock track".
  TrackHeader* audio = row("au");
  ASSERT_TRUE(audio->contextMenu(nullptr));
  EXPECT_EQ(values(audio->openMenu()),
            (std::vector<std::string>{"rename", "up", "down", "-", "mute", "lock", "-", "delete"}));
  for (Gtk::Widget* item : audio->openMenu()->get_children()) {
    if (item->get_name() == "lock") dynamic_cast<Gtk::MenuItem*>(item)->activate();
  }
  audio->openMenu()->popdown();
  testing::settle();
  EXPECT_TRUE(find("au")->locked);
  ASSERT_TRUE(audio->contextMenu(nullptr));
  EXPECT_EQ(text(audio->openMenu(), "lock"), "Unlock track");
  audio->openMenu()->popdown();

  // Deleting from the options menu removes the row that owned the menu.
  ASSERT_NE(video->optionsButton(), nullptr);
  video->optionsButton()->clicked();
  // The options button opens a shorter menu, without the switches and separators of the
  // right-click menu.
  EXPECT_EQ(values(video->openMenu()),
            (std::vector<std::string>{"rename", "up", "down", "delete"}));
  for (Gtk::Widget* item : video->openMenu()->get_children()) {
    if (item->get_name() == "delete") dynamic_cast<Gtk::MenuItem*>(item)->activate();
  }
  // The row may go away with its menu from here on, so video is not used again and row("vi") looks
  // anew.
  video->openMenu()->popdown();
  testing::settle();
  EXPECT_EQ(find("vi"), nullptr);
  EXPECT_EQ(row("vi"), nullptr);
}

TEST_F(TimelineChromeTest, ToolbarFollowsTheController) {
  open(fourTracks());
  TimelineToolbar& bar = view->toolbar();
  EXPECT_FALSE(bar.undoButton().get_sensitive());
  EXPECT_FALSE(bar.redoButton().get_sensitive());
  EXPECT_FALSE(bar.deleteButton().get_sensitive()) << "nothing selected";
  // Splitting works without a selection, unlike deleting.
  EXPECT_TRUE(bar.splitButton().get_sensitive());
  EXPECT_TRUE(bar.deleteLeftButton().get_sensitive());
  EXPECT_TRUE(bar.deleteRightButton().get_sensitive());
  EXPECT_EQ(bar.undoButton().get_tooltip_text(), "Undo (Ctrl+Z)");
  EXPECT_NE(std::string(bar.splitButton().get_tooltip_text()).find("Ctrl+B"), std::string::npos);
  EXPECT_EQ(bar.loopButton().get_tooltip_text(), "Loop the in\u2013out range (Ctrl+L)");
  EXPECT_EQ(bar.snapButton().get_tooltip_text(), "Snap: on\nHold Ctrl while dragging to invert");
  EXPECT_EQ(bar.toolButton(TrimTool::ripple).get_tooltip_text(),
            trimToolLabel(TrimTool::ripple) + " (" + shortcutText(TrimTool::ripple) + ")");
  // No function behind it: disabled, saying so.
  EXPECT_FALSE(bar.recordButton().get_sensitive());
  EXPECT_EQ(bar.recordButton().get_tooltip_text(), currentTexts().featureNotAvailableYet());

  bar.splitButton().clicked();
  bar.deleteRightButton().clicked();
  EXPECT_EQ(splits, (std::vector<std::optional<bool>>{std::nullopt, true}));
  bar.magnetButton().clicked();
  // The click asks for the opposite of the configured value: magnet was true, so false is recorded
  // while the field itself stays true.
  EXPECT_EQ(magnets, std::vector<bool>{false});
  magnet = false;
  // The test plays the owner's part here: with the new value handed to the view, the next click
  // asks for true.
  configure();
  bar.magnetButton().clicked();
  EXPECT_EQ(magnets, (std::vector<bool>{false, true}));
  EXPECT_EQ(bar.magnetButton().get_tooltip_text(),
            currentTexts().mainMagnetOff() + "\n" + currentTexts().mainMagnetRippleHint());

  // A selection enables delete; a commit enables undo.
  row("au")->muteButton()->clicked();
  EXPECT_TRUE(bar.undoButton().get_sensitive());
  // The selection reaches the toolbar through the controller's listener, with no configure() call
  // in the test.
  controller->select(SelectedItem{SelectionKind::text, "x1"});
  EXPECT_TRUE(bar.deleteButton().get_sensitive());
  bar.deleteButton().clicked();
  EXPECT_TRUE(controller->composition().texts.empty());
}

TEST_F(TimelineChromeTest, ToolbarAddsTracksAndZooms) {
  open(fourTracks());
  TimelineToolbar& bar = view->toolbar();
  Gtk::Menu& menu = bar.openAddTrackMenu();
  std::vector<std::string> kinds;
  Gtk::MenuItem* sticker = nullptr;
  for (Gtk::Widget* item : menu.get_children()) {
    kinds.push_back(item->get_name());
    if (item->get_name() == "sticker") sticker = dynamic_cast<Gtk::MenuItem*>(item);
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"video", "sticker", "text", "audio", "effect"}));
  ASSERT_NE(sticker, nullptr);
  const std::size_t before = controller->composition().tracks.size();
  const std::size_t undo = controller->undoCount();
  sticker->activate();
  sticker->activate();
  const auto& tracks = controller->composition().tracks.items();
  ASSERT_EQ(tracks.size(), before + 2);
  EXPECT_EQ(tracks[before].kind, TrackKind::sticker);
  // rfind with position 0 looks only at the start of the id, so a result of 0 means that it begins
  // with "track-".
  EXPECT_EQ(tracks[before].id.rfind("track-", 0), 0U);
  // Two tracks added right after each other must not share an id, as texts and clips name their
  // track by it.
  EXPECT_NE(tracks[before].id, tracks[before + 1].id);
  EXPECT_EQ(controller->undoCount(), undo + 2);

  // A wheel zoom below the slider's range: the slider shows its left end.
  view->zoomBy(0.001, 10.0);
  // Zooming by 0.001 stops at 2 pixels per second instead of going on towards zero.
  EXPECT_EQ(view->pixelsPerSecond(), 2);
  EXPECT_EQ(bar.zoomSlider().get_value(), 2);
  // The slider zooms without an anchor: the pixel offset stays.
  view->setPixelsPerSecond(200);
  view->setScrollOffset(300);
  // At 200 px per second an offset of 300 px is 1.5 s into the reel; at 250 the same 300 px is 1.2
  // s. Keeping the time at the left edge would have moved the offset to 375.
  bar.zoomSlider().set_value(250);
  EXPECT_EQ(view->pixelsPerSecond(), 250);
  EXPECT_EQ(view->scrollOffset(), 300);
}

}  // namespace
}  // namespace tandrel
