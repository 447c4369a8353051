/*
 * Tests silence detection, the import of sounds into the library and the installation of a denoise
 * model. The parser is fed literal output lines, while the services run against a test database,
 * temporary folders and FFmpeg, with scripts in its place where a failure is wanted. Imports are
 * checked from three sides that must agree: the returned rows, the database rows and the files in
 * the library folder. The failure tests also check that nothing half-done stays behind.
 */
#include "audio/audio_library_service.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/denoise_model.h"
#include "audio/silences.h"
#include "audio_fixtures.h"
#include "core/app_failure.h"
#include "core/audio_library_repository.h"
#include "core/ffmpeg_service.h"
#include "db_test_support.h"
#include "l10n/current_texts.h"
#include "support/media_fixtures.h"
#include "support/rnnoise_model.h"
#include "support/test_support.h"
#include "tool_test_support.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using testing::locatorWith;
using testing::script;

// Sorted, because a directory iterator gives no fixed order. A folder that does not exist counts
// as empty, so a test can ask before the first import has made it.
std::vector<std::string> filesIn(const fs::path& folder) {
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The lines carry seconds counted from the start of the analysed span. The results are
// milliseconds in the source, so spanStart is added to each, and a silence still open after the
// last line is closed at spanStart + spanLength.
TEST(ParseSilences, FollowsStartsAndEndsInOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    int64_t spanStart;
    int64_t spanLength;
    std::vector<Silence> expected;
  };
  // In the last case 0.0005 s is 0.5 ms, rounded to 1 and moved to 2001; 1.2345 s is 1234.5 ms,
  // rounded to 1235 and moved to 3235. The start at 3 s has no end, so it runs to 2000 + 4000 =
  // 6000. In the first case -1.5 ms is raised to 0 before the 10000 is added.
  const std::vector<Case> cases = {
      {"a start just below zero runs to the span's end",
       {"[silencedetect @ 0x55d1] silence_start: -0.0015"},
       10000,
       4000,
       {{10000, 14000}}},
      {"a second start replaces the first",
       {"silence_start: 1.2", "silence_start: 2.5", "silence_end: 3.25 | silence_duration: 0.75"},
       0,
       5000,
       {{2500, 3250}}},
      {"an end without a start is ignored",
       {"silence_end: 1.5 | silence_duration: 1.5", "size=N/A time=00:00:05.00"},
       0,
       5000,
       {}},
      {"ranges are in source time, halves round away from zero",
       {"[silencedetect @ 0x1] silence_start: 0.0005", "[silencedetect @ 0x1] silence_end: 1.2345",
        "silence_start:3"},
       2000,
       4000,
       {{2001, 3235}, {5000, 6000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parseSilences(c.lines, c.spanStart, c.spanLength), c.expected);
  }
  EXPECT_EQ(toText(Silence{1200, 2450}), "Silence(1200-2450)");
}

TEST(ParseSilences, AnUnreadableNumberFails) {
  for (const std::string& line : {"silence_start: .", "silence_end: 1.2.3"}) {
    SCOPED_TRACE(line);
    try {
      // The first line is valid, so the failure must come from the second one, and the silence
      // already begun must not turn into a partial result.
      parseSilences({"silence_start: 0.5", line}, 0, 1000);
      ADD_FAILURE() << "no failure";
    } catch (const ProcessFailure& e) {
      EXPECT_EQ(e.message(), currentTexts().silenceOutputUnreadable());
      EXPECT_EQ(e.details(), "Invalid double");
    }
  }
}

// The members are initialised in the order they are declared: the repository needs the database,
// and service_ is built by serviceWith, which reads repo_ and folder_. Moving service_ above them
// would hand it members that are not yet constructed.
class AudioLibraryServiceTest : public ::testing::Test {
 protected:
  // Another locator swaps the FFmpeg used but keeps the repository and the folder.
  AudioLibraryService serviceWith(const ToolLocator& locator) const {
    return AudioLibraryService(repo_, std::make_shared<FfmpegService>(locator), folder_);
  }
  std::vector<AudioLibraryRow> rows() const {
    return test_.db->run([](DbSession& s) { return s.selectRows<AudioLibraryRow>(); });
  }

  testing::TestDatabase test_;
  std::shared_ptr<AudioLibraryRepository> repo_ =
      std::make_shared<AudioLibraryRepository>(test_.db);
  testing::TempDir media_;
  // Not created here, so the imports also show that the service makes its folder.
  fs::path folder_ = test_.dir / "data" / "audio";
  AudioLibraryService service_ = serviceWith(locatorWith());
};

// The second case analyses 2000 to 6000 ms. It leaves out the gaps at 1000 and 6000 and still
// reports the middle one at 3300, not at 1300 from the start of the span.
TEST_F(AudioLibraryServiceTest, DetectsSilencesOfHalfASecondInSourceTime) {
  const auto file = testing::makeGappedTone(media_.path()).string();
  struct Case {
    int64_t start;
    int64_t end;
    std::vector<Silence> expected;
  };
  for (const Case& c :
       {Case{0, 8000, {{1000, 1800}, {3300, 4500}}}, Case{2000, 6000, {{3300, 4500}}}}) {
    SCOPED_TRACE(c.start);
    // The end comes before the start in this call.
    const auto found = service_.detectSilences(file, c.end, c.start);
    // Stops the test on a wrong count, since the loop below indexes both lists by the same i.
    ASSERT_EQ(found.size(), c.expected.size());
    for (size_t i = 0; i < found.size(); ++i) {
      EXPECT_NEAR(found[i].start, c.expected[i].start, 25);
      EXPECT_NEAR(found[i].end, c.expected[i].end, 25);
    }
  }
}

TEST_F(AudioLibraryServiceTest, DetectionFailuresAreThrown) {
  const auto file = testing::makeGappedTone(media_.path()).string();
  const auto failing = script(media_, "ffmpeg-fails", "echo 'Invalid data' >&2; exit 1");
  EXPECT_THROW(serviceWith(locatorWith({{Tool::ffmpeg, failing}})).detectSilences(file, 1000),
               ProcessFailure);
  // Here the output is at fault: a start line with no readable number must surface as the same
  // failure type as a failed run.
  const auto garbled = script(media_, "ffmpeg-garbled", "echo 'silence_start: .' >&2");
  EXPECT_THROW(serviceWith(locatorWith({{Tool::ffmpeg, garbled}})).detectSilences(file, 1000),
               ProcessFailure);
  // Only an existing absolute file reaches FFmpeg.
  EXPECT_THROW(service_.detectSilences("http://example.com/a.wav", 1000), std::invalid_argument);
}

TEST_F(AudioLibraryServiceTest, ImportCopiesProbesAndAddsARow) {
  fs::create_directories(media_ / "a");
  fs::create_directories(media_ / "b");
  // One name from two folders in one import: two files, two rows, each
  // with its own content.
  const auto first = testing::makeTone(media_ / "a", 1.0, 8000, "wav");
  const auto second = testing::makeTone(media_ / "b", 2.0, 8000, "wav");
  ASSERT_EQ(first.filename(), second.filename());
  const auto imported = service_.importFiles({first.string(), second.string()}, "voiceOver");
  ASSERT_EQ(imported.size(), 2u);
  // The stored name has a prefix before "_tone.wav", which keeps the two equal source names apart.
  EXPECT_NE(imported[0].path, imported[1].path);
  EXPECT_EQ(testing::readFile(imported[0].path), testing::readFile(first));
  EXPECT_EQ(testing::readFile(imported[1].path), testing::readFile(second));
  for (const auto& row : imported) {
    EXPECT_EQ(fs::path(row.path).parent_path(), folder_);
    EXPECT_EQ(row.kind, "voiceOver");
    EXPECT_EQ(row.title, first.stem().string());
    EXPECT_TRUE(fs::path(row.path).filename().string().ends_with("_" + first.filename().string()));
  }
  // The rows come back in the order of the sources: the 1 s tone first, then the 2 s one.
  EXPECT_NEAR(imported[0].durationMs, 1000, 30);
  EXPECT_NEAR(imported[1].durationMs, 2000, 30);
  EXPECT_EQ(rows().size(), 2u);
  EXPECT_EQ(filesIn(folder_).size(), 2u);
}

TEST_F(AudioLibraryServiceTest, AFailingFileEndsTheImportAndLeavesNoCopy) {
  const auto tone = testing::makeTone(media_.path(), 0.5, 8000, "wav");
  // A valid media file with a video stream alone, so the import fails for the lack of audio and
  // not because the file is unreadable.
  const fs::path silentVideo = media_ / "video.mp4";
  testing::makeMedia({"-f", "lavfi", "-i", "testsrc2=s=64x64:d=0.4", "-pix_fmt", "yuv420p"},
                     silentVideo);
  const fs::path later = testing::makeTone(media_.path(), 0.7, 8000, "mp3");
  try {
    // The order matters: a good file, the failing one, then another good one that would add a
    // second row if the import went on.
    service_.importFiles({tone.string(), silentVideo.string(), later.string()}, "music");
    ADD_FAILURE() << "no failure";
  } catch (const ValidationFailure& e) {
    EXPECT_EQ(e.message(), currentTexts().fileHasNoAudio());
  }
  // The first is in; the second left neither a copy nor a row; the third
  // was not tried.
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0].title, tone.stem().string());
  // The one file in the folder is the one the remaining row points to.
  EXPECT_EQ(filesIn(folder_), std::vector<std::string>{fs::path(rows()[0].path).filename()});
}

TEST_F(AudioLibraryServiceTest, FolderAndCopyErrorsLeaveNoPartFile) {
  // A source that cannot be copied (a folder): no part file, no row.
  EXPECT_THROW(service_.importFile(media_.path().string(), "sfx"), fs::filesystem_error);
  EXPECT_TRUE(filesIn(folder_).empty());
  // A library folder that cannot be made.
  const auto tone = testing::makeTone(media_.path(), 0.5, 8000, "wav");
  // A regular file takes the place of the parent folder, so creating "blocked/audio" below it must
  // fail.
  testing::writeFile(test_.dir / "blocked", "a file where the folder should be");
  const AudioLibraryService blocked(repo_, std::make_shared<FfmpegService>(locatorWith()),
                                    test_.dir / "blocked" / "audio");
  EXPECT_THROW(blocked.importFile(tone.string(), "sfx"), fs::filesystem_error);
  EXPECT_TRUE(rows().empty());
}

class DenoiseModelTest : public ::testing::Test {
 protected:
  testing::TempDir dir_;
  FfmpegService ffmpeg_{locatorWith()};
  // None of these folders exist when a test starts.
  fs::path target_ = dir_ / "data" / "models" / "rnnoise" / "speech.rnnn";
};

// A new model replaces the old one, but a rejected file must leave the installed model as it was,
// byte for byte.
TEST_F(DenoiseModelTest, InstallsAndReplacesAcceptedModelsOnly) {
  const fs::path one = dir_ / "one.rnnn";
  const fs::path two = dir_ / "two.rnnn";
  const fs::path garbage = dir_ / "garbage.rnnn";
  testing::writeRnnoiseModel(one, 0);
  testing::writeRnnoiseModel(two, 1);
  testing::writeFile(garbage, "not a model\n");

  // The folders are made for the first model.
  installDenoiseModel(ffmpeg_, one.string(), target_);
  EXPECT_EQ(testing::readFile(target_), testing::readFile(one));
  installDenoiseModel(ffmpeg_, two.string(), target_);
  // This tells a replacement from a leftover only while the two models differ in their bytes.
  EXPECT_EQ(testing::readFile(target_), testing::readFile(two));

  try {
    installDenoiseModel(ffmpeg_, garbage.string(), target_);
    ADD_FAILURE() << "garbage installed";
  } catch (const ValidationFailure& e) {
    EXPECT_EQ(e.message(), currentTexts().denoiseModelInvalid());
  }
  EXPECT_EQ(testing::readFile(target_), testing::readFile(two));
  // The target is alone in its folder, so the refused install left no temporary file beside it.
  EXPECT_EQ(filesIn(target_.parent_path()), std::vector<std::string>{"speech.rnnn"});
}

}  // namespace
}  // namespace tandrel
