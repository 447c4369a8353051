/*
 * Runs the voice recorder dialog to its end: a take saved to the library and placed on the reel, a
 * failed save, closing in the middle of a recording, and a missing microphone. open() starts the
 * dialog through pickAndAddLibraryAudio(), and the tests then compare the library rows, the clips
 * of controller_ and the take file. Two tests keep the fixture's ffmpeg, the others use a script
 * from fakeFfmpeg() that copies a prepared file. The dialog deletes itself once answered, so tests
 * wait with gone() before they check what it left behind.
 */
#include "editor/ui/audio/voice_recorder_dialog.h"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/mic_recorder.h"
#include "audio_tools_fixture.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/weak_widget.h"
#include "core/audio_library_repository.h"
#include "core/db/db_session.h"
#include "core/main_loop.h"
#include "l10n/current_texts.h"
#include "support/pulse_server.h"
#include "support/test_support.h"
#include "timeline/timed_clips.h"
#include "timeline/timeline_controller.h"
#include "timeline_fixtures.h"
#include "tool_test_support.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using Phase = VoiceRecorderDialog::Phase;

class VoiceRecorderDialogTest : public testing::AudioToolsFixture {
 protected:
  // A test that stopped early can leave the dialog open. It is closed here, while controller_ and
  // the other members still exist. closedRef_ has to be asked first, since dialog_ is not cleared
  // when the dialog deletes itself.
  ~VoiceRecorderDialogTest() override {
    if (closedRef_ && closedRef_->get() != nullptr) dialog_->dismiss();
    testing::settle();
  }

  // An ffmpeg that puts the file at its output, then waits for "q".
  void fakeFfmpeg(const fs::path& content) {
    // The empty loop leaves the last argument, the output path, in out. head then blocks until a
    // byte arrives on stdin or stdin closes, which keeps the process running like a real
    // recording.
    locator_ = testing::locatorWith(
        {{Tool::ffmpeg, testing::script(media_, "ffmpeg",
                                        "for out; do :; done\ncp '" + content.string() +
                                            "' \"$out\"\nhead -c 1 >/dev/null")}});
  }
  // A WAV of silence of that length (8 kHz mono).
  fs::path silence(int seconds) {
    const fs::path file = media_ / ("silence_" + std::to_string(seconds) + ".wav");
    // This runs the ffmpeg found on the PATH, not the one of locator_, which may already be the
    // fake script.
    const std::string command = "ffmpeg -v error -y -f lavfi -i anullsrc=r=8000:cl=mono -t " +
                                std::to_string(seconds) + " -c:a pcm_s16le '" + file.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return file;
  }

  // The old controller is replaced here, so an earlier dialog must be gone before this is called
  // again.
  VoiceRecorderDialog& open(int64_t atMs = 2000) {
    controller_ = testing::makeController({testing::seg("a", 0, 10000)});
    dialog_ = pickAndAddLibraryAudio(*context_, container(), *controller_, atMs);
    closedRef_.emplace(*dialog_);
    return *dialog_;
  }
  // Record, then wait until it runs.
  void recordUntilRunning() {
    dialog_->record();
    // A failed start also ends this wait, so the next line can show the error instead of running
    // into a timeout.
    ASSERT_TRUE(waitFor([&] { return dialog_->phase() != Phase::starting; }));
    ASSERT_EQ(dialog_->phase(), Phase::recording) << dialog_->error().value_or("");
  }
  std::vector<AudioLibraryRow> rows() const {
    return db_->run([](DbSession& s) { return s.selectRows<AudioLibraryRow>(); });
  }
  fs::path audioDir() const { return dir_ / "data" / "audio"; }
  // Files in the library folder.
  std::vector<std::string> takes() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(audioDir(), ec))
      names.push_back(entry.path().filename().string());
    return names;
  }
  // The dialog went away (answered and deleted).
  bool gone() {
    return waitFor([&] { return closedRef_ && closedRef_->get() == nullptr; });
  }

  std::unique_ptr<TimelineController> controller_;
  VoiceRecorderDialog* dialog_ = nullptr;
  // The open dialog, null once it deleted itself.
  std::optional<WeakWidget> closedRef_;
};

TEST_F(VoiceRecorderDialogTest, RecordsAndSavesATakeFromTheMicrophone) {
  testing::PulseServer pulse;
  ASSERT_TRUE(pulse.available()) << pulse.log();
  auto& dialog = open(2000);
  EXPECT_EQ(dialog.phase(), Phase::idle);
  EXPECT_EQ(dialog.timeLabel().get_text(), "00:00.000");
  EXPECT_EQ(dialog.micIcon().name(), "mic_none");
  dialog.record();
  EXPECT_EQ(dialog.phase(), Phase::starting);
  EXPECT_FALSE(dialog.recordButton().get_sensitive());
  EXPECT_FALSE(dialog.cancelButton().get_sensitive());
  ASSERT_TRUE(waitFor([&] { return dialog.phase() != Phase::starting; }));
  ASSERT_EQ(dialog.phase(), Phase::recording) << dialog.error().value_or("");
  EXPECT_EQ(dialog.micIcon().name(), "mic");
  EXPECT_TRUE(dialog.recordButton().get_sensitive());
  const std::string early = dialog.timeLabel().get_text();
  ASSERT_TRUE(waitFor([&] { return dialog.timeLabel().get_text() != early; }));
  const fs::path take = *dialog.takePath();
  // Sound arrives late from a server on a loaded machine: wait for a second
  // of it in the file, not for the clock.
  ASSERT_TRUE(waitFor([&] {
    std::error_code ec;
    // On an error file_size returns the largest value, which would pass the comparison, so ec is
    // checked too. 96044 is a 44-byte header plus 96000 bytes of sound.
    return fs::file_size(take, ec) > 96044 && !ec;
  }));
  EXPECT_EQ(take.parent_path(), audioDir());
  EXPECT_EQ(take.filename().string().rfind("rec_", 0), 0u);

  dialog.recordButton().clicked();
  EXPECT_EQ(dialog.phase(), Phase::saving);
  EXPECT_FALSE(dialog.recordButton().get_sensitive());
  ASSERT_TRUE(gone()) << dialog.error().value_or("") << "\n"
                      << testing::joinedText(dialog.recorder().errorTail(), "\n");
  const auto saved = rows();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].kind, "voiceOver");
  EXPECT_EQ(saved[0].path, take.string());
  EXPECT_GE(saved[0].durationMs, 1000);
  EXPECT_EQ(saved[0].title.rfind("Voice-over 00:0", 0), 0u);
  // The take is on the reel at the time, selected, one undo step.
  const auto& clips = controller_->composition().audioClips;
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips[0].path, take.string());
  EXPECT_EQ(clips[0].start, 2000);
  EXPECT_EQ(clips[0].role, AudioRole::voiceOver);
  EXPECT_EQ(controller_->undoCount(), 1u);
}

TEST_F(VoiceRecorderDialogTest, TheTakeIsTitledAndPlacedWithItsLength) {
  struct Case {
    const char* name;
    int seconds;
    const char* title;
    int64_t clipMs;
  };
  // 125 s is 2 * 60 + 5, so the title says 02:05 and the clip lasts 125000 ms. A take of unknown
  // length is titled 00:00 and gets a clip of 3000 ms.
  for (const Case& c : {Case{"125 s", 125, "Voice-over 02:05", 125000},
                        Case{"no length", 0, "Voice-over 00:00", 3000}}) {
    SCOPED_TRACE(c.name);
    fs::path content;
    if (c.seconds > 0) {
      content = silence(c.seconds);
    } else {
      // Over 1024 bytes, yet no samples: ffprobe knows no length.
      content = media_ / "empty.wav";
      std::string wav = "RIFF" + std::string(4, '\0') + "WAVE";
      // The length is given explicitly, since a string made from the literal alone would end at
      // its first NUL.
      wav += std::string("fmt ") +
             std::string("\x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0", 20);
      // The 2000 bytes of padding bring the file to 2052 bytes, while the data chunk stays empty.
      wav += std::string("junk") + std::string("\xd0\x07\0\0", 4) + std::string(2000, '\0');
      wav += std::string("data") + std::string(4, '\0');
      testing::writeFile(content, wav);
    }
    fakeFfmpeg(content);
    // Drops the container of the previous round, so that open() works with the new locator_.
    container_.reset();
    auto& dialog = open(1000);
    recordUntilRunning();
    dialog.stopAndSave();
    ASSERT_TRUE(gone()) << dialog.error().value_or("");
    const auto& clips = controller_->composition().audioClips;
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0].duration, c.clipMs);
    EXPECT_EQ(clips[0].label, c.title);
    // The database outlives the round; an empty table makes both cases start alike.
    db_->run([](DbSession& s) { s.customStatement("DELETE FROM audio_library"); });
  }
}

TEST_F(VoiceRecorderDialogTest, AFailedSaveKeepsTheTakeUntilCancel) {
  // 44 bytes: a header without sound.
  testing::writeFile(media_ / "header.wav", std::string(44, '\0'));
  fakeFfmpeg(media_ / "header.wav");
  auto& dialog = open();
  recordUntilRunning();
  const fs::path take = *dialog.takePath();
  dialog.stopAndSave();
  // A failed save brings the dialog back to idle instead of closing it, and Cancel then has to
  // delete the file.
  ASSERT_TRUE(waitFor([&] { return dialog.phase() == Phase::idle; }));
  EXPECT_EQ(dialog.error(), currentTexts().microphoneUnavailable());
  EXPECT_TRUE(dialog.errorLabel().get_visible());
  EXPECT_TRUE(dialog.recordButton().get_sensitive());
  EXPECT_TRUE(fs::exists(take));
  dialog.cancelButton().clicked();
  ASSERT_TRUE(gone());
  EXPECT_TRUE(waitFor([&] { return !fs::exists(take); }));
  EXPECT_TRUE(rows().empty());
  EXPECT_TRUE(controller_->composition().audioClips.empty());
}

TEST_F(VoiceRecorderDialogTest, ClosingWhileRecordingDiscardsTheTake) {
  // Escape, the dialog's own close, and the editor going away.
  enum class Way { escape, cancel, contextGone };
  const fs::path content = silence(2);
  for (Way way : {Way::escape, Way::cancel, Way::contextGone}) {
    SCOPED_TRACE(int(way));
    fakeFfmpeg(content);
    container_.reset();
    Gtk::Box* context = context_;
    if (way == Way::contextGone) {
      // The dialog gets a box of its own, so that deleting it below leaves the fixture's context_
      // alive.
      context = Gtk::make_managed<Gtk::Box>();
      context_->pack_start(*context);
      context->show();
    }
    controller_ = testing::makeController({testing::seg("a", 0, 10000)});
    dialog_ = pickAndAddLibraryAudio(*context, container(), *controller_, 0);
    closedRef_.emplace(*dialog_);
    recordUntilRunning();
    const fs::path take = *dialog_->takePath();
    // Read while the dialog lives: the recorder cannot be asked once it is gone.
    const int pid = dialog_->recorder().pid();
    ASSERT_GT(pid, 0);
    switch (way) {
      case Way::escape:
        // GTK sends this response for Escape and for the window's close button.
        dialog_->response(Gtk::RESPONSE_DELETE_EVENT);
        break;
      case Way::cancel:
        dialog_->cancelButton().clicked();
        break;
      case Way::contextGone:
        delete context;
        break;
    }
    ASSERT_TRUE(gone());
    // The end of the process and the removal of the file may follow the dialog's deletion, so both
    // are waited for.
    EXPECT_TRUE(waitFor([&] { return testing::processState(pid) == 0 && !fs::exists(take); }));
    EXPECT_FALSE(testing::processWithArguments("ffmpeg", take.string()));
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(controller_->composition().audioClips.empty());
  }
}

TEST_F(VoiceRecorderDialogTest, AMissingMicrophoneShowsItsText) {
  const testing::TempDir none;
  // The directory is empty, so no server can answer at this socket and the start must fail.
  testing::ScopedEnv server("PULSE_SERVER", "unix:" + (none / "no.sock").string());
  auto& dialog = open();
  dialog.record();
  // Idle is also the phase before recording, so the wait asks for an error as well.
  ASSERT_TRUE(waitFor([&] { return dialog.phase() == Phase::idle && dialog.error(); }));
  EXPECT_EQ(dialog.error(), currentTexts().microphoneUnavailable());
  EXPECT_EQ(dialog.micIcon().name(), "mic_none");
  EXPECT_FALSE(dialog.recorder().isRecording());
  EXPECT_TRUE(dialog.recordButton().get_sensitive());
}

}  // namespace
}  // namespace tandrel
