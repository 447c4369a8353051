/*
 * Checks that createSpeechTake turns a script into one stored voice file: it asks a fake Gemini
 * server over HTTP, writes a WAV under the audio directory and adds a row to the library.
 * SpeechHarness builds that chain afresh, so a test sets the server's answer, calls take and
 * compares the returned row with the rows, files and requests. The cache key made from model,
 * voice, style and script decides whether a call reaches the server at all. Failed answers must
 * leave nothing behind.
 */
#include "ai/speech_take.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ai/gemini_client.h"
#include "ai/speech_audio.h"
#include "audio/audio_library_service.h"
#include "core/app_failure.h"
#include "core/audio_library_repository.h"
#include "core/db/app_database.h"
#include "core/db/db_session.h"
#include "core/ffmpeg_service.h"
#include "core/media_probe.h"
#include "l10n/current_texts.h"
#include "support/fake_http_server.h"
#include "support/test_support.h"
#include "tool_test_support.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using testing::FakeHttpServer;

constexpr const char* kSpeechPath = "/v1beta/models/gemini-2.5-flash-preview-tts:generateContent";

// Builds the JSON of a successful answer by joining strings. Base64 needs no JSON escaping, but
// mime goes in as it is and so must hold no quote or backslash.
std::string speechReply(const std::string& bytes, const std::string& mime) {
  gchar* encoded =
      g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), gsize(bytes.size()));
  const std::string base64 = encoded;
  g_free(encoded);
  return R"({"candidates":[{"content":{"parts":[{"inlineData":{"data":")" + base64 +
         R"(","mimeType":")" + mime + R"("}}]}}]})";
}

// Silence of the length as 16-bit mono samples.
std::string pcm(int rate, int ms) { return std::string(size_t(rate) * ms / 1000 * 2, '\0'); }

// The audio library of a fresh database and a client of a fake server
// answering speech with the reply (audio/L16 at 24 kHz by default).
struct SpeechHarness {
  // Members are built in this order and depend on it: the repository needs the open database, and
  // the client takes its URL from the server above it.
  testing::TempDir dir;
  std::shared_ptr<AppDatabase> db = AppDatabase::open(dir / "tandrel.sqlite");
  std::shared_ptr<AudioLibraryRepository> repository = std::make_shared<AudioLibraryRepository>(db);
  AudioLibraryService service{repository, std::make_shared<FfmpegService>(testing::locatorWith()),
                              dir / "data" / "audio"};
  FakeHttpServer server;
  // The sleep hook returns at once, so a pause the client makes through it costs the tests no
  // time.
  GeminiClient client{
      "k", AiModels{}, nullptr,
      GeminiClientOptions{.baseUrl = server.url(), .sleep = [](std::chrono::milliseconds) {}}};

  SpeechHarness() {
    setCurrentTexts(AppLocalizations::forLocale("en"));
    answer(pcm(24000, 500), "audio/L16;codec=pcm;rate=24000");
  }
  void answer(const std::string& bytes, const std::string& mime) {
    server.serveStatus(kSpeechPath, 200, speechReply(bytes, mime),
                       {{"Content-Type", "application/json"}});
  }
  AudioLibraryRow take(const std::string& script, const std::string& style = "",
                       const std::string& voice = "Kore") {
    return createSpeechTake(service, client, style, script, voice);
  }
  std::vector<AudioLibraryRow> rows() const {
    return db->run([](DbSession& s) { return s.selectRows<AudioLibraryRow>(); });
  }
  size_t requests() const { return server.requests().size(); }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code, a missing directory yields an empty range instead of an exception, so
    // it counts as no files.
    for (const auto& entry : fs::directory_iterator(dir / "data" / "audio", ec))
      names.push_back(entry.path().filename().string());
    return names;
  }
};

TEST(SpeechTake, StoresTheAnswerAsAWavTakeOfTheLibrary) {
  struct Case {
    const char* mime;
    std::string bytes;
    int rate;
    int64_t lengthMs;
  };
  // 12000 samples of two bytes give 24000 bytes of sound, as much as 500 ms at 24 kHz; the right
  // length therefore depends on reading the rate from the header.
  const std::string wav = wrapPcmInWav(pcm(16000, 750), 16000);
  // The second type names no rate and expects 24000: its 48000 bytes are 24000 samples, hence 1000
  // ms.
  const std::vector<Case> cases{
      {"audio/L16;codec=pcm;rate=24000", pcm(24000, 500), 24000, 500},
      {"audio/L16;codec=pcm", pcm(24000, 1000), 24000, 1000},
      {"audio/wav", wav, 16000, 750},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mime);
    // Each case needs a new library, because the cases share one cache key and the second would
    // otherwise be answered from the first one's file.
    SpeechHarness h;
    h.answer(c.bytes, c.mime);
    const AudioLibraryRow row = h.take("  Hello there.  ", "cheerful");
    // The key is made from the trimmed script, although take was given blanks around it.
    const std::string key = ttsCacheKey(AiModels{}.speechModel, "Kore", "cheerful", "Hello there.");
    EXPECT_EQ(row.path,
              (h.dir / "data" / "audio" / ("tts_" + key.substr(0, 12) + ".wav")).string());
    EXPECT_EQ(row.kind, "voiceOver");
    EXPECT_EQ(row.title, "Hello there.");
    EXPECT_EQ(row.license, "AI (Gemini TTS)");
    EXPECT_EQ(row.cacheKey, key);
    EXPECT_TRUE(row.aiGenerated);
    EXPECT_EQ(row.durationMs, c.lengthMs);
    ASSERT_EQ(h.rows().size(), 1u);
    EXPECT_EQ(h.rows()[0].id, row.id);
    // Only an answer that is already a WAV can be compared byte for byte; raw samples gain a
    // header on the way to the file.
    if (std::string(c.mime) == "audio/wav") {
      EXPECT_EQ(testing::readFile(row.path), c.bytes);
    }
    const MediaProbe probe = h.service.ffmpeg().probe(row.path);
    EXPECT_EQ(probe.audioStreams, 1);
    // ffprobe reads the header we wrote.
    FfmpegService ffmpeg(testing::locatorWith());
    const auto output =
        ffmpeg.runner().run(ffmpeg.locator().require(Tool::ffprobe),
                            {"-v", "error", "-show_entries", "stream=sample_rate,channels", "-of",
                             "csv=p=0", row.path});
    EXPECT_EQ(output.stdout, std::to_string(c.rate) + ",1\n");
    // The synthesis text: the style, ":", a line break and the script.
    const auto sent = nlohmann::json::parse(h.server.requests().back().body);
    EXPECT_EQ(sent["contents"][0]["parts"][0]["text"], "cheerful:\nHello there.");
    EXPECT_EQ(h.files().size(), 1u);
  }
}

TEST(SpeechTake, TheSameRequestIsAnsweredFromTheLibrary) {
  SpeechHarness h;
  const AudioLibraryRow first = h.take("Welcome back", "calm");
  EXPECT_EQ(h.requests(), 1u);
  // Surrounding spaces do not make another request.
  EXPECT_EQ(h.take("  Welcome back\n", " calm ").id, first.id);
  EXPECT_EQ(h.requests(), 1u);
  // Another style or voice does.
  const AudioLibraryRow styled = h.take("Welcome back", "excited");
  EXPECT_NE(styled.cacheKey, first.cacheKey);
  EXPECT_NE(h.take("Welcome back", "calm", "Puck").path, first.path);
  // One request for the first take, one for the other style and one for the other voice; the
  // repeat with extra blanks added none.
  EXPECT_EQ(h.requests(), 3u);
  EXPECT_EQ(h.rows().size(), 3u);

  // The row deleted: asked again, same file name, one row for the key.
  ASSERT_EQ(h.repository->deleteRow(first.id).get(), 1);
  const AudioLibraryRow again = h.take("Welcome back", "calm");
  EXPECT_EQ(h.requests(), 4u);
  EXPECT_EQ(again.path, first.path);
  // The path comes from the key and repeats, while the row is a new one with its own id.
  EXPECT_NE(again.id, first.id);
  EXPECT_EQ(h.repository->rowsByCacheKey(*first.cacheKey).size(), 1u);

  // The file gone with its row left: a new take replaces the stale row.
  fs::remove(again.path);
  const AudioLibraryRow remade = h.take("Welcome back", "calm");
  EXPECT_EQ(h.requests(), 5u);
  EXPECT_TRUE(fs::exists(remade.path));
  const auto left = h.repository->rowsByCacheKey(*first.cacheKey);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].id, remade.id);
}

TEST(SpeechTake, SeveralRowsOfOneKeyGiveTheNewestWithAFile) {
  SpeechHarness h;
  const AudioLibraryRow made = h.take("Same words");
  AudioLibraryRow stale = made;
  stale.id = "older-without-file";
  stale.path = (h.dir / "gone.wav").string();
  // Ten seconds newer than the made row, so by time alone this one would win; its missing file is
  // what rules it out.
  stale.createdAt = DateTime::fromSeconds(made.createdAt.seconds() + 10);
  h.repository->insert(stale);
  EXPECT_EQ(h.take("Same words").id, made.id);
  EXPECT_EQ(h.requests(), 1u);
}

TEST(SpeechTake, TitlesCutAfterFortyCharacters) {
  const std::string forty(40, 'a');
  EXPECT_EQ(speechTakeTitle(forty), forty);
  EXPECT_EQ(speechTakeTitle(forty + "b"), forty + "…");
  // Blanks are trimmed before counting: 44 characters come in, 40 remain and no ellipsis is added.
  EXPECT_EQ(speechTakeTitle("  " + forty + "  "), forty);
  // The 40th character is two bytes and the 41st four: both stay whole.
  const std::string accented = std::string(39, 'x') + "é" + "😀" + "y";
  EXPECT_EQ(speechTakeTitle(accented), std::string(39, 'x') + "é…");
  // Forty characters in 43 bytes, so counting bytes would cut it.
  const std::string emoji40 = std::string(39, 'x') + "😀";
  EXPECT_EQ(speechTakeTitle(emoji40), emoji40);
}

TEST(SpeechTake, FailedRequestsLeaveNoRowAndNoFile) {
  struct Case {
    const char* name;
    int status;
    std::string body;
  };
  const std::vector<Case> cases{
      {"quota", 429, R"({"error":{"code":429,"status":"RESOURCE_EXHAUSTED"}})"},
      {"refused", 403, R"({"error":{"code":403,"status":"PERMISSION_DENIED"}})"},
      {"no audio", 200, R"({"candidates":[{"content":{"parts":[{"text":"no"}]}}]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SpeechHarness h;
    h.server.serveStatus(kSpeechPath, c.status, c.body, {{"Content-Type", "application/json"}});
    try {
      h.take("Words");
      // Records the failure without leaving the test, so the row and file checks still run.
      ADD_FAILURE() << "no failure";
    } catch (const GeminiFailure& failure) {
      EXPECT_FALSE(std::string(failure.what()).empty());
    }
    EXPECT_TRUE(h.rows().empty());
    EXPECT_TRUE(h.files().empty());
  }
}

}  // namespace
}  // namespace tandrel
