/*
 * Drives the audio library dialog and the import of a denoise model through their real widgets,
 * with a real database and media files made for the test. The dialog's list follows the database,
 * so a test writes a row or presses a button and then waits until the list shows the change.
 * show() opens the dialog with a callback that records the answer, while the tests of
 * addLibrarySound() look at what reaches the timeline instead. File choosers are answered from
 * chooserAnswer_, which must be set before the import starts, and each request is kept in
 * chooserCalls_.
 */
#include "editor/ui/audio/audio_library_dialog.h"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/togglebutton.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/audio_library_providers.h"
#include "audio/mix_filters.h"
#include "audio_fixtures.h"
#include "audio_tools_fixture.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/segmented_choice.h"
#include "controls/ui/text_input_dialog.h"
#include "core/app_paths.h"
#include "core/audio_library_repository.h"
#include "core/db/db_session.h"
#include "core/main_loop.h"
#include "editor/ui/audio/denoise_model_import.h"
#include "l10n/current_texts.h"
#include "preview/media_player.h"
#include "preview/mpv_media_player.h"
#include "support/manual_clock.h"
#include "support/media_fixtures.h"
#include "support/rnnoise_model.h"
#include "timeline/timed_clips.h"
#include "timeline/timeline_controller.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// createdSeconds decides the place in the list, since newer rows come first. Rows in one test
// should therefore have different values.
AudioLibraryRow libraryRow(const std::string& id, const std::string& title, const std::string& kind,
                           const std::string& path, int64_t createdSeconds,
                           int64_t durationMs = 5000) {
  AudioLibraryRow r;
  r.id = id;
  r.title = title;
  r.kind = kind;
  r.path = path;
  r.durationMs = durationMs;
  r.createdAt = DateTime::fromSeconds(createdSeconds);
  return r;
}

class AudioLibraryDialogTest : public testing::AudioToolsFixture {
 protected:
  AudioLibraryDialogTest() {
    tone_ = testing::makeTone(media_.path(), 1.0, 48000, "wav");
    repository_ = std::make_shared<AudioLibraryRepository>(db_);
    repository_->insert(libraryRow("m1", "Morning hello", "music", tone_.string(), 100, 75000));
    repository_->insert(libraryRow("m2", "Drums", "music", (media_ / "gone.wav").string(), 200));
    repository_->insert(libraryRow("s1", "Boom", "sfx", tone_.string(), 300));
    repository_->insert(libraryRow("v1", "Take", "voiceOver", tone_.string(), 400));
  }
  // An open dialog is dismissed here, and settle() runs while the members that its callback writes
  // to still exist.
  ~AudioLibraryDialogTest() override {
    if (dialog_ != nullptr) dialog_->dismiss();
    testing::settle();
  }

  // Opens the dialog and returns once rows are listed, so the first tab needs at least one
  // matching row. The check is an EXPECT because ASSERT cannot be used in a function that returns
  // a value.
  AudioLibraryDialog& show() {
    dialog_ = showAudioLibraryDialog(
        *context_, container(),
        [this](std::optional<AudioLibraryChoice> choice) {
          // dialog_ is cleared with the answer, so that neither listed() nor the destructor
          // touches a dialog that has closed.
          result_ = std::move(choice);
          answered_ = true;
          dialog_ = nullptr;
        },
        mpvMediaPlayers(mainLoopTimerClock(), {.audioOutput = "null", .video = false}));
    EXPECT_TRUE(waitFor([&] { return listed().size() > 0; }));
    return *dialog_;
  }
  // Gives no titles while the dialog or its list is absent, which lets a wait poll it at any
  // moment.
  std::vector<std::string> listed() {
    std::vector<std::string> titles;
    if (dialog_ == nullptr || dialog_->list() == nullptr) return titles;
    for (const auto& r : dialog_->list()->rows()) titles.push_back(r.title);
    return titles;
  }
  bool lists(const std::vector<std::string>& titles) {
    return waitFor([&] { return listed() == titles; });
  }
  // The index counts rows in their listed order. A row that is not near the visible part may have
  // no line, and the throw then fails the test with the index instead of following a null pointer.
  // Tests fetch the line anew for each use, since a change of the list may replace it.
  AudioLibraryLine& line(size_t index) {
    AudioLibraryLine* found = dialog_->list()->lineOf(index);
    if (found == nullptr) throw std::runtime_error("no line " + std::to_string(index));
    return *found;
  }

  fs::path tone_;
  std::shared_ptr<AudioLibraryRepository> repository_;
  AudioLibraryDialog* dialog_ = nullptr;
  std::optional<AudioLibraryChoice> result_;
  // Tells "closed without a choice" from "not answered yet", as result_ is empty in both cases.
  bool answered_ = false;
};

TEST_F(AudioLibraryDialogTest, TabsAndQueryListTheMatchingRows) {
  auto& dialog = show();
  EXPECT_EQ(listed(), (std::vector<std::string>{"Drums", "Morning hello"}));
  dialog.kindSelector().segmentOf("sfx")->clicked();
  EXPECT_TRUE(lists({"Boom"}));
  EXPECT_EQ(dialog.kind(), "sfx");
  // The query applies at every keystroke and stays across tabs.
  dialog.searchField().set_text("HEL");
  // The text was typed in the sfx tab and still filters here. "HEL" finds "Morning hello", so the
  // match ignores case and may lie inside the title.
  dialog.kindSelector().segmentOf("music")->clicked();
  EXPECT_TRUE(lists({"Morning hello"}));
  EXPECT_EQ(dialog.query(), "HEL");
  dialog.searchField().set_text("nothing like it");
  // The list may be null for a moment while it changes, hence the check before it is asked.
  EXPECT_TRUE(waitFor([&] { return dialog.list() && dialog.list()->showsEmptyState(); }));
  // A write reaches the open list.
  dialog.searchField().set_text("");
  EXPECT_TRUE(lists({"Drums", "Morning hello"}));
  addAudioLibraryItem(*repository_, 1000, "music", tone_.string(), "Fresh");
  EXPECT_TRUE(lists({"Fresh", "Drums", "Morning hello"}));
}

// A subtitle joins length, licence and tags in this order and leaves out the empty ones. 75000 ms
// reads as 01:15 and 5000 ms as 00:05.
TEST_F(AudioLibraryDialogTest, LinesShowLengthLicenceTagsAndAMissingFile) {
  auto& dialog = show();
  ASSERT_TRUE(repository_->setTags("m1", "calm, piano").get());
  // Written straight to the table, so the line has to notice a change that did not come through
  // the dialog.
  db_->run([](DbSession& s) {
    s.update(AudioLibraryCompanion().set(&AudioLibraryRow::license, std::string("AI (speech)")),
             "\"id\" = ?", {std::string("m1")});
  });
  // Both writes reach the line (each can arrive on its own).
  ASSERT_TRUE(waitFor([&] {
    return line(1).subtitle().find("calm") != std::string::npos &&
           line(1).subtitle().find("AI (speech)") != std::string::npos;
  }));
  EXPECT_EQ(line(1).title(), "Morning hello");
  EXPECT_EQ(line(1).subtitle(), "01:15 \u2022 AI (speech) \u2022 calm, piano");
  EXPECT_EQ(line(0).subtitle(), "00:05 \u2022 " + currentTexts().fileMissing());
  (void)dialog;
}

TEST_F(AudioLibraryDialogTest, ListeningFollowsThePlayingId) {
  auto& dialog = show();
  // A file that cannot be opened leaves the playing id alone.
  line(0).playButton().clicked();
  // There is no change to wait for when a file fails to open, so the test lets pending work run
  // and then looks.
  testing::settle();
  EXPECT_EQ(dialog.playingId(), std::nullopt);

  line(1).playButton().clicked();
  ASSERT_TRUE(waitFor([&] { return dialog.playingId() == "m1"; }));
  EXPECT_EQ(line(1).playIcon().name(), "stop");
  EXPECT_EQ(line(0).playIcon().name(), "play_arrow");
  // The preview goes on across tabs; pressing its row again stops it.
  dialog.kindSelector().segmentOf("sfx")->clicked();
  ASSERT_TRUE(lists({"Boom"}));
  EXPECT_EQ(dialog.playingId(), "m1");
  dialog.kindSelector().segmentOf("music")->clicked();
  ASSERT_TRUE(lists({"Drums", "Morning hello"}));
  line(1).playButton().clicked();
  // Stopping takes effect within the click and is checked at once, whereas starting has to wait
  // for the player.
  EXPECT_EQ(dialog.playingId(), std::nullopt);
  EXPECT_EQ(line(1).playIcon().name(), "play_arrow");
}

TEST_F(AudioLibraryDialogTest, TagsAndDeleteWriteTheRow) {
  auto& dialog = show();
  // Reads the stored value from the database, independent of what the dialog shows. The row must
  // exist, as the result is used without a null check.
  const auto tagsOf = [&](const std::string& id) {
    return db_->run(
        [id](DbSession& s) { return s.firstRowOrNull<AudioLibraryRow>("\"id\" = ?", {id})->tags; });
  };
  // Cancel stores nothing; an empty text is stored.
  auto* tags = dialog.editTags(line(1).row());
  tags->field().set_text("ignored");
  tags->dismiss();
  testing::settle();
  EXPECT_EQ(tagsOf("m1"), "");
  tags = dialog.editTags(line(1).row());
  // The spaces around the text are removed before it is stored.
  tags->field().set_text("  warm  ");
  tags->accept();
  ASSERT_TRUE(waitFor([&] { return tagsOf("m1") == "warm"; }));
  // The stored value is not enough here: the next editor is filled from the line's row, which
  // would still hold the old tags if the list had not caught up.
  ASSERT_TRUE(waitFor([&] { return line(1).row().tags == "warm"; }));
  tags = dialog.editTags(line(1).row());
  EXPECT_EQ(tags->field().get_text(), "warm");
  tags->field().set_text("");
  tags->accept();
  ASSERT_TRUE(waitFor([&] { return tagsOf("m1").empty(); }));

  // Delete takes the row at once and leaves the file.
  line(1).deleteButton().clicked();
  EXPECT_TRUE(lists({"Drums"}));
  EXPECT_TRUE(fs::exists(tone_));
}

// Sounds are added at 2000 ms of a 10 s reel. The tab the row is chosen from decides the role of
// the new clip.
TEST_F(AudioLibraryDialogTest, UseAnswersTheRowWithTheRoleOfTheTab) {
  auto controller = std::make_shared<TimelineController>(
      std::make_shared<testing::FakeReelStore>(),
      EditorSnapshot{testing::reelOf({testing::seg("s", 0, 10000)}), {}},
      std::make_shared<testing::ManualClock>());
  // Closing commits nothing.
  dialog_ = addLibrarySound(
      *context_, container(), controller, 2000,
      mpvMediaPlayers(mainLoopTimerClock(), {.audioOutput = "null", .video = false}));
  ASSERT_TRUE(waitFor([&] { return !listed().empty(); }));
  dialog_->closeButton().clicked();
  // addLibrarySound() has its own callback, which does not clear dialog_. Without this line the
  // destructor would dismiss a dialog that has already closed.
  dialog_ = nullptr;
  testing::settle();
  EXPECT_FALSE(controller->canUndo());

  dialog_ = addLibrarySound(
      *context_, container(), controller, 2000,
      mpvMediaPlayers(mainLoopTimerClock(), {.audioOutput = "null", .video = false}));
  ASSERT_TRUE(waitFor([&] { return !listed().empty(); }));
  dialog_->kindSelector().segmentOf("voiceOver")->clicked();
  ASSERT_TRUE(lists({"Take"}));
  line(0).useButton().clicked();
  dialog_ = nullptr;
  testing::settle();
  ASSERT_EQ(controller->composition().audioClips.size(), 1u);
  const AudioClip clip = controller->composition().audioClips.toVector()[0];
  EXPECT_EQ(clip.role, AudioRole::voiceOver);
  EXPECT_EQ(clip.start, 2000);
  EXPECT_EQ(clip.path, tone_.string());
  // The new clip is selected as well, so the user can go on to adjust it.
  EXPECT_EQ(controller->primarySelection()->id, clip.id);
  controller->undo();
  EXPECT_TRUE(controller->composition().audioClips.empty());
}

// Both ways of closing must call back with an empty choice. answered_ is reset in each round, as
// the second would otherwise pass on the first one's answer.
TEST_F(AudioLibraryDialogTest, CloseAndEscapeAnswerNothing) {
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape);
    answered_ = false;
    auto& dialog = show();
    if (escape) {
      // A key press goes to the focused widget of an active window, so both are set up before
      // Escape is sent.
      testing::activateWindow(dialog);
      dialog.searchField().grab_focus();
      testing::tapKey(dialog, GDK_KEY_Escape);
    } else {
      dialog.closeButton().clicked();
    }
    ASSERT_TRUE(waitFor([&] { return answered_; }));
    EXPECT_EQ(result_, std::nullopt);
  }
}

// The second of three files has a picture but no sound. The first is already imported by then and
// stays, while the third, a valid mp3, must not be reached.
TEST_F(AudioLibraryDialogTest, ImportStopsAtTheFirstFailureWithOneMessage) {
  const fs::path video = media_ / "video.mp4";
  testing::makeMedia({"-f", "lavfi", "-i", "testsrc2=s=64x64:d=0.4", "-pix_fmt", "yuv420p"}, video);
  const auto third = testing::makeTone(media_.path(), 0.5, 8000, "mp3");
  auto& dialog = show();
  dialog.kindSelector().segmentOf("sfx")->clicked();
  chooserAnswer_ = nlohmann::json::array({{{"path", tone_.string()}, {"name", "tone.wav"}},
                                          {{"path", video.string()}, {"name", "video.mp4"}},
                                          {{"path", third.string()}, {"name", "tone.mp3"}}});
  dialog.importButton().clicked();
  ASSERT_EQ(chooserCalls_.size(), 1u);
  EXPECT_EQ(chooserCalls_[0].first, "openFiles");
  // The outer brackets keep the macro from splitting the braced list at its commas.
  EXPECT_EQ(chooserCalls_[0].second["acceptedTypeGroups"],
            (nlohmann::json{{{"label", currentTexts().audio()},
                             {"extensions", {"mp3", "m4a", "wav", "aac", "flac", "ogg"}}}}));
  ASSERT_TRUE(waitFor([&] { return !message().empty(); }));
  EXPECT_EQ(message(), currentTexts().fileHasNoAudio());
  EXPECT_TRUE(messageIsError());
  // The title is the file name without its extension, and the import goes to the open tab, ahead
  // of the older "Boom".
  EXPECT_TRUE(lists({"tone", "Boom"}));
  const fs::path library = dir_ / "data" / "audio";
  // One copied file shows that the failed video left nothing behind and that the third file was
  // not tried.
  EXPECT_EQ(std::distance(fs::directory_iterator(library), fs::directory_iterator()), 1);
}

TEST_F(AudioLibraryDialogTest, KeyboardReachesEveryButtonAndArrowsMoveThroughTheList) {
  auto& dialog = show();
  testing::activateWindow(dialog);
  testing::settle();
  // Arrow keys move between lines laid out on screen.
  ASSERT_TRUE(waitFor([&] {
    return dialog.list()->lineOf(1) != nullptr && line(1).useButton().get_mapped() &&
           line(1).useButton().get_allocated_height() > 1;
  }));
  // An arrow key keeps the column: from the use button of one line it goes to the use button of
  // the next.
  line(0).useButton().grab_focus();
  testing::tapKey(dialog, GDK_KEY_Down);
  EXPECT_TRUE(waitFor([&] { return line(1).useButton().is_focus(); }));
  testing::tapKey(dialog, GDK_KEY_Up);
  EXPECT_TRUE(waitFor([&] { return line(0).useButton().is_focus(); }));

  std::set<Gtk::Widget*> stops;
  dialog.searchField().grab_focus();
  // Starting from the search field, each Tab must move the focus to another widget, so a widget
  // that traps it fails at its step. The set collects the stops without regard to their order.
  for (int i = 0; i < 20; ++i) {
    Gtk::Widget* before = dialog.get_focus();
    testing::tapKey(dialog, GDK_KEY_Tab);
    ASSERT_TRUE(waitFor([&] { return dialog.get_focus() != before; })) << "Tab " << i;
    if (Gtk::Widget* focus = dialog.get_focus()) stops.insert(focus);
  }
  // The casts give the braced list one common element type, which the loop needs.
  for (Gtk::Widget* button : {static_cast<Gtk::Widget*>(&line(0).playButton()),
                              static_cast<Gtk::Widget*>(&line(1).tagsButton()),
                              static_cast<Gtk::Widget*>(&line(1).deleteButton()),
                              static_cast<Gtk::Widget*>(&dialog.importButton()),
                              static_cast<Gtk::Widget*>(&dialog.closeButton())}) {
    EXPECT_TRUE(stops.contains(button)) << button->get_tooltip_text();
  }
}

// 500 added rows and the two music rows of the fixture make 502, yet fewer than 20 lines may
// exist.
TEST_F(AudioLibraryDialogTest, LinesAreMadeForTheVisiblePartOnly) {
  db_->run([](DbSession& s) {
    for (int i = 0; i < 500; ++i) {
      // The times from 1000 upwards make these rows newer than m1 and m2, so "Morning hello" comes
      // last, at index 501.
      AudioLibraryRow r = libraryRow("bulk" + std::to_string(i), "Bulk " + std::to_string(i),
                                     "music", "/nowhere.wav", 1000 + i);
      s.insert(r);
    }
  });
  auto& dialog = show();
  ASSERT_TRUE(waitFor([&] { return listed().size() == 502; }));
  EXPECT_LT(dialog.list()->lineCount(), 20u);
  // The last row gets a line once it is scrolled to.
  dialog.list()->focusRow(501, 0);
  testing::settle();
  EXPECT_EQ(line(501).title(), "Morning hello");
}

class DenoiseImportTest : public testing::AudioToolsFixture {
 protected:
  // The place where an installed model is expected, under the data directory of this test.
  fs::path model() const { return denoiseModelFile(AppPaths(dir_ / "data", dir_ / "work")); }
  // The counter starts at zero for each import, so installed_ tells whether the latest one
  // reported success.
  void import() {
    installed_ = 0;
    importDenoiseModel(*context_, container(), [this] { ++installed_; });
  }
  int installed_ = 0;
};

TEST_F(DenoiseImportTest, OnlyAModelFfmpegAcceptsIsInstalled) {
  // Cancelled: nothing at all.
  chooserAnswer_ = nullptr;
  import();
  testing::settle();
  ASSERT_EQ(chooserCalls_.size(), 1u);
  EXPECT_EQ(chooserCalls_[0].first, "openFile");
  EXPECT_EQ(chooserCalls_[0].second["acceptedTypeGroups"],
            (nlohmann::json{{{"label", currentTexts().denoiseModel()}, {"extensions", {"rnnn"}}}}));
  EXPECT_EQ(message(), "");
  // Cancelling must not even create the directory for the model.
  EXPECT_FALSE(fs::exists(model().parent_path()));

  const auto good = media_ / "good.rnnn";
  testing::writeRnnoiseModel(good);
  chooserAnswer_ = {{"path", good.string()}, {"name", "good.rnnn"}};
  import();
  ASSERT_TRUE(waitFor([&] { return !message().empty(); }));
  EXPECT_EQ(message(), currentTexts().denoiseModelInstalled());
  EXPECT_EQ(installed_, 1);
  EXPECT_EQ(testing::readFile(model()), testing::readFile(good));

  const auto garbage = media_ / "garbage.rnnn";
  testing::writeFile(garbage, "garbage\n");
  chooserAnswer_ = {{"path", garbage.string()}, {"name", "garbage.rnnn"}};
  import();
  // Waits for an error and not just for some text, because the message of the successful import
  // may still be there.
  ASSERT_TRUE(waitFor([&] { return messageIsError(); }));
  EXPECT_EQ(message(), currentTexts().denoiseModelInvalid());
  EXPECT_EQ(installed_, 0);
  // A refused file leaves the model installed before it byte for byte in place.
  EXPECT_EQ(testing::readFile(model()), testing::readFile(good));
}

}  // namespace
}  // namespace tandrel
