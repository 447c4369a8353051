/*
 * Tests microphone recording from the FFmpeg command line to the finished WAV file. One test
 * captures a tone from a private sound server; the others put shell scripts in FFmpeg's place to
 * force small files, ignored signals and early exits. Start and stop report through callbacks that
 * arrive while the main loop runs, so each test starts an action, runs the loop until its outcome
 * is done and then checks state, process and file. With a manual clock the recorder's own waits
 * end when the test says so, while file and process waits use real time.
 */
#include "audio/mic_recorder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/app_failure.h"
#include "core/ffmpeg_service.h"
#include "core/logging.h"
#include "core/main_loop.h"
#include "core/media_probe.h"
#include "core/process_runner.h"
#include "l10n/current_texts.h"
#include "support/manual_clock.h"
#include "support/pulse_server.h"
#include "support/test_support.h"
#include "tool_test_support.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// The limit of a wait, not its length: the loops end as soon as their condition holds.
constexpr int kWaitMs = 20000;

// The outcome of one start or stop.
struct Outcome {
  // Kept apart from the error, because a null error after the call means success.
  bool done = false;
  std::exception_ptr error;

  MicRecorder::Done callback() {
    // The callback holds this, so the Outcome must stay in place and outlive the action it was
    // given to.
    return [this](std::exception_ptr e) {
      done = true;
      error = e;
    };
  }
  std::string message() const { return error ? userMessageOf(error) : ""; }
};

// Records the "MicRecorder" WARNING records while it lives.
class MicWarnings {
 public:
  MicWarnings() {
    // The listener points back at this object, so it has to be removed before the object goes; the
    // destructor does that.
    id_ = addLogListener([this](const LogRecord& record) {
      if (record.loggerName == "MicRecorder" && record.level == log_level::kWarning)
        messages.push_back(record.message);
    });
  }
  ~MicWarnings() { removeLogListener(id_); }
  std::vector<std::string> messages;

 private:
  int id_;
};

bool waitDone(const Outcome& outcome) {
  // False on timeout. Running the loop here is what lets the callback arrive at all.
  return runMainLoopUntil([&] { return outcome.done; }, kWaitMs);
}

bool processGone(int pid) {
  // A state of 0 stands for a process that no longer exists.
  return runMainLoopUntil([&] { return testing::processState(pid) == 0; }, kWaitMs);
}

// The 16-bit samples of a PCM WAV file and its format.
struct WavPcm {
  int rate = 0;
  int channels = 0;
  int bits = 0;
  std::vector<int16_t> samples;
};

// The bytes are copied because a field in the file need not be aligned. WAV numbers are
// little-endian and taken as they lie, which fits a little-endian host. The caller must make sure
// that four bytes are there.
uint32_t le32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}
uint16_t le16(const std::string& bytes, size_t at) {
  uint16_t v = 0;
  std::memcpy(&v, bytes.data() + at, 2);
  return v;
}

// Walks the chunks up to "data". A file that is too short or does not begin with "RIFF" gives the
// empty default, so the checks on rate and length then fail instead of the read.
WavPcm readWav(const fs::path& file) {
  const std::string bytes = testing::readFile(file);
  WavPcm wav;
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0) return wav;
  // Past "RIFF", the size field and the form type.
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::string id = bytes.substr(at, 4);
    size_t size = le32(bytes, at + 4);
    const size_t body = at + 8;
    if (id == "fmt ") {
      wav.channels = le16(bytes, body + 2);
      wav.rate = int(le32(bytes, body + 4));
      wav.bits = le16(bytes, body + 14);
    } else if (id == "data") {
      // The header of an unfinished recording can announce more data than the file holds, so the
      // size is cut to what is there.
      size = std::min(size, bytes.size() - body);
      wav.samples.resize(size / 2);
      std::memcpy(wav.samples.data(), bytes.data() + body, wav.samples.size() * 2);
      break;
    }
    // Chunks start at even offsets: one of 3 bytes is followed by a padding byte.
    at = body + size + (size & 1);
  }
  return wav;
}

// The tone's frequency from its rising zero crossings.
double frequencyOf(const WavPcm& wav) {
  // n rising crossings enclose n - 1 periods, so 441 crossings over 48000 samples at 48 kHz give
  // 440 Hz. Measuring between crossings leaves out the partial periods at both ends.
  int crossings = 0;
  size_t first = 0, last = 0;
  for (size_t i = 1; i < wav.samples.size(); ++i) {
    if (wav.samples[i - 1] < 0 && wav.samples[i] >= 0) {
      if (crossings == 0) first = i;
      last = i;
      ++crossings;
    }
  }
  // One crossing encloses no period, and the span below would be 0.
  if (crossings < 2) return 0;
  return double(crossings - 1) * wav.rate / double(last - first);
}

class MicRecorderTest : public ::testing::Test {
 protected:
  // The expected messages are compared as text, so the language is fixed first.
  MicRecorderTest() { setCurrentTexts(AppLocalizations::forLocale("en")); }

  // The fixture does not make the "audio" folder, so a capture can write there only once the
  // recorder has made it.
  fs::path take(const std::string& name = "take.wav") const { return dir_ / "audio" / name; }

  TempDir dir_;
};

TEST_F(MicRecorderTest, CommandLineCapturesTheDefaultSourceAsMonoWav) {
  EXPECT_EQ(pulseInputArgs(), (std::vector<std::string>{"-f", "pulse", "-i", "default"}));
  EXPECT_EQ(pulseInputArgs("alsa_input.usb"),
            (std::vector<std::string>{"-f", "pulse", "-i", "alsa_input.usb"}));
  // The output path comes last, and the scripts below rely on that to find it.
  EXPECT_EQ(testing::joinedText(micRecordingArguments("/d/audio/rec_1.wav")),
            "-hide_banner -y -f pulse -i default -ac 1 -ar 48000 -c:a pcm_s16le "
            "/d/audio/rec_1.wav");
}

TEST_F(MicRecorderTest, RecordsTheDefaultSourceUntilStopped) {
  testing::PulseServer pulse;
  ASSERT_TRUE(pulse.available()) << pulse.log();
  auto recorder = MicRecorder::create(testing::locatorWith());
  EXPECT_EQ(recorder->elapsed().count(), 0);
  Outcome started;
  recorder->start(take().string(), started.callback());
  ASSERT_TRUE(waitDone(started));
  ASSERT_FALSE(started.error) << started.message() << testing::joinedText(recorder->errorTail());
  ASSERT_TRUE(recorder->isRecording());
  const int pid = recorder->pid();
  const auto early = recorder->elapsed();
  // The condition is never true, so this runs the loop for the full 1.5 s of real time.
  runMainLoopUntil([] { return false; }, 1500);
  const auto later = recorder->elapsed();
  EXPECT_GT(later, early);
  EXPECT_GE(later.count(), 1500);
  // A loaded machine's server can deliver late: wait for a second of sound.
  ASSERT_TRUE(runMainLoopUntil(
      [&] {
        // 96044 bytes are 48000 samples of 2 bytes and a 44-byte header. While the file is
        // missing, file_size returns the largest possible number, which passes the comparison, so
        // the error code has to be checked as well.
        std::error_code ec;
        return fs::file_size(take(), ec) > 96044 && !ec;
      },
      kWaitMs));

  Outcome stopped;
  recorder->stop(stopped.callback());
  // Recording ends for the caller with the call itself, before FFmpeg has finished, and the
  // elapsed time freezes at that moment.
  EXPECT_FALSE(recorder->isRecording());
  const auto atStop = recorder->elapsed();
  ASSERT_TRUE(waitDone(stopped));
  EXPECT_FALSE(stopped.error) << stopped.message();
  EXPECT_EQ(recorder->elapsed(), atStop);
  EXPECT_TRUE(processGone(pid));

  // The sine source delivers ahead of the wall clock: no length upper bound.
  const WavPcm wav = readWav(take());
  EXPECT_EQ(wav.rate, 48000);
  EXPECT_EQ(wav.channels, 1);
  EXPECT_EQ(wav.bits, 16);
  EXPECT_GE(wav.samples.size(), 48000u);
  // The source plays 440 Hz; 2 % allows 8.8 Hz either way.
  EXPECT_NEAR(frequencyOf(wav), 440.0, 440.0 * 0.02);
  // Reading the file back through FFmpeg shows that its duration can be found by a reader other
  // than the one above.
  const MediaProbe probe = FfmpegService(testing::locatorWith()).probe(take().string());
  EXPECT_GE(probe.durationMs, 1000);
}

TEST_F(MicRecorderTest, StartFailsWhenFfmpegCannotOpenTheSource) {
  struct Case {
    const char* name;
    std::optional<std::string> pulseServer;
    bool hasFfmpeg;
    std::string expected;
    bool warns;
  };
  const TempDir missing;
  // The socket path lies in a fresh, empty folder, so no server can be listening there. A missing
  // program has its own message and is not logged as a failed recording.
  const std::vector<Case> cases{
      {"no sound server", "unix:" + (missing / "none.sock").string(), true,
       currentTexts().microphoneUnavailable(), true},
      {"no ffmpeg", std::nullopt, false, currentTexts().binaryNotFound("ffmpeg"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScopedEnv server("PULSE_SERVER", c.pulseServer);
    ToolLocator locator = testing::locatorWith();
    if (!c.hasFfmpeg) {
      // Both are needed to hide an installed ffmpeg: a search path without programs, and a check
      // that accepts no file.
      locator.environment = {{"PATH", missing.path().string()}};
      locator.isExecutable = [](const std::string&) { return false; };
    }
    MicWarnings warnings;
    auto recorder = MicRecorder::create(locator);
    // FFmpeg gives up in about 0.1 s, but a loaded machine can stretch that
    // past the start's 700 ms: then the recording ends by itself instead.
    Outcome started, ended;
    // Set before the start, so that an early end cannot slip by unheard.
    recorder->onEndedByItself = ended.callback();
    recorder->start(take().string(), started.callback());
    ASSERT_TRUE(runMainLoopUntil([&] { return started.error || ended.done; }, kWaitMs));
    // From here on both ways of failing are checked through one outcome.
    if (!started.error) started = ended;
    EXPECT_EQ(started.message(), c.expected);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(recorder->pid(), -1);
    if (c.warns) {
      ASSERT_EQ(warnings.messages.size(), 1u);
      // rfind from position 0 tests for the prefix; the text after it is FFmpeg's own and may
      // vary.
      EXPECT_EQ(warnings.messages[0].rfind("mic recording failed: ", 0), 0u);
      // The failure carries FFmpeg's words for the log, no exit code.
      try {
        std::rethrow_exception(started.error);
      } catch (const ProcessFailure& failure) {
        EXPECT_FALSE(failure.exitCode());
        EXPECT_NE(failure.details().value_or("").find("default"), std::string::npos);
      }
      // The take's path is in the arguments, so this would find a capture that is still alive.
      EXPECT_FALSE(testing::processWithArguments("pulse", take().string()));
    } else {
      EXPECT_TRUE(warnings.messages.empty());
    }
  }
}

// A fake ffmpeg that writes its output, then waits for "q" (or ignores it).
std::string fakeCapture(const TempDir& dir, const std::string& name, int bytes, bool stubborn) {
  // The empty loop leaves the last argument, the output path, in $out. A stubborn script ignores
  // SIGTERM and never reads its input, so SIGKILL is what ends it. The other one exits after a
  // single key, without waiting for a line end.
  const std::string body = std::string(stubborn ? "trap '' TERM\n" : "") + "for out; do :; done\n" +
                           "head -c " + std::to_string(bytes) + " /dev/zero > \"$out\"\n" +
                           (stubborn ? "while :; do sleep 0.05; done\n"
                                     : "read -r -n 1 key 2>/dev/null || read -r key\n");
  const std::string path = (dir / name).string();
  testing::writeFile(path, "#!/bin/bash\n" + body);
  // The script is started as a program and needs the execute bit.
  std::filesystem::permissions(path, fs::perms::owner_all);
  return path;
}

// Whether a take is good depends on its size, not on how FFmpeg ended: 4000 bytes are kept even
// after a kill, while 44 and 100 bytes count as no audio.
TEST_F(MicRecorderTest, StopChecksTheTakeAndKillsAStubbornFfmpeg) {
  struct Case {
    const char* name;
    int bytes;
    bool stubborn;
    bool saved;
  };
  const TempDir bin;
  for (const Case& c : {Case{"too small", 44, false, false}, Case{"ignores q", 4000, true, true},
                        Case{"small and stubborn", 100, true, false}}) {
    SCOPED_TRACE(c.name);
    // Each case writes the same script file again, which works because the case before has waited
    // for its process to go.
    const std::string ffmpeg = fakeCapture(bin, "ffmpeg", c.bytes, c.stubborn);
    auto clock = std::make_shared<testing::ManualClock>();
    auto recorder = MicRecorder::create(testing::locatorWith({{Tool::ffmpeg, ffmpeg}}), clock);
    MicWarnings warnings;
    Outcome started;
    const fs::path path = take(std::string(c.name) + ".wav");
    recorder->start(path.string(), started.callback());
    // The pid is known as soon as start returns, before its callback.
    const int pid = recorder->pid();
    // Waits for the exact size before any stop, as a half-written file could be judged too small.
    ASSERT_TRUE(runMainLoopUntil(
        [&] {
          std::error_code ec;
          return fs::file_size(path, ec) == uintmax_t(c.bytes);
        },
        kWaitMs));
    // A start succeeds once the capture has lived for 700 ms. The manual clock lets that pass in
    // one step.
    clock->advance(700);
    ASSERT_TRUE(waitDone(started));
    ASSERT_FALSE(started.error) << started.message();

    Outcome stopped;
    recorder->stop(stopped.callback());
    if (c.stubborn) {
      // Still waiting for the 5 s to pass; then SIGKILL.
      runMainLoopUntil([] { return false; }, 200);
      EXPECT_FALSE(stopped.done);
      EXPECT_EQ(testing::processState(pid) != 0, true);
      // Completes the recorder's 5 s wait and brings on the kill.
      clock->advance(5000);
    }
    ASSERT_TRUE(waitDone(stopped));
    EXPECT_TRUE(processGone(pid));
    EXPECT_EQ(bool(stopped.error), !c.saved) << stopped.message();
    if (!c.saved) {
      EXPECT_EQ(stopped.message(), currentTexts().microphoneUnavailable());
      // Exactly one warning, even where the capture was also killed.
      ASSERT_EQ(warnings.messages.size(), 1u);
      EXPECT_EQ(warnings.messages[0].rfind("mic recording produced no audio: ", 0), 0u);
    }
    // The file stays either way: the dialog decides.
    EXPECT_TRUE(fs::exists(path));
  }
}

TEST_F(MicRecorderTest, AClosedInputGetsSigtermAndAnEarlyEndIsReported) {
  // The capture closes its input: "q" meets EPIPE (never SIGPIPE here), and
  // SIGTERM ends it; its take is good.
  const TempDir bin;
  // The shell closes its standard input before writing, so by the time the file has its 3000 bytes
  // the input is gone. The sleep of 30 s outlasts the 20 s wait, and the stopped clock never
  // reaches the kill, so the test passes only if SIGTERM works.
  testing::writeFile(bin / "ffmpeg",
                     "#!/bin/bash\nfor out; do :; done\nexec 0<&-\n"
                     "head -c 3000 /dev/zero > \"$out\"\nsleep 30\n");
  fs::permissions(bin / "ffmpeg", fs::perms::owner_all);
  auto clock = std::make_shared<testing::ManualClock>();
  auto recorder =
      MicRecorder::create(testing::locatorWith({{Tool::ffmpeg, (bin / "ffmpeg").string()}}), clock);
  Outcome started, ended;
  recorder->onEndedByItself = ended.callback();
  recorder->start(take().string(), started.callback());
  const int pid = recorder->pid();
  ASSERT_TRUE(runMainLoopUntil(
      [&] {
        std::error_code ec;
        return fs::file_size(take(), ec) == 3000u;
      },
      kWaitMs));
  clock->advance(700);
  ASSERT_TRUE(waitDone(started));
  Outcome stopped;
  recorder->stop(stopped.callback());
  ASSERT_TRUE(waitDone(stopped));
  EXPECT_FALSE(stopped.error) << stopped.message();
  EXPECT_TRUE(processGone(pid));
  // An end that was asked for must not be reported as one by itself.
  EXPECT_FALSE(ended.done);

  // Ending on its own after the start: idle again, told with the text.
  testing::writeFile(bin / "ffmpeg", "#!/bin/bash\necho 'source went away' >&2\nsleep 0.2\n");
  // Created after the first recording, so it counts the second one alone.
  MicWarnings warnings;
  Outcome again;
  recorder->start(take("second.wav").string(), again.callback());
  clock->advance(700);
  ASSERT_TRUE(waitDone(again));
  ASSERT_FALSE(again.error);
  // The handler set before the first recording is still in force, and its outcome is unused until
  // now.
  ASSERT_TRUE(waitDone(ended));
  EXPECT_EQ(ended.message(), currentTexts().microphoneUnavailable());
  EXPECT_FALSE(recorder->isRecording());
  ASSERT_EQ(warnings.messages.size(), 1u);
  EXPECT_EQ(warnings.messages[0], "mic recording failed: source went away");
}

// Without a stop, ending the child processes at quit has to end the capture too.
TEST_F(MicRecorderTest, QuitEndsARunningCapture) {
  const TempDir bin;
  const std::string ffmpeg = fakeCapture(bin, "ffmpeg", 2000, false);
  auto clock = std::make_shared<testing::ManualClock>();
  auto recorder = MicRecorder::create(testing::locatorWith({{Tool::ffmpeg, ffmpeg}}), clock);
  Outcome started;
  recorder->start(take().string(), started.callback());
  const int pid = recorder->pid();
  ASSERT_GT(pid, 0);
  // The file shows that the script is running and past its first steps before the process is
  // copied.
  ASSERT_TRUE(runMainLoopUntil([&] { return fs::exists(take()); }, kWaitMs));
  // What the application does at quit, on a copy of this process so later
  // tests can still start programs.
  const pid_t child = ::fork();
  // The child inherits the list of running programs with the rest of the memory. It leaves by
  // _exit, which runs no destructors or exit handlers, so the temporary folders the parent still
  // uses are not removed.
  if (child == 0) {
    terminateAllChildProcesses(std::chrono::milliseconds(500));
    ::_exit(0);
  }
  ::waitpid(child, nullptr, 0);
  // The copy's registry holds the capture: it sent SIGTERM to its group.
  EXPECT_TRUE(processGone(pid));
}

}  // namespace
}  // namespace tandrel
