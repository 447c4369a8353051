// Subtitle files imported into the store and transcripts exported to files
// that FFmpeg's own SRT and WebVTT readers read back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "core/app_failure.h"
#include "core/formatting.h"
#include "core/method_channel.h"
#include "core/part_file.h"
#include "l10n/current_texts.h"
#include "support/media_fixtures.h"
#include "transcribe/subtitle_import.h"
#include "transcribe/transcript_export_flow.h"
#include "transcribe/transcript_store.h"
#include "transcription_fixture.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

const char* kSrt = "1\n00:00:01,000 --> 00:00:02,000\nHello there\n";

// Stores a transcript under "a1" and waits for the save, so a later import has something it could
// overwrite.
Transcript storedBefore(const testing::TranscriptionFixture& f) {
  Transcript before;
  before.segments = {TranscriptSegment::fromText(0, 900, "earlier words")};
  saveTranscript(*f.transcripts, "a1", before).get();
  return before;
}

// Returns the message of the expected failure type. An exception of another type passes through
// and fails the test, and a future that succeeds gives "no failure", which the comparison then
// shows.
template <class Failure>
std::string failureOf(std::future<Transcript> future) {
  try {
    future.get();
  } catch (const Failure& failure) {
    return failure.message();
  }
  return "no failure";
}

TEST(SubtitleImport, StoresAPickedFileAndTheSourcesOwnFile) {
  testing::TranscriptionFixture f;
  testing::writeFile(f.dir / "talk.srt", kSrt);
  const auto imported =
      f.service().importSubtitleFile(f.asset, (f.dir / "talk.srt").string()).get();
  EXPECT_EQ(imported.source, TranscriptSource::imported);
  // The returned transcript and the stored one must be equal, so the save has finished by the time
  // the future is ready.
  EXPECT_EQ(transcriptForAsset(*f.transcripts, "a1").get(), imported);
  EXPECT_EQ(imported.plainText(), "Hello there");

  testing::writeFile(f.dir / "own.en.vtt", "WEBVTT\n\n00:01.000 --> 00:02.000\nOwn words\n");
  auto asset = f.asset;
  asset.subtitlePath = (f.dir / "own.en.vtt").string();
  const auto own = f.service().importSourceSubtitle(asset).get();
  EXPECT_EQ(own.source, TranscriptSource::sourceSubtitle);
  // The "en" in the file name is not taken as the language here.
  EXPECT_EQ(own.language, std::nullopt);
  EXPECT_EQ(own.plainText(), "Own words");
  // The second import has replaced the first under the same asset id.
  EXPECT_EQ(transcriptForAsset(*f.transcripts, "a1").get(), own);
}

TEST(SubtitleImport, FailuresLeaveThePreviousTranscript) {
  testing::TranscriptionFixture f;
  const auto before = storedBefore(f);
  const auto& texts = currentTexts();
  testing::writeFile(f.dir / "empty.srt", "\n\n");
  // A lone \xE9 is "é" in Latin-1 but not valid UTF-8, so the file is refused even though its
  // timing line is fine.
  testing::writeFile(f.dir / "latin1.srt", "1\n00:00:01,000 --> 00:00:02,000\nCaf\xE9\n");
  auto asset = f.asset;
  const auto service = f.service();
  // The asset has no subtitle path yet. That and a path whose file is gone give the same message,
  // while a missing file picked by the user, further down, surfaces as a filesystem error.
  EXPECT_EQ(failureOf<ValidationFailure>(service.importSourceSubtitle(asset)),
            texts.noBuiltInSubtitles());
  asset.subtitlePath = (f.dir / "gone.srt").string();
  EXPECT_EQ(failureOf<ValidationFailure>(service.importSourceSubtitle(asset)),
            texts.noBuiltInSubtitles());
  EXPECT_EQ(failureOf<ValidationFailure>(
                service.importSubtitleFile(asset, (f.dir / "empty.srt").string())),
            texts.subtitleFileUnreadable());
  EXPECT_EQ(failureOf<ValidationFailure>(
                service.importSubtitleFile(asset, (f.dir / "latin1.srt").string())),
            texts.subtitleFileUnreadable());
  EXPECT_THROW(service.importSubtitleFile(asset, (f.dir / "missing.srt").string()).get(),
               fs::filesystem_error);
  // A file over the limit of short cues is refused before it is parsed.
  constexpr size_t kLimit = size_t{8} << 20;
  {
    // The enclosing block closes the stream, so the whole file is written out before the import
    // looks at it.
    std::ofstream big(f.dir / "big.srt", std::ios::binary);
    // A cue is 36 bytes long. The loop stops once the total exceeds 8388608, which is after 233017
    // cues or 8388612 bytes, four over the limit.
    const std::string cue = "1\n00:00:00,000 --> 00:00:00,100\nab\n\n";
    // Just over the 8 MiB limit.
    for (size_t written = 0; written <= kLimit; written += cue.size()) big << cue;
  }
  EXPECT_EQ(
      failureOf<ValidationFailure>(service.importSubtitleFile(asset, (f.dir / "big.srt").string())),
      texts.fileTooLarge(formatBytes(kLimit)));
  // None of the failed imports above may have touched the stored transcript.
  EXPECT_EQ(transcriptForAsset(*f.transcripts, "a1").get(), before);
}

TEST(TranscriptExportFile, FfmpegReadsEveryCueOfTheSrtAndWebVttFiles) {
  testing::TranscriptionFixture f;
  Transcript transcript;
  // The segments cover a shared boundary at 1500, a gap from 2750 to 4000, an end past one hour
  // (3723004 is 01:02:03.004), and text with accents and an ampersand that must survive writing
  // and reading.
  transcript.segments = {TranscriptSegment::fromText(0, 1500, "Hi there"),
                         TranscriptSegment::fromText(1500, 2750, "Café, naïve & co"),
                         TranscriptSegment::fromText(4000, 3723004, "Long one")};
  const std::vector<std::pair<int64_t, int64_t>> expected = {
      {0, 1500}, {1500, 2750}, {4000, 3723004}};
  for (const auto format : {TranscriptFormat::srt, TranscriptFormat::vtt}) {
    const auto file = f.dir / ("out." + std::string(transcriptFormatExtension(format)));
    f.service().exportTranscript(transcript, format, file.string()).get();
    // The probe gives start and end pairs, so a cue that was lost, merged or shifted by a
    // millisecond makes the lists differ.
    EXPECT_EQ(testing::probePacketTimes(file), expected) << file;
    // Read back through the import, the texts come back as written.
    EXPECT_EQ(parseSubtitleFile(testing::readFile(file), file.string()).plainText(),
              transcript.plainText());
  }
}

TEST(TranscriptExportFile, ReplacesAFileOnlyOnceTheNewTextIsWritten) {
  testing::TranscriptionFixture f;
  Transcript transcript;
  transcript.segments = {TranscriptSegment::fromText(0, 1000, "New text")};
  const auto file = f.dir / "notes.txt";
  testing::writeFile(file, "the user's old notes\n");
  f.service().exportTranscript(transcript, TranscriptFormat::txt, file.string()).get();
  EXPECT_EQ(testing::readFile(file), "New text\n");

  // A write that fails (here its temporary name is taken by a folder) leaves
  // the file as it was.
  testing::writeFile(file, "the user's old notes\n");
  // The folder sits at the path where the export first writes its text, so the failure comes
  // before the target file is replaced.
  fs::create_directory(downloadPartPath(file));
  EXPECT_THROW(f.service().exportTranscript(transcript, TranscriptFormat::txt, file.string()).get(),
               fs::filesystem_error);
  EXPECT_EQ(testing::readFile(file), "the user's old notes\n");

  // The export does not create a missing parent folder; it fails.
  const auto gone = f.dir / "gone" / "notes.txt";
  EXPECT_THROW(f.service().exportTranscript(transcript, TranscriptFormat::txt, gone.string()).get(),
               fs::filesystem_error);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(f.dir.path()))
    left.push_back(entry.path().filename());
  // No temporary name may remain, whether from the export that worked or from the two that failed.
  EXPECT_THAT(left, ::testing::Not(::testing::Contains(::testing::HasSubstr(".part"))));
}

TEST(TranscriptExportFile, AsksWhereToSaveUnderTheAssetsTitle) {
  testing::TranscriptionFixture f;
  Transcript transcript;
  transcript.segments = {TranscriptSegment::fromText(0, 1000, "Hi")};
  Messenger messenger;
  nlohmann::json received;
  // The handler captures this by reference, so assigning it later changes the next reply. Null is
  // the reply of a chooser closed without a choice.
  nlohmann::json answer = nullptr;
  // The channel object is a temporary; the handler stays registered with the messenger and serves
  // both calls below.
  MethodChannel(messenger, channels::kFileChooser, ChannelSide::platform)
      .setMethodCallHandler([&](const std::string& method, const nlohmann::json& args) {
        EXPECT_EQ(method, "saveFile");
        received = args;
        return answer;
      });
  // Without a chosen path there is no future at all, which differs from an export that fails.
  EXPECT_FALSE(
      exportTranscriptAs(messenger, f.service(), transcript, "Talk", TranscriptFormat::vtt));
  // The suggested name is the asset's title plus the format's extension, and the dialog title is
  // the localised text.
  EXPECT_EQ(received, nlohmann::json::parse(R"({"acceptedTypeGroups":[{"label":"VTT",
      "extensions":["vtt"]}],"suggestedName":"Talk.vtt","title":"Simpan sebagai"})"));
  answer = (f.dir / "chosen.vtt").string();
  auto written =
      exportTranscriptAs(messenger, f.service(), transcript, "Talk", TranscriptFormat::vtt);
  ASSERT_TRUE(written);
  // Waits for the write and rethrows its failure, so the file is complete before it is read.
  written->get();
  EXPECT_EQ(testing::readFile(f.dir / "chosen.vtt"),
            "WEBVTT\n\n00:00:00.000 --> 00:00:01.000\nHi\n\n");
}

}  // namespace
}  // namespace tandrel
