/*
 * Runs the tool probes against the system's real ffmpeg and ffprobe, and against fixture programs
 * and small shell scripts that a locator's overrides put in place of other tools. The locator
 * decides which program a probe starts, so a test changes only the locator to get a missing,
 * hanging or odd tool. Log records are gathered through a listener to tell a program that could
 * not be run from an encoder that merely does not work. The readers of ffmpeg's text output are
 * fed literal strings and need no program.
 */
#include "core/tool_probes.h"
#include "core/encoder_args.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/app_failure.h"
#include "core/logging.h"
#include "core/tool_locator.h"
#include "l10n/current_texts.h"
#include "support/test_support.h"
#include "tool_test_support.h"

namespace tandrel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

using testing::locatorWith;
using testing::script;

TEST(ToolVersionProbe, AnswersPerTool) {
  testing::TempDir dir;
  // ffmpeg and ffprobe have no override here, so they are looked up on the PATH that locatorWith
  // sets.
  const auto locator = locatorWith({
      {Tool::ytDlp, testing::fixturePath("bin/yt-dlp").string()},
      {Tool::whisper, testing::fixturePath("bin/whisper-cli").string()},
      {Tool::facetrack, script(dir, "facetrack", "echo 'facetrack 0.3' >&2; exit 1")},
      {Tool::segment, script(dir, "segment", "printf '  1.2.0 \\n'")},
  });
  // value_or turns a missing answer into an empty string, which fails the prefix match instead of
  // reading an empty optional.
  EXPECT_THAT(probeToolVersion(locator, Tool::ffmpeg).value_or(""), StartsWith("ffmpeg version "));
  EXPECT_THAT(probeToolVersion(locator, Tool::ffprobe).value_or(""),
              StartsWith("ffprobe version "));
  EXPECT_EQ(probeToolVersion(locator, Tool::ytDlp), "2025.01.15");
  EXPECT_EQ(probeToolVersion(locator, Tool::whisper), currentTexts().whisperCliAvailable());
  // The script does print a version, but on stderr and with exit status 1, and that gives no
  // answer.
  EXPECT_EQ(probeToolVersion(locator, Tool::facetrack), std::nullopt);
  // The script pads its version with blanks and a line break; the probe's answer comes back
  // trimmed.
  EXPECT_EQ(probeToolVersion(locator, Tool::segment), "1.2.0");
  auto nothing = locatorWith({});
  // An empty environment leaves no PATH to search, and the predicate below refuses every
  // candidate, so an ffmpeg installed on the machine cannot be picked up.
  nothing.environment = {};
  nothing.isExecutable = [](const std::string&) { return false; };
  EXPECT_EQ(probeToolVersion(nothing, Tool::ffmpeg), std::nullopt);
}

// The help text may come on stderr with exit status 1 and still count. The word usage may stand
// before or after the program's name, but its case matters: "Usage: whisper" is refused. A program
// that runs but is not recognised gets a text of its own, not an empty optional.
TEST(ToolVersionProbe, WhisperHelpIsRecognisedByItsUsageLine) {
  testing::TempDir dir;
  struct Case {
    const char* body;
    bool available;
  } cases[] = {
      {"echo 'usage: whisper [options]' >&2; exit 1", true},
      {"echo 'Usage: whisper [options]'", false},
      {"echo 'whisper usage'", true},
      {"echo 'something else'", false},
  };
  for (const auto& c : cases) {
    const auto locator = locatorWith({{Tool::whisper, script(dir, "whisper", c.body)}});
    EXPECT_EQ(probeToolVersion(locator, Tool::whisper), c.available
                                                            ? currentTexts().whisperCliAvailable()
                                                            : currentTexts().toolNotRecognized())
        << c.body;
  }
}

TEST(ToolProbes, HangingProgramsCountAsUnavailable) {
  testing::TempDir dir;
  // exec lets sleep take over the shell's process, so ending that one process ends the program. A
  // sleep started as a child could outlive the shell and keep its output open.
  const auto hanging = script(dir, "hang", "exec sleep 60");
  const auto locator = locatorWith({{Tool::ytDlp, hanging}, {Tool::ffmpeg, hanging}});
  // Far below the 60 seconds of the sleep, so the probe can only come back in time by giving up.
  const auto timeout = std::chrono::milliseconds(300);
  EXPECT_EQ(probeToolVersion(locator, Tool::ytDlp, timeout), std::nullopt);
  EXPECT_FALSE(testEncoder(locator, VideoEncoder::x264, timeout));
}

TEST(FfmpegProbe, ReadsDebiansFfmpeg) {
  std::vector<LogRecord> records;
  // The listener writes to records by reference, so it is removed by its id once the probe is done
  // and before the vector goes away.
  const int id = addLogListener([&](const LogRecord& r) { records.push_back(r); });
  const auto info = probeFfmpeg(locatorWith({}));
  removeLogListener(id);
  EXPECT_THAT(info.versionLine, StartsWith("ffmpeg version "));
  EXPECT_EQ(info.majorVersion, ffmpegMajorVersion(info.versionLine));
  // Needed beside the comparison above, which would also hold if both sides were empty.
  EXPECT_TRUE(info.majorVersion.has_value());
  EXPECT_FALSE(info.lgplBuild);  // Debian builds with --enable-gpl
  EXPECT_TRUE(info.subtitlesAvailable);
  // No NVIDIA or Intel hardware here, no openh264 in Debian: only x264 works.
  EXPECT_THAT(info.hardwareEncoders, ElementsAre(VideoEncoder::x264));
  EXPECT_TRUE(records.empty());  // a failing encoder test is no failure to run
}

// The same missing program is reported in two ways: probeFfmpeg throws, while testEncoder answers
// false and logs one record that names the encoder and the failure.
TEST(FfmpegProbe, MissingFfmpeg) {
  auto locator = locatorWith({});
  locator.isExecutable = [](const std::string&) { return false; };
  EXPECT_THROW(probeFfmpeg(locator), BinaryNotFoundFailure);
  std::vector<LogRecord> records;
  // Added only after the throwing probe, so the count below covers testEncoder alone.
  const int id = addLogListener([&](const LogRecord& r) { records.push_back(r); });
  EXPECT_FALSE(testEncoder(locator, VideoEncoder::nvenc));
  removeLogListener(id);
  // Stops the test here if there is no record, since the next lines read the first one.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].loggerName, "FfmpegService");
  EXPECT_THAT(records[0].message,
              StartsWith("encoder h264_nvenc unavailable: BinaryNotFoundFailure"));
}

TEST(FfmpegProbe, SelfTestArguments) {
  // Joins the arguments with single blanks. The separator is empty while text is empty, so there
  // is no leading blank.
  const auto joined = [](VideoEncoder encoder) {
    std::string text;
    for (const auto& arg : encoderArgs(encoder, RenderQuality::draft))
      text += (text.empty() ? "" : " ") + arg;
    return text;
  };
  // The three encoders share the draft rates: 4000k on average, at most 6000k, and a buffer of
  // 8000k, twice the average. They differ in the preset and rate control options before them.
  EXPECT_EQ(joined(VideoEncoder::nvenc),
            "-c:v h264_nvenc -preset p5 -rc vbr -cq 28 -b:v 4000k -maxrate 6000k -bufsize 8000k "
            "-profile:v high -g 60");
  EXPECT_EQ(joined(VideoEncoder::qsv),
            "-c:v h264_qsv -preset medium -b:v 4000k -maxrate 6000k -bufsize 8000k -profile:v high "
            "-g 60");
  EXPECT_EQ(joined(VideoEncoder::openh264),
            "-c:v libopenh264 -rc_mode bitrate -b:v 4000k -maxrate 6000k -bufsize 8000k -profile:v "
            "high -g 60");
}

// A filter is found only when its whole name is the second column of a line. In " ... assx" that
// column is assx, so ass is not found; in " ... \n ass" the line break ends the flags line, which
// leaves ass as the first column of the next one.
TEST(FfmpegProbe, FilterNameEndsAtWhiteSpaceOrLineEnd) {
  struct Case {
    const char* output;
    const char* name;
    bool found;
  } cases[] = {
      {" ... ass", "ass", true},    // last line, no line break
      {" ... ass\n", "ass", true},  // name, then the line break
      {" ... ass\r\n", "ass", true},
      {" ... ass\tV->V\n", "ass", true},
      {" ... assx\n", "ass", false},
      {"... ass\n", "ass", true},  // no leading white space
      {"ass\n", "ass", false},     // no flags column
      {" ... \n ass\n", "ass", false},
      {" ... subtitles V->V x\n T.. ass", "ass", true},
      {"", "ass", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(hasFfmpegFilter(c.output, c.name), c.found) << '"' << c.output << '"';
}

TEST(FfmpegProbe, TextReaders) {
  const std::string filters =
      " ... subtitles         V->V       Render text subtitles onto input video.\n"
      " T.C scale2ref         VV->VV     Scale the input video.\n"
      "asses\n";
  EXPECT_TRUE(hasFfmpegFilter(filters, "subtitles"));
  EXPECT_TRUE(hasFfmpegFilter(filters, "scale2ref"));
  // scale is only the beginning of scale2ref, so it is no match.
  EXPECT_FALSE(hasFfmpegFilter(filters, "scale"));
  EXPECT_FALSE(hasFfmpegFilter(filters, "ass"));
  // This text is in the output, but in the third column.
  EXPECT_FALSE(hasFfmpegFilter(filters, "V->V"));

  // A build counts as LGPL when its configuration has neither --enable-gpl nor --enable-nonfree;
  // either one alone rules it out.
  EXPECT_TRUE(isLgplBuild("configuration: --enable-shared"));
  EXPECT_FALSE(isLgplBuild("configuration: --enable-gpl --enable-libx264"));
  EXPECT_FALSE(isLgplBuild("configuration: --enable-nonfree"));

  // The number is read right after "ffmpeg version ", with a small n skipped: n7.0.2 gives 7.
  // N-112345 has no major version, and a line of ffprobe is not read at all.
  const std::pair<const char*, std::optional<int>> versions[] = {
      {"ffmpeg version 5.1.9-0+deb12u1 Copyright", 5},
      {"ffmpeg version n7.0.2", 7},
      {"ffmpeg version N-112345-gabcdef", std::nullopt},
      {"ffprobe version 5.1", std::nullopt},
  };
  for (const auto& [line, major] : versions) EXPECT_EQ(ffmpegMajorVersion(line), major) << line;
}

TEST(VideoEncoders, ChosenEncoderComesFirst) {
  using E = VideoEncoder;
  const std::vector<E> probed = {E::nvenc, E::qsv};
  // Without a choice the probed order stays. A chosen encoder moves to the front and the others
  // keep their order; one that was not probed is put in front, so two become three.
  EXPECT_THAT(preferEncoderFirst(std::nullopt, probed), ElementsAre(E::nvenc, E::qsv));
  EXPECT_THAT(preferEncoderFirst(E::qsv, probed), ElementsAre(E::qsv, E::nvenc));
  EXPECT_THAT(preferEncoderFirst(E::x264, probed), ElementsAre(E::x264, E::nvenc, E::qsv));
  FfmpegInfo info;
  info.hardwareEncoders = probed;
  // The probe is passed in as a function, so a prepared FfmpegInfo takes its place and no program
  // is run.
  EXPECT_THAT(loadVideoEncoders([&] { return info; }, E::qsv), ElementsAre(E::qsv, E::nvenc));
  // Going from encoder to key and back also shows that no two encoders share a key, as one of them
  // would come back as the other.
  for (const E encoder : kAllVideoEncoders)
    EXPECT_EQ(videoEncoderFromKey(videoEncoderKey(encoder)), encoder);
  EXPECT_EQ(videoEncoderKey(E::x264), "libx264");
  EXPECT_EQ(videoEncoderLabel(E::x264), "x264 (software)");
  EXPECT_EQ(videoEncoderFromKey("nvenc"), std::nullopt);
}

}  // namespace
}  // namespace tandrel
