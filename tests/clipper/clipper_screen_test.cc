/*
 * Drives the clipper screen inside a GTK window: key presses, clicks, drags and menu choices go
 * in, and the widgets, the model and the stored reel are read back. Each test stores its reel
 * first and then calls show(), which builds the screen with stub views and waits until it has left
 * its loading page. Saves, exports and navigations are counted in recorded_, and the save delay is
 * stepped by hand through clock_. Two tests use libmpv players on clips made by ffmpeg, and one
 * lets a local HTTP server answer as Gemini. Layout, loading and saving finish in the main loop,
 * so tests call waitFor(), placed() or settle() before they look or act.
 */
#include "clipper/ui/clipper_screen.h"

#include <gtest/gtest.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "ai/ai_access.h"
#include "ai/ai_providers.h"
#include "ai/gemini_client.h"
#include "clipper/ui/ai_clipping_page.h"
#include "clipper/ui/crop_overlay_view.h"
#include "clipper/ui/quick_clip_box.h"
#include "clipper/ui/reel_panel.h"
#include "clipper/ui/reframe_status_row.h"
#include "clipper/ui/source_panel.h"
#include "clipper/ui/source_strip.h"
#include "clipper/ui/suggestion_card.h"
#include "clipper_fixture.h"
#include "controls/ui/accent_button.h"
#include "controls/ui/app_shortcuts_scope.h"
#include "controls/ui/empty_state_view.h"
#include "controls/ui/gradient_button.h"
#include "controls/ui/labeled_dropdown.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/timecode_field.h"
#include "core/db/db_session.h"
#include "core/formatting.h"
#include "core/main_loop.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "l10n/ui/texts_scope.h"
#include "preview/mpv_media_player.h"
#include "support/fake_http_server.h"
#include "support/media_fixtures.h"
#include "support/ui/pointer_events.h"
#include "support/ui/widgets.h"
#include "ui_harness.h"

namespace tandrel::testing {
namespace {

// Holds the window for one test. The database, the default model options and the recorded calls
// come from the base fixture, so a test has to store its data there before show() builds the
// screen from it.
class ClipperScreenTest : public ClipperFixture {
 protected:
  ClipperScreenTest() { ensureThemedGtk(); }
  // The window goes first, while transcriptAdd_ and the base fixture still exist: the screen
  // inside holds callbacks that capture this and write to both.
  ~ClipperScreenTest() override { window_.reset(); }

  // Opens the given reel and returns the screen, which the window's container owns. The reference
  // is good until window_ is reset or show() runs again. Without modelOptions the fixture's
  // options() are used.
  ClipperScreen& show(const std::string& reelId, std::optional<std::string> assetId = {},
                      std::optional<ClipperModelOptions> modelOptions = {}) {
    window_.emplace(1400, 900);
    setScopeTexts(window_->window(), AppLocalizations::forLocale("en"));
    ClipperChrome chrome;
    chrome.routes = {"/projects/p1", "/projects/p1/reels/" + reelId + "/edit"};
    chrome.navigate = [this](const std::string& to) { recorded_.navigations.push_back(to); };
    chrome.views.reelJobs = [](const std::string& ownerKey) -> Gtk::Widget* {
      auto* jobs = Gtk::make_managed<Gtk::Label>("jobs of " + ownerKey);
      jobs->set_name("reel-jobs");
      return jobs;
    };
    // The stub panel keeps the source id in its name, so a test can look up which source's
    // transcript is on display. The add callback is stored in transcriptAdd_ instead of being tied
    // to a widget.
    chrome.views.transcriptPanel = [this](const MediaAsset& source, std::shared_ptr<PreviewPlayer>,
                                          ClipperTranscriptAdd onAdd) -> Gtk::Widget* {
      transcriptAdd_ = std::move(onAdd);
      auto* panel = Gtk::make_managed<Gtk::Label>("transcript of " + source.id);
      panel->set_name("transcript-of-" + source.id);
      return panel;
    };
    auto* screen = Gtk::make_managed<ClipperScreen>(
        container(), "p1", reelId, std::move(assetId), std::move(chrome),
        modelOptions ? std::move(*modelOptions) : options());
    window_->show(*screen);
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so can't be
    // used in a function that returns a reference. A screen that stays on "loading" marks the test
    // as failed, but the caller still gets it.
    EXPECT_TRUE(waitFor([&] { return screen->page() != "loading"; }));
    settle();
    return *screen;
  }

  // Waits until the widget is mapped and has its size, so keys and clicks
  // that depend on the layout find it in place.
  bool placed(Gtk::Widget& widget) {
    return waitFor([&] {
      // GTK 3 gives a widget a 1x1 allocation until its first layout, so a size above 1 in both
      // directions shows that the layout has run.
      return widget.get_mapped() && widget.get_allocated_width() > 1 &&
             widget.get_allocated_height() > 1;
    });
  }

  void key(ClipperScreen& screen, unsigned keyval, unsigned state = 0) {
    // The keys go to the screen's scope: the focus is put inside it first.
    if (!screen.scope()->has_focus() && !screen.scope()->get_focus_child()) {
      // Only done when the focus is outside the scope, so a widget the test has focused keeps it.
      // The back button must be able to take the focus by then, which is why tests wait for
      // placed(*screen.backButton()) before their first key.
      screen.backButton()->grab_focus();
    }
    tapKey(window_->window(), keyval, state);
  }

  std::optional<TestWindow> window_;
  ClipperTranscriptAdd transcriptAdd_;
};

TEST_F(ClipperScreenTest, AnEmptyReelOpensOnTheTranscriptAndItsButtonsAndKeysDoNothing) {
  // The reel has no segments, so the source comes from the asset id given to show(). Naming the
  // second source, a2, proves that the id is respected and that the screen doesn't just open the
  // first one.
  addReel("r1");
  auto& screen = show("r1", "a2");
  ASSERT_EQ(screen.page(), "working");
  auto& panel = *screen.reelPanel();
  EXPECT_TRUE(panel.transcriptTab().get_active());
  EXPECT_EQ(panel.segmentsTabLabel().get_text(), "Segments (0)");
  EXPECT_NE(findWidgetByName(panel, "transcript-of-a2"), nullptr);
  // No transcript: the snap chip can not be used and shows off.
  EXPECT_FALSE(panel.snapChip().get_sensitive());
  EXPECT_FALSE(panel.snapChip().get_active());
  // The casts give the braced list one common element type; without them the three button types
  // could not be deduced to one.
  for (Gtk::Widget* button : {static_cast<Gtk::Widget*>(screen.playReelButton()),
                              static_cast<Gtk::Widget*>(screen.editorButton()),
                              static_cast<Gtk::Widget*>(screen.exportButton())}) {
    EXPECT_FALSE(button->get_sensitive()) << button->get_name();
  }
  EXPECT_FALSE(screen.renderButton()->hasAction());
  ASSERT_TRUE(placed(*screen.backButton()));
  key(screen, GDK_KEY_e, GDK_CONTROL_MASK);
  key(screen, GDK_KEY_m, GDK_CONTROL_MASK);
  // Lets queued work run first, so the empty lists below mean that the keys did nothing, and not
  // that their effect was still on its way.
  settle();
  EXPECT_TRUE(recorded_.exports.empty());
  EXPECT_TRUE(recorded_.renderAsks.empty());
  // Two sources: the dropdown is there, named after the current source.
  EXPECT_TRUE(screen.sourcePanel()->sourceRow().get_visible());
  EXPECT_EQ(screen.sourcePanel()->sourceDropdown().get_name(), "source-a2");
  window_->screenshot("clipper_empty_reel");
}

TEST_F(ClipperScreenTest, KeysMarkAndAddAndThePanelFollowsInPlace) {
  addReel("r1");
  auto& screen = show("r1");
  auto& model = screen.model();
  auto& panel = *screen.reelPanel();
  ASSERT_TRUE(placed(*screen.backButton()));

  // The position is set directly, so each mark lands on an exact time with no playback. Out is
  // marked before In on purpose: the order of the keys doesn't matter, only the times do. H then
  // adds 1000 to 4000, and the duration label shows 4000 - 1000 = 3000 ms.
  model.player().positionMs().set(4000);
  key(screen, GDK_KEY_o);
  model.player().positionMs().set(1000);
  key(screen, GDK_KEY_i);
  EXPECT_EQ(screen.sourcePanel()->markInButton().get_label(), "In " + formatTimecode(1000));
  EXPECT_EQ(screen.sourcePanel()->markOutButton().get_label(), "Out " + formatTimecode(4000));
  key(screen, GDK_KEY_h);
  ASSERT_TRUE(model.hasSegments());
  EXPECT_EQ(screen.sourcePanel()->markInButton().get_label(), "In");
  // The first segment: the tab moves to the list, the buttons are usable.
  EXPECT_TRUE(panel.segmentsTab().get_active());
  EXPECT_EQ(panel.segmentsTabLabel().get_text(), "Segments (1)");
  ASSERT_EQ(panel.rows().size(), 1U);
  EXPECT_TRUE(screen.exportButton()->get_sensitive());
  EXPECT_TRUE(screen.renderButton()->hasAction());
  EXPECT_EQ(screen.durationLabel()->get_text(), formatTimecode(3000, false));

  // Out before In, then H: the message, no segment.
  model.player().positionMs().set(2000);
  key(screen, GDK_KEY_i);
  model.player().positionMs().set(1000);
  key(screen, GDK_KEY_o);
  key(screen, GDK_KEY_h);
  EXPECT_EQ(model.reel()->segments.size(), 1U);
  ASSERT_TRUE(screen.messageHost().shownMessage());
  EXPECT_EQ(screen.messageHost().shownMessage()->text, currentTexts().markInOutFirst());

  // Ctrl+S saves and says so.
  key(screen, GDK_KEY_s, GDK_CONTROL_MASK);
  // The save timer waits on the fixture's clock, which isn't advanced here, so the one finished
  // save comes from the key and not from the delayed write after H.
  ASSERT_TRUE(waitFor([&] { return recorded_.savesDone == 1; }));
  // The message about the marks may still be showing, so the wait is for the text to change and
  // not just for a message to be there.
  ASSERT_TRUE(waitFor([&] {
    return screen.messageHost().shownMessage()->text == currentTexts().allChangesSaved();
  }));
}

TEST_F(ClipperScreenTest, RowsToggleRenumberMoveByKeyAndRefuseAMalformedTime) {
  // Stored segments get ids made of the reel id and their index, "r1-s0" to "r1-s2", and the rows
  // are looked up by these. The hook isn't counted among the clips, so r1-s2 starts as clip 2.
  addReel("r1", {{"a1", "hook", 0, 1000}, {"a1", "clip", 1000, 2000}, {"a1", "clip", 2000, 3000}});
  auto& screen = show("r1");
  auto& model = screen.model();
  auto& panel = *screen.reelPanel();
  ASSERT_TRUE(waitFor([&] { return panel.rowsComplete(); }));
  // Reads the ids from the rows and not from the model, so the comparisons check the order the
  // panel displays.
  auto labels = [&] {
    std::vector<std::string> out;
    for (auto* row : panel.rows()) out.push_back(row->props().segment.id);
    return out;
  };
  auto* hookRow = panel.rowFor("r1-s0");
  auto* lastClip = panel.rowFor("r1-s2");
  ASSERT_TRUE(hookRow && lastClip);
  EXPECT_TRUE(hookRow->props().selected);
  EXPECT_EQ(lastClip->props().clipNumber, 2);

  // The hook becomes a clip: the clips renumber, the rows stay the same
  // widgets.
  hookRow->typeButton().clicked();
  EXPECT_EQ(panel.rowFor("r1-s0"), hookRow);
  EXPECT_EQ(panel.rowFor("r1-s2"), lastClip);
  EXPECT_EQ(hookRow->props().clipNumber, 1);
  EXPECT_EQ(lastClip->props().clipNumber, 3);
  // Turned back into a hook, so the reel has exactly one again. The check for two hooks at the end
  // depends on that.
  hookRow->typeButton().clicked();
  EXPECT_EQ(labels(), (std::vector<std::string>{"r1-s0", "r1-s1", "r1-s2"}));

  // Alt+Down on the focused row moves it one place.
  auto* middle = panel.rowFor("r1-s1");
  ASSERT_TRUE(placed(middle->handle()));
  middle->handle().grab_focus();
  // Sent straight to the window and not through key(), since the row's own handle has the focus.
  // The row must still be the same widget and keep the focus after the move, or the Alt+Up that
  // follows would not reach it.
  tapKey(window_->window(), GDK_KEY_Down, GDK_MOD1_MASK);
  EXPECT_EQ(labels(), (std::vector<std::string>{"r1-s0", "r1-s2", "r1-s1"}));
  EXPECT_EQ(panel.rowFor("r1-s1"), middle);
  EXPECT_TRUE(middle->handle().is_focus());
  tapKey(window_->window(), GDK_KEY_Up, GDK_MOD1_MASK);
  EXPECT_EQ(labels(), (std::vector<std::string>{"r1-s0", "r1-s1", "r1-s2"}));

  // A malformed start is refused under its field and changes nothing.
  auto& start = lastClip->startField();
  start.entry().grab_focus();
  start.entry().set_text("12:xx");
  // commit() ends the edit as the user would. "12:xx" leaves an error text and the stored start at
  // 2000; "00:00:02.500" is then accepted as 2500, so the segment up to 3000 is 500 ms long, the
  // length its summary shows.
  start.commit();
  EXPECT_TRUE(start.errorText());
  EXPECT_EQ(model.reel()->segments[2].startMs, 2000);
  start.entry().set_text("00:00:02.500");
  start.commit();
  EXPECT_EQ(model.reel()->segments[2].startMs, 2500);
  // Two analysed sources: the summary names the source.
  EXPECT_EQ(lastClip->summary().get_text(), formatTimecode(500) + " • [1] Source a1");

  // A finding about one segment shows in its row, one about the whole reel
  // only under the list.
  lastClip->startField().setValue(5000);
  ReelSegment broken = model.reel()->segments[2];
  broken.startMs = 5000;
  model.replaceSegment(broken);
  EXPECT_FALSE(lastClip->issueTexts().empty());
  model.duplicateSegment("r1-s0");  // two hooks: about the whole reel
  const auto whole = panel.wholeReelIssueTexts();
  ASSERT_EQ(whole.size(), 1U);
  EXPECT_EQ(whole[0], currentTexts().reelMoreThanOneHook());
  // Compares every text in every row, so the finding about the two hooks can't also turn up beside
  // a single segment.
  for (auto* row : panel.rows()) {
    for (const auto& text : row->issueTexts()) EXPECT_NE(text, whole[0]);
  }
}

TEST_F(ClipperScreenTest, SettingChipsChooseFromTheirMenusAndSnapNeedsATranscript) {
  addTranscript("a1", {{1000, 1500, "hello"}});
  addReel("r1", {{"a1", "hook", 0, 1000}});
  auto& screen = show("r1");
  auto& model = screen.model();
  auto& panel = *screen.reelPanel();
  ASSERT_TRUE(placed(panel.aspectChooser()));

  auto& aspect = panel.aspectChooser();
  EXPECT_EQ(aspect.currentLabel(), "9:16");
  aspect.openMenu();
  auto items = aspect.menu()->get_children();
  // ASSERT, because the entries are read by index below: a shorter menu has to stop the test here.
  // Entry 0 is the current 9:16 and carries the check mark; entry 1 is 1:1.
  ASSERT_EQ(items.size(), 4U);
  EXPECT_TRUE(static_cast<Gtk::CheckMenuItem*>(items[0])->get_active());
  EXPECT_EQ(static_cast<Gtk::MenuItem*>(items[1])->get_label(), "1:1  (1080x1080)");
  static_cast<Gtk::MenuItem*>(items[1])->activate();
  // Activating an entry from code runs its handler but doesn't close the menu, so it is closed by
  // hand before the next one opens.
  aspect.menu()->popdown();
  EXPECT_EQ(model.reel()->aspectRatio, ReelAspect::square1x1);
  EXPECT_EQ(aspect.currentLabel(), "1:1");
  EXPECT_TRUE(model.savePending());

  // The length target is the screen's own: not saved with the reel.
  auto& limit = panel.limitChooser();
  limit.openMenu();
  items = limit.menu()->get_children();
  ASSERT_EQ(items.size(), 6U);
  static_cast<Gtk::MenuItem*>(items[5])->activate();
  limit.menu()->popdown();
  EXPECT_EQ(model.platformLimit(), PlatformLimit::unlimited);
  EXPECT_EQ(limit.currentLabel(), platformLimitLabelWithSeconds(PlatformLimit::unlimited));

  // With a transcript the snap chip is usable and follows the switch.
  ASSERT_TRUE(waitFor([&] { return panel.snapChip().get_sensitive(); }));
  EXPECT_TRUE(panel.snapChip().get_active());
  panel.snapChip().set_active(false);
  EXPECT_FALSE(model.snapToWords());
}

TEST_F(ClipperScreenTest, TheLastRenderShowsWhileItsFileExists) {
  const auto file = dir_ / "render.mp4";
  std::ofstream(file) << "x";
  addReel("r1", {{"a1", "hook", 0, 1000}});
  // Written straight into the stored row, after addReel() has made it and before show() reads it.
  // The file itself must exist by then too, or the entry would stay hidden.
  db_->run([&](DbSession& s) {
    s.customStatement("UPDATE \"reels\" SET \"last_render_path\" = ? WHERE \"id\" = 'r1'",
                      {file.string()});
  });
  auto& screen = show("r1");
  auto& entry = screen.reelPanel()->lastRenderEntry();
  ASSERT_TRUE(waitFor([&] { return entry.get_visible(); }));
  std::filesystem::remove(file);
  // Deleting the file tells the panel nothing. Changing the length target makes it refresh, and in
  // that refresh it finds the file gone.
  screen.model().setPlatformLimit(PlatformLimit::shorts);
  EXPECT_TRUE(waitFor([&] { return !entry.get_visible(); }));
}

TEST_F(ClipperScreenTest, ArabicMirrorsTheScreenAndKeepsThePlayerLeftToRight) {
  addReel("r1");
  // The default direction holds for the whole process. It is set before the screen is built and
  // put back at the end, or later tests would run mirrored. The checks between are EXPECTs, so a
  // failed one doesn't skip the reset. The texts stay English: the direction alone does the
  // mirroring.
  Gtk::Widget::set_default_direction(Gtk::TEXT_DIR_RTL);
  auto& screen = show("r1");
  EXPECT_EQ(screen.get_direction(), Gtk::TEXT_DIR_RTL);
  EXPECT_EQ(screen.sourcePanel()->markInButton().get_direction(), Gtk::TEXT_DIR_LTR);
  Gtk::Widget::set_default_direction(Gtk::TEXT_DIR_LTR);
}

// Real libmpv players on clips made by ffmpeg: the reel plays hook first,
// the selection follows the playing entry, and once the reel has ended the
// last followed source is opened again.
TEST_F(ClipperScreenTest, PlayReelWithRealPlayersFollowsTheEntries) {
  for (const auto& [name, hz] : {std::pair{"c1", 440}, std::pair{"c2", 880}}) {
    const std::string id = name;
    const auto file = dir_ / (id + ".mp4");
    runTestFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25:duration=2", "-f", "lavfi",
                   "-i", "sine=frequency=" + std::to_string(hz) + ":duration=2", "-c:v", "libx264",
                   "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", file.string()});
    addAsset(id, 2000);
    db_->run([&](DbSession& s) {
      auto asset = s.firstRowOrNull<MediaAsset>("\"id\" = ?", {id}).value();
      asset.localPath = file.string();
      s.upsert(asset);
    });
  }
  // The hook is stored second, so playing order and stored order differ: entry 0 is r1-s1 on c2
  // and entry 1 is r1-s0 on c1.
  addReel("r1", {{"c1", "clip", 0, 600}, {"c2", "hook", 200, 800}});
  ClipperModelOptions mpv = options();
  // libmpv plays in real time, so the model and the player both move from the fixture's clock to
  // main loop timers. The "null" audio output lets the clips play without a sound device.
  mpv.clock = mainLoopTimerClock();
  mpv.player.clock = mpv.clock;
  mpv.player.makePlayer = mpvMediaPlayers(mpv.clock, {.audioOutput = "null"});
  auto& screen = show("r1", "c1", std::move(mpv));
  auto* model = &screen.model();
  ASSERT_EQ(model->view(), ClipperView::working);
  // show() asked for c1, but a reel with a hook opens on the hook's source, c2.
  EXPECT_EQ(model->sourceAssetId(), "c2");  // its hook's source
  std::vector<std::string> followed;
  auto subscription = model->onChange([&](unsigned parts) {
    // parts is a bit mask of what changed. Only selection changes that leave a segment selected
    // are noted, so followed.back() is the last segment that was really selected, even if the
    // selection is cleared afterwards.
    if ((parts & clipper_parts::selection) && model->selectedSegmentId()) {
      followed.push_back(*model->selectedSegmentId());
    }
  });
  model->playReel();
  // Entry 1 is the clip on c1, so the selection must now be r1-s0. The long limit leaves time for
  // decoding and for the hook's 600 ms to play.
  ASSERT_TRUE(waitFor([&] { return model->player().currentEntry().state() == 1U; }, 15000));
  EXPECT_EQ(model->selectedSegmentId(), "r1-s0");
  EXPECT_EQ(model->sourceAssetId(), "c1");
  // The playlist is dropped when the reel has played to its end, so an empty playlistSegments() is
  // the sign to wait for.
  ASSERT_TRUE(waitFor([&] { return !model->playlistSegments(); }, 15000));
  ASSERT_FALSE(followed.empty());
  EXPECT_EQ(followed.back(), "r1-s0");
  model->setPlatformLimit(PlatformLimit::shorts);  // the next refresh
  EXPECT_EQ(model->loadedSourcePath(), (dir_ / "c1.mp4").string());
  window_.reset();
  // The condition is never true, so the main loop simply runs for 200 ms and the result is
  // ignored.
  waitFor([] { return false; }, 200);  // the players let go
}

// A clip made by ffmpeg with words stored for it, played by real libmpv;
// the save timer runs on the test's clock.
TEST_F(ClipperScreenTest, StripTrimsTheSelectedEdgeOntoWordsAndTapsSelect) {
  const auto file = dir_ / "w.mp4";
  runTestFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25:duration=4", "-f", "lavfi",
                 "-i", "sine=frequency=440:duration=4", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                 "-c:a", "aac", "-shortest", file.string()});
  addAsset("w", 4000);
  db_->run([&](DbSession& s) {
    auto asset = s.firstRowOrNull<MediaAsset>("\"id\" = ?", {std::string("w")}).value();
    asset.localPath = file.string();
    s.upsert(asset);
  });
  addTranscript(
      "w", {{500, 900, "one"}, {1000, 1400, "two"}, {1600, 2000, "three"}, {2450, 2590, "four"}});
  addReel("r1", {{"w", "clip", 1000, 2600}, {"w", "clip", 3000, 3800}});
  ClipperModelOptions mpv = options();
  // Only the player gets the real clock. The model keeps the fixture's, so the save delay below
  // can be stepped to the exact millisecond while the video runs in real time.
  mpv.player.clock = mainLoopTimerClock();
  mpv.player.makePlayer = mpvMediaPlayers(mpv.player.clock, {.audioOutput = "null"});
  auto& screen = show("r1", "w", std::move(mpv));
  auto& model = screen.model();
  ASSERT_EQ(model.selectedSegmentId(), "r1-s0");
  // Dragging before the words have loaded would move the edge without snapping, and the times
  // expected below would not come out.
  ASSERT_TRUE(waitFor([&] { return model.canSnap(); }));
  auto& strip = screen.sourcePanel()->strip();
  ASSERT_TRUE(placed(strip.area()));
  ASSERT_EQ(strip.strip().segments().size(), 2U);
  const double width = strip.area().get_allocated_width();
  // Turns a time into a pixel: the strip spans the whole 4000 ms source, so 1000 ms lies at a
  // quarter of its width.
  auto x = [&](int64_t ms) { return double(ms) / 4000.0 * width; };
  // Waits until the player has sought to a time. The tolerance of 40 ms is one frame at the clip's
  // 25 frames per second.
  auto near = [&](int64_t ms) {
    return waitFor([&] { return std::abs(model.player().positionMs().state() - ms) <= 40; }, 15000);
  };
  testing::PointerEvents pointer(strip.area());
  const double y = 80;
  // Later counts are compared with this number, so saves made while opening the screen don't
  // matter.
  const int savesBefore = recorded_.saveCalls;

  // The start edge, dragged into "three", lands on its start.
  pointer.press(x(1000), y, 1000);
  pointer.drag(x(1000) + 10, y, 1020);
  // 1700 falls inside "three", 1600 to 2000, so the edge goes back to 1600, and the player seeks
  // along while the button is still down.
  pointer.drag(x(1700), y, 1040);
  EXPECT_EQ(model.currentSegment()->startMs, 1600);
  EXPECT_TRUE(near(1600));
  // Into "four": its start is within 300 ms of the end, so the edge stops
  // 300 ms before it.
  pointer.drag(x(2500), y, 1060);
  pointer.release(x(2500), y, 1080);
  EXPECT_EQ(model.currentSegment()->startMs, 2300);
  EXPECT_EQ(model.currentSegment()->endMs, 2600);
  EXPECT_TRUE(near(2300));
  // One write, 500 ms after the last change.
  settle();
  EXPECT_EQ(recorded_.saveCalls, savesBefore);
  // 499 ms must not save and one more must, which pins the delay at exactly 500 ms. The several
  // drag steps before it add up to one write.
  clock_->advance(499);
  settle();
  EXPECT_EQ(recorded_.saveCalls, savesBefore);
  clock_->advance(1);
  ASSERT_TRUE(waitFor([&] { return recorded_.savesDone == savesBefore + 1; }));
  EXPECT_EQ(storedReel("r1").segments[0].startMs, 2300);

  // A tap on the other segment selects it and seeks there.
  pointer.click(x(3400), y, 2000);
  EXPECT_EQ(model.selectedSegmentId(), "r1-s1");
  EXPECT_EQ(strip.strip().selectedId(), "r1-s1");
  EXPECT_TRUE(near(3400));
  window_->screenshot("clipper_source_strip");
  window_.reset();
  waitFor([] { return false; }, 200);  // the players let go
}

TEST_F(ClipperScreenTest, TheQuickBoxOpensFilledAppliesAndShowsLineErrors) {
  addReel("r1", {{"a1", "hook", 0, 1000}});
  auto& screen = show("r1");
  auto& panel = *screen.reelPanel();
  ASSERT_TRUE(placed(panel.quickBoxToggle()));
  // The box doesn't exist until the toggle is clicked, and it is gone again after the second
  // click, so box must not be used past that point.
  EXPECT_EQ(panel.quickBox(), nullptr);
  EXPECT_EQ(panel.quickBoxToggleIcon().name(), "keyboard");
  panel.quickBoxToggle().clicked();
  auto* box = panel.quickBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(panel.quickBoxToggleIcon().name(), "expand_less");
  EXPECT_EQ(box->text(), "Hook 00:00.000 - 00:01.000");
  // Two sources: the dropdown names the box's source, the wording speaks of
  // sources.
  ASSERT_NE(box->sourceDropdown(), nullptr);
  EXPECT_EQ(box->sourceDropdown()->get_name(), "quick-source-a1");
  const auto en = AppLocalizations::forLocale("en");
  EXPECT_EQ(box->replaceButton().get_label(), en.replaceSourcesSegments());
  EXPECT_EQ(box->hint().get_text(),
            "Hook 05:00 - 05:05\nClip 1 01:12 - 01:40\nClip 2 @2 03:02 - 03:30.250");

  // A typed line that is not one: its error under the box, cleared by the
  // next edit.
  box->textView().get_buffer()->set_text("Hook 1 - 2\nnonsense");
  box->appendButton().clicked();
  EXPECT_EQ(box->errorTexts(), std::vector<std::string>{
                                   en.lineError(2, currentTexts().bulkLineFormatNotRecognized())});
  EXPECT_EQ(screen.model().reel()->segments.size(), 1U);
  box->textView().get_buffer()->set_text("Clip 3 - 4");
  EXPECT_TRUE(box->errorTexts().empty());
  // Bare numbers count as seconds, so "Clip 3 - 4" becomes 3000 to 4000 ms. Replace removes the
  // old hook, which leaves one segment, and the box rewrites its text in full timecodes.
  box->replaceButton().clicked();
  EXPECT_EQ(box->text(), "Clip 1 00:03.000 - 00:04.000");
  ASSERT_EQ(screen.model().reel()->segments.size(), 1U);
  EXPECT_EQ(panel.rows().size(), 1U);
  ASSERT_TRUE(screen.messageHost().shownMessage());
  EXPECT_EQ(screen.messageHost().shownMessage()->text, currentTexts().segmentsAdded(1));

  // Choosing the other source in the box regenerates the untouched text.
  box->sourceDropdown()->combo().set_active(1);
  EXPECT_EQ(screen.model().quickTargetAssetId(), "a2");
  EXPECT_EQ(box->text(), "");
  EXPECT_EQ(box->sourceDropdown()->get_name(), "quick-source-a2");
  panel.quickBoxToggle().clicked();
  EXPECT_EQ(panel.quickBox(), nullptr);
}

// A generateContent answer with one reel: hook 1-3 s, a clip 4-6 s.
std::string oneReelAnswer() {
  // The reel list is JSON inside JSON: it is dumped to a string and put in the reply's text part.
  // Times are in seconds here and become milliseconds in the reel. The json::array calls are
  // needed because nested braces alone could be read as objects.
  const nlohmann::json reels = {
      {"reels",
       nlohmann::json::array({{{"title", "Found"},
                               {"hook", {{"start", 1.0}, {"end", 3.0}}},
                               {"clips", nlohmann::json::array({{{"start", 4.0}, {"end", 6.0}}})},
                               {"reason", "r"},
                               {"hook_text", "Look"},
                               {"viral_score", 80}}})}};
  const nlohmann::json reply = {
      {"candidates",
       nlohmann::json::array(
           {{{"content", {{"parts", nlohmann::json::array({{{"text", reels.dump()}}})}}}}})},
      {"usageMetadata", {{"promptTokenCount", 1000}, {"candidatesTokenCount", 100}}}};
  return reply.dump();
}

TEST_F(ClipperScreenTest, TheAiButtonFillsTheReelFromAFakeGeminiServer) {
  FakeHttpServer server;
  server.handle("/v1beta/models/gemini-2.5-flash:generateContent",
                [](const FakeHttpServer::Request&) {
                  return FakeHttpServer::Response{200, oneReelAnswer()};
                });
  // Has to be in place before show(), so the screen gets this client. It talks to the local
  // server, and its sleep does nothing, so a wait inside the client costs the test no time.
  overrides_.push_back(aiAccessProvider.overrideWithValue(
      AiAccess{.ok = true,
               .message = "",
               .client = std::make_shared<GeminiClient>(
                   "k", AiModels{}, nullptr,
                   GeminiClientOptions{.baseUrl = server.url(),
                                       .sleep = [](std::chrono::milliseconds) {}})}));
  // Words whose edges are the answer's, so snapping keeps its ranges.
  addTranscript(
      "a1",
      {{1000, 2000, "look"}, {2000, 3000, "here"}, {4000, 5000, "and"}, {5000, 6000, "there"}});
  addReel("r1", {{"a1", "hook", 0, 500}});
  auto& screen = show("r1");
  auto& panel = *screen.reelPanel();
  ASSERT_TRUE(placed(panel.aiButton()));
  ASSERT_TRUE(panel.aiButton().get_sensitive());
  panel.aiButton().clicked();
  AiClippingPage* page = nullptr;
  // The page opens as a window of its own, so it is searched for among the toplevel windows and
  // recognised by its type.
  ASSERT_TRUE(waitFor([&] {
    for (Gtk::Window* window : toplevelWindows()) {
      if (auto* found = dynamic_cast<AiClippingPage*>(window)) page = found;
    }
    return page != nullptr;
  }));
  EXPECT_EQ(page->model().mode(), AiClippingMode::clippingScreen);
  ASSERT_TRUE(waitFor(
      [&] { return page->generateButton() && page->generateButton()->get_sensitive(); }, 15000));
  page->generateButton()->clicked();
  ASSERT_TRUE(waitFor([&] { return page->cards().size() == 1U; }, 15000));
  bool closed = false;
  // Connected before the click so the hide can't be missed. The page isn't touched again after it
  // closes.
  page->signal_hide().connect([&closed] { closed = true; });
  page->cards().begin()->second->outlinedButton().clicked();  // Replace
  EXPECT_TRUE(waitFor([&] { return closed; }));
  auto& model = screen.model();
  // Two and not three segments: the old hook from 0 to 500 is gone. The change goes through the
  // same delayed save as an edit by hand, so nothing is written until the clock has moved 500 ms.
  ASSERT_EQ(model.reel()->segments.size(), 2U);
  EXPECT_EQ(model.selectedSegmentId(), model.reel()->segments[0].id);
  settle();
  EXPECT_EQ(recorded_.saveCalls, 0);
  clock_->advance(500);
  ASSERT_TRUE(waitFor([&] { return recorded_.savesDone == 1; }));
  const Reel stored = storedReel("r1");
  ASSERT_EQ(stored.segments.size(), 2U);
  EXPECT_EQ(stored.segments[0].type, SegmentType::hook);
  EXPECT_EQ(stored.segments[0].startMs, 1000);
  EXPECT_EQ(stored.segments[0].endMs, 3000);
  EXPECT_EQ(stored.segments[1].startMs, 4000);
  EXPECT_EQ(stored.segments[1].endMs, 6000);
}

// The reel panel's reframe controls follow the mode, and the crop overlay
// sits in the player over the video.
TEST_F(ClipperScreenTest, TheReframeControlsFollowTheMode) {
  // The reel starts in the centre mode, where the overlay is shown but can't be dragged and the
  // controls for the other modes are hidden.
  addReel("r1", {{"a1", "hook", 0, 2000}, {"a1", "clip", 3000, 5000}});
  const auto en = AppLocalizations::forLocale("en");
  auto& screen = show("r1");
  auto& panel = *screen.reelPanel();
  auto& model = screen.model();
  auto& row = panel.reframeStatusRow();
  auto& overlay = screen.sourcePanel()->cropOverlay();
  EXPECT_FALSE(row.get_visible());
  EXPECT_FALSE(panel.subjectPositionButton().get_visible());
  ASSERT_TRUE(overlay.shown());
  EXPECT_FALSE(overlay.single().draggable()) << "center";

  model.changeReframe(ReframeMode::manual);
  EXPECT_TRUE(panel.subjectPositionButton().get_visible());
  EXPECT_EQ(panel.subjectPositionButton().get_tooltip_text(), en.aiPlaceCrop());
  EXPECT_TRUE(overlay.single().draggable());

  model.changeReframe(ReframeMode::autoFace);
  EXPECT_FALSE(panel.subjectPositionButton().get_visible());
  ASSERT_TRUE(placed(row));
  // Portrait sources need no tracks: the plan centres both segments.
  ASSERT_TRUE(waitFor([&] { return row.status() == ReframeStatus{2, 2, false}; }, 15000));
  EXPECT_EQ(row.text().get_text(), en.facesSegmentsReady(2));
  EXPECT_FALSE(row.analyseAgainButton().get_sensitive());
  EXPECT_FALSE(row.followFacesButton().get_visible());
  EXPECT_EQ(overlay.single().badgeText(), en.segmentFollowsFaces("9:16"));

  // A dragged frame leaves the plan: the row offers to follow faces again.
  model.moveFrame(0.3, 0.5);
  EXPECT_EQ(row.status().total, 1);
  EXPECT_TRUE(row.followFacesButton().get_visible());
  EXPECT_EQ(overlay.single().badgeText(), en.segmentManualPosition("9:16"));
  row.followFacesButton().clicked();
  EXPECT_FALSE(model.currentSegment()->manualCrop);
  EXPECT_FALSE(row.followFacesButton().get_visible());

  // The face-pan switch sets the reel's flag; its tooltip follows.
  const bool pan = model.reel()->facePan;
  row.facePanSwitch().set_active(!pan);
  EXPECT_EQ(model.reel()->facePan, !pan);
  EXPECT_EQ(row.facePanTooltip().get_tooltip_text(),
            !pan ? en.reframeGlideOnHint() : en.reframeGlideOffHint());
}

}  // namespace
}  // namespace tandrel::testing
