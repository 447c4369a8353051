/*
 * Exercises a photo match panel in a live GTK window, through its methods, its buttons and raw GTK
 * signals, and checks what reaches the timeline controller or the change callback. The fixture's
 * open() builds a new controller, services and panel; the file chooser is answered by a handler on
 * the test's messenger. Grading a photo runs in the background and commits through the main loop,
 * so tests wait for busy() to end before they read the result. The controller is held apart from
 * the window, which lets a test close the panel while a run is in flight.
 */
#include "editor/ui/color/photo_match_panel.h"

#include <gtest/gtest.h>
#include <gtkmm.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "color_test_support.h"
#include "controls/ui/compact_slider.h"
#include "controls/ui/labeled_slider.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/value_entry.h"
#include "core/ffmpeg_service.h"
#include "core/main_loop.h"
#include "core/method_channel.h"
#include "editor/ui/color/photo_thumbnail.h"
#include "l10n/current_texts.h"
#include "panel_test_support.h"
#include "support/manual_clock.h"
#include "timeline/editor_snapshot.h"
#include "timeline/timeline_controller.h"
#include "timeline_fixtures.h"
#include "ui_harness.h"

namespace tandrel {
namespace photo_match_panel_test {

namespace fs = std::filesystem;

// Emits a drag over the widget and a drop of the URIs on it, as GTK does
// for a drop from the desktop.
void dragOver(Gtk::Widget& widget) {
  // The signal returns a gboolean, so the variadic emission needs a place to write it after the
  // arguments, even though the value is not looked at here.
  gboolean handled = FALSE;
  g_signal_emit_by_name(widget.gobj(), "drag-motion", nullptr, 10, 10, 0U, &handled);
}
// A "text/uri-list" selection as a drop delivers it, fetched through a
// private clipboard (GTK makes selection data only for transfers).
GtkSelectionData* uriListSelection(const std::vector<std::string>& uris) {
  // Static because the clipboard asks for its data through a plain C callback, which can capture
  // nothing and runs after this call to set it up. Each new call replaces the list.
  static std::vector<std::string> offered;
  offered = uris;
  GtkClipboard* board = gtk_clipboard_get(gdk_atom_intern_static_string("TANDREL_TEST_DROP"));
  // GtkTargetEntry takes a non-const string, hence the cast.
  GtkTargetEntry entry{const_cast<gchar*>("text/uri-list"), 0, 0};
  gtk_clipboard_set_with_data(
      board, &entry, 1,
      [](GtkClipboard*, GtkSelectionData* data, guint, gpointer) {
        // The pointers refer into the offered strings, and the array must end with a null, which
        // is how GTK finds its length.
        std::vector<gchar*> list;
        for (auto& uri : offered) list.push_back(uri.data());
        list.push_back(nullptr);
        gtk_selection_data_set_uris(data, list.data());
      },
      nullptr, nullptr);
  // Spins the main loop until the callback above has delivered. The caller owns the result and
  // frees it with gtk_selection_data_free; it is null if the transfer fails.
  return gtk_clipboard_wait_for_contents(board, gdk_atom_intern_static_string("text/uri-list"));
}
// ASSERT_NE needs a void function and leaves just this helper, so after a failed transfer the
// calling test still runs on without a drop.
void dropUris(Gtk::Widget& widget, const std::vector<std::string>& uris) {
  GtkSelectionData* data = uriListSelection(uris);
  ASSERT_NE(data, nullptr);
  // Handlers run before the emission returns, so the selection can be freed straight after it.
  g_signal_emit_by_name(widget.gobj(), "drag-data-received", nullptr, 10, 10, data, 0U, 0U);
  gtk_selection_data_free(data);
}

// Source and target get the same quantiles, so two matches made here differ in photo and strength
// alone.
PhotoMatch matchOf(std::string photo, double strength) {
  PhotoMatch match;
  match.photo = std::move(photo);
  match.strength = strength;
  match.source.quantiles = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  match.target.quantiles = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  return match;
}

// The panel over a reel of one clip of a testsrc2 file, in a window with a
// message bar; photos made by FFmpeg; a file chooser whose answer the test
// sets; the project's folder in the test's folder.
class PhotoMatchPanelTest : public ::testing::Test {
 protected:
  PhotoMatchPanelTest() {
    testing::ensureThemedGtk();
    setCurrentTexts(AppLocalizations::forLocale("en"));
    clip_ = testing::makeLandscapeClip(dir_);
    testing::makeMedia(
        {"-f", "lavfi", "-i", "color=c=0xcc6633:size=64x48:duration=1", "-frames:v", "1"},
        dir_ / "photo.png");
    testing::makeMedia(
        {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=1:duration=1", "-frames:v", "1"},
        dir_ / "made.jpg");
    // The upper-case extension makes the picking test cover case: the panel must accept it, and
    // the copy is expected to end in ".jpg".
    fs::rename(dir_ / "made.jpg", dir_ / "shot.JPG");
    fs::create_directories(dir_ / "project");
    // The handler reads chooserAnswer_ when the call arrives, so a test sets the answer before it
    // clicks. A null answer stands for a cancelled chooser.
    MethodChannel(messenger_, channels::kFileChooser, ChannelSide::platform)
        .setMethodCallHandler([this](const std::string& method, const nlohmann::json& args) {
          chooserCalls_.push_back({method, args});
          return chooserAnswer_;
        });
  }
  // The panel holds a pointer to messenger_, so the window goes while the other members are still
  // alive.
  ~PhotoMatchPanelTest() override { window_.reset(); }

  // `legacy` is put into the composition, while `property` goes straight to the panel, together
  // with `onChange`. Without a segment the reel is empty and has no frames to grade from. A null
  // `ffmpeg` means the real service. The returned reference is valid until the window is reset,
  // which the next open() does too.
  PhotoMatchPanel& open(std::optional<PhotoMatch> legacy = std::nullopt, bool withSegment = true,
                        PhotoMatchChange onChange = nullptr,
                        std::optional<PhotoMatch> property = std::nullopt,
                        std::shared_ptr<const FfmpegService> ffmpeg = nullptr) {
    window_.reset();
    ReelComposition composition;
    composition.colorAdjustments.match = std::move(legacy);
    std::vector<ReelSegment> segments;
    // The asset id "a1" must match the key in the asset lookup below, which leads to the generated
    // clip.
    if (withSegment) segments.push_back(testing::seg("s1", 0, 1000, SegmentType::clip, "a1"));
    controller_ =
        std::make_shared<TimelineController>(std::make_shared<testing::FakeReelStore>(),
                                             EditorSnapshot{testing::reelOf(segments), composition},
                                             std::make_shared<testing::ManualClock>());
    PhotoMatchServices services;
    services.frames = {testing::assetLookup({{"a1", testing::assetAt("a1", clip_)}}),
                       ffmpeg ? ffmpeg : std::make_shared<FfmpegService>(testing::locatorWith())};
    services.messenger = &messenger_;
    services.projectFolder = [folder = (dir_ / "project").string()] {
      return std::optional(folder);
    };
    // A fixed time makes the copy's file name predictable: ref_1700000000000 plus the extension.
    services.nowMs = [] { return int64_t{1700000000000}; };
    // Managed widgets belong to their container: the panel to the host, the host to the window.
    // host_ and panel_ therefore dangle once window_ is reset.
    host_ = Gtk::make_managed<MessageBarHost>();
    panel_ = Gtk::make_managed<PhotoMatchPanel>(controller_, std::move(property),
                                                std::move(onChange), std::move(services));
    host_->add(*panel_);
    window_.emplace(420, 420);
    window_->show(*host_);
    return *panel_;
  }
  // Reads the controller rather than the panel, so it also works after the window is closed, as
  // long as controller_ is set.
  std::optional<PhotoMatch> legacyMatch() const {
    return controller_->composition().colorAdjustments.match;
  }
  std::optional<std::string> shownMessage() const {
    const auto& message = host_->shownMessage();
    if (!message) return std::nullopt;
    return message->text;
  }
  // Needs an open panel. The result is false if the run outlasts the limit, so callers assert it.
  bool waitIdle() {
    return runMainLoopUntil([&] { return !panel_->busy(); }, 60000);
  }
  // Must agree with the folder that open() hands out as projectFolder.
  fs::path copyFolder() const { return dir_ / "project" / "cache" / "grade"; }

  testing::TempDir dir_;
  fs::path clip_;
  Messenger messenger_;
  std::vector<std::pair<std::string, nlohmann::json>> chooserCalls_;
  nlohmann::json chooserAnswer_ = nullptr;
  std::shared_ptr<TimelineController> controller_;
  std::optional<testing::TestWindow> window_;
  MessageBarHost* host_ = nullptr;
  PhotoMatchPanel* panel_ = nullptr;
};

TEST_F(PhotoMatchPanelTest, APickedPhotoBecomesTheLegacyMatch) {
  auto& panel = open();
  EXPECT_TRUE(panel.pickButton().get_mapped());
  EXPECT_FALSE(panel.removeButton().get_mapped());
  // Inner pairs that start with a string make nlohmann::json build an object here, not an array of
  // arrays.
  chooserAnswer_ = {{"path", (dir_ / "shot.JPG").string()}, {"name", "shot.JPG"}};
  // The chooser is asked and its answer taken up before clicked() returns, so the checks below
  // need no turn of the main loop.
  panel.pickButton().clicked();
  ASSERT_EQ(chooserCalls_.size(), 1U);
  EXPECT_EQ(chooserCalls_[0].first, "openFile");
  EXPECT_EQ(
      chooserCalls_[0].second["acceptedTypeGroups"],
      nlohmann::json::parse(R"([{"label":"Image","extensions":["jpg","jpeg","png","webp"]}])"));
  // Busy: the bar shows and the controls are disabled.
  EXPECT_TRUE(panel.busy());
  EXPECT_TRUE(panel.busyRow().get_mapped());
  EXPECT_FALSE(panel.pickButton().get_sensitive());
  ASSERT_TRUE(waitIdle());
  EXPECT_FALSE(panel.busyRow().get_mapped());
  ASSERT_TRUE(legacyMatch());
  // With no earlier match to take a strength from, a new one starts at full strength.
  EXPECT_EQ(legacyMatch()->strength, 1);
  EXPECT_EQ(legacyMatch()->photo, (copyFolder() / "ref_1700000000000.jpg").string());
  EXPECT_TRUE(fs::is_regular_file(legacyMatch()->photo));
  EXPECT_EQ(controller_->undoCount(), 1U);
  // The row of the match, with its thumbnail decoded.
  EXPECT_TRUE(panel.removeButton().get_mapped());
  EXPECT_FALSE(panel.pickButton().get_mapped());
  EXPECT_EQ(panel.photoName().get_text(), "ref_1700000000000.jpg");
  // The thumbnail is decoded on its own and may arrive after busy() has ended.
  EXPECT_TRUE(runMainLoopUntil([&] { return panel.thumbnail().hasPicture(); }, 30000));

  // Cancelling the chooser does nothing; remove clears the match.
  chooserAnswer_ = nullptr;
  panel.replaceButton().clicked();
  EXPECT_FALSE(panel.busy());
  panel.removeButton().clicked();
  EXPECT_EQ(legacyMatch(), std::nullopt);
  EXPECT_TRUE(panel.pickButton().get_mapped());
}

TEST_F(PhotoMatchPanelTest, UnsupportedPhotosAreRefusedFirstAlsoWhileBusy) {
  // The sleep keeps the first run going while further photos are offered.
  const auto slow = testing::countingFfmpeg(dir_, dir_ / "runs", "sleep 0.5");
  auto& panel = open(std::nullopt, true, nullptr, std::nullopt, slow);
  // Neither file exists, so the refusal must come from the name: one has an unsupported extension,
  // the other none.
  for (const std::string name : {"photo.tif", "photo"}) {
    panel.gradeFromReferencePhoto((dir_ / name).string());
    EXPECT_EQ(shownMessage(), currentTexts().photoUnsupported()) << name;
    EXPECT_FALSE(panel.busy()) << name;
  }
  // Replaces the earlier refusal, so the next check cannot pass on its text.
  host_->showMessage({});
  panel.gradeFromReferencePhoto((dir_ / "photo.png").string());
  ASSERT_TRUE(panel.busy());
  // The message shows that the extension is checked before the busy state.
  panel.gradeFromReferencePhoto((dir_ / "other.tif").string());
  EXPECT_EQ(shownMessage(), currentTexts().photoUnsupported());
  // A second supported photo while busy is ignored without a message.
  host_->showMessage({});
  panel.gradeFromReferencePhoto((dir_ / "shot.JPG").string());
  EXPECT_EQ(shownMessage().value_or(""), "");
  ASSERT_TRUE(waitIdle());
  ASSERT_TRUE(legacyMatch());
  // The ignored photo would have left a ".jpg" copy, so ".png" proves that the first one was
  // committed.
  EXPECT_EQ(fs::path(legacyMatch()->photo).extension(), ".png");
  EXPECT_EQ(controller_->undoCount(), 1U);
}

TEST_F(PhotoMatchPanelTest, FailuresKeepTheOldMatch) {
  const PhotoMatch old = matchOf("/photos/old.png", 0.7);
  // The photo itself is good; what fails is the reel, which has no segments.
  auto& empty = open(old, false);
  empty.gradeFromReferencePhoto((dir_ / "photo.png").string());
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(shownMessage(), currentTexts().colorMatchNoFrames());
  EXPECT_EQ(legacyMatch(), old);

  auto& unreadable = open(old);
  // The extension is supported, so this file passes the name check and fails when it is read.
  testing::writeFile(dir_ / "broken.png", "no picture");
  unreadable.gradeFromReferencePhoto((dir_ / "broken.png").string());
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(shownMessage(), currentTexts().photoUnreadable());
  EXPECT_EQ(legacyMatch(), old);
  EXPECT_FALSE(unreadable.thumbnail().hasPicture());  // old.png does not exist
}

TEST_F(PhotoMatchPanelTest, ReplacingKeepsTheStrengthAndADragIsOneUndoStep) {
  auto& panel = open(matchOf("/photos/old.png", 0.4));
  EXPECT_EQ(panel.strengthRow().numberBox().get_text(), "40%");
  panel.gradeFromReferencePhoto((dir_ / "photo.png").string());
  ASSERT_TRUE(waitIdle());
  ASSERT_TRUE(legacyMatch());
  // Replacing carries the old 0.4 over instead of going back to 1.
  EXPECT_EQ(legacyMatch()->strength, 0.4);
  EXPECT_NE(legacyMatch()->photo, "/photos/old.png");

  // Counted after the replacement, which is an undo step of its own.
  const auto steps = controller_->undoCount();
  // Three moves of one drag: the last value, 0.3, stays and the undo count rises by one, not
  // three.
  for (double v : {0.5, 0.6, 0.3}) {
    gboolean handled = FALSE;
    g_signal_emit_by_name(panel.strengthRow().slider().gobj(), "change-value", GTK_SCROLL_JUMP, v,
                          &handled);
  }
  EXPECT_EQ(legacyMatch()->strength, 0.3);
  EXPECT_EQ(controller_->undoCount(), steps + 1);
  EXPECT_EQ(panel.strengthRow().numberBox().get_text(), "30%");
}

TEST_F(PhotoMatchPanelTest, WithACallbackTheMatchAndKeyAreHandedOn) {
  std::vector<std::pair<std::optional<PhotoMatch>, std::optional<std::string>>> changes;
  auto& panel = open(
      std::nullopt, true,
      [&](const std::optional<PhotoMatch>& m, const std::optional<std::string>& k) {
        changes.emplace_back(m, k);
      },
      matchOf("/photos/node.png", 0.6));
  // The composition holds no match here, so this one can come only from the property.
  EXPECT_EQ(panel.currentMatch()->photo, "/photos/node.png");
  gboolean handled = FALSE;
  g_signal_emit_by_name(panel.strengthRow().slider().gobj(), "change-value", GTK_SCROLL_JUMP, 0.2,
                        &handled);
  ASSERT_EQ(changes.size(), 1U);
  EXPECT_EQ(changes[0].first->strength, 0.2);
  // A strength change is handed on with a key, a removal without one.
  EXPECT_EQ(changes[0].second, "grade-match-strength");
  panel.removeButton().clicked();
  EXPECT_EQ(changes.back().first, std::nullopt);
  EXPECT_EQ(changes.back().second, std::nullopt);
  EXPECT_EQ(legacyMatch(), std::nullopt);  // the composition is not touched
  // With a callback the panel commits nothing itself; recording an undo step is left to the
  // receiver.
  EXPECT_EQ(controller_->undoCount(), 0U);
}

TEST_F(PhotoMatchPanelTest, DroppedPhotosGradeAndShowTheHover) {
  auto& panel = open();
  dragOver(panel);
  EXPECT_TRUE(panel.dropHover());
  dropUris(panel, {Glib::filename_to_uri((dir_ / "photo.png").string()),
                   Glib::filename_to_uri((dir_ / "shot.JPG").string())});
  EXPECT_FALSE(panel.dropHover());
  EXPECT_TRUE(panel.busy());
  ASSERT_TRUE(waitIdle());
  ASSERT_TRUE(legacyMatch());
  EXPECT_EQ(fs::path(legacyMatch()->photo).extension(), ".png");  // the first file
  // Every control is reachable with Tab.
  const auto stops = testing::tabStops(window_->window(), 8);
  EXPECT_TRUE(testing::reaches(stops, panel.replaceButton()));
  EXPECT_TRUE(testing::reaches(stops, panel.removeButton()));
  EXPECT_TRUE(testing::reaches(stops, panel.strengthRow().slider()));
}

TEST_F(PhotoMatchPanelTest, TheMatchReachesAnOpenEditorOnlyAfterThePanelCloses) {
  // Slow enough that the run is still going when the window is closed below.
  const auto slow = testing::countingFfmpeg(dir_, dir_ / "runs", "sleep 0.3");
  open(std::nullopt, true, nullptr, std::nullopt, slow)
      .gradeFromReferencePhoto((dir_ / "photo.png").string());
  window_.reset();  // the panel closes; the editor stays
  ASSERT_TRUE(runMainLoopUntil([&] { return legacyMatch().has_value(); }, 60000));

  // The log already holds the first run's lines, so the second run is measured from here: one
  // photo and six frames add 7.
  const int runsBefore = testing::lineCount(dir_ / "runs");
  open(std::nullopt, true, nullptr, std::nullopt, slow)
      .gradeFromReferencePhoto((dir_ / "photo.png").string());
  // Expiry right after the resets shows that the run in flight does not keep the controller alive.
  std::weak_ptr<TimelineController> weak = controller_;
  window_.reset();
  controller_.reset();  // the editor closed too
  EXPECT_TRUE(weak.expired());
  // The photo and six frames are read; the run then ends with nothing to
  // commit to.
  ASSERT_TRUE(
      runMainLoopUntil([&] { return testing::lineCount(dir_ / "runs") == runsBefore + 7; }, 60000));
  // The line count does not tell whether the result has been delivered, so the loop runs on for a
  // while to let that happen with the panel and controller gone. Nothing is asserted afterwards;
  // the test passes if this does not crash.
  testing::pumpFor(2000);
}

}  // namespace photo_match_panel_test
}  // namespace tandrel
