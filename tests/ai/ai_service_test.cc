/*
 * Runs the AI service against a fake Gemini server and a fresh database and checks what is sent,
 * what is recorded and when a recorded answer replaces a request. A typical test sets a canned
 * reply for a model's path, calls the service, and compares the returned row with the stored rows,
 * the files under the project root and the number of requests received. That number only grows
 * within a test, so the order of the calls matters. The tests of answer shapes, of input files and
 * of the access decision need no server.
 */
#include "ai/ai_service.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "ai/ai_access.h"
#include "ai/gemini_client.h"
#include "ai_harness.h"
#include "core/app_failure.h"
#include "core/cache_key.h"
#include "core/db/app_database.h"
#include "core/generation_repository.h"
#include "l10n/current_texts.h"
#include "support/fake_http_server.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

using testing::FakeHttpServer;

// The reply is joined from strings, so both arguments must be free of characters that JSON would
// escape. It reports 1000000 prompt tokens, so the cost in the row equals the price per million:
// the image test expects 0.3.
std::string mediaReply(const std::string& base64, const std::string& mime) {
  return R"({"candidates":[{"content":{"parts":[{"inlineData":{"data":")" + base64 +
         R"(","mimeType":")" + mime + R"("}}]}}],"usageMetadata":{"promptTokenCount":1000000}})";
}

// A harness with a project folder for generated files.
struct ServiceHarness : testing::AiHarness {
  // Only a path: the folder is not created here, so the service has to make it, and the subfolder
  // it writes to, by itself.
  std::filesystem::path root = dir / "project";
};

TEST(AiService, PostMaterialIsAskedOnceAndReadFromTheRecordAfter) {
  ServiceHarness h;
  std::string path = "/v1beta/models/gemini-2.5-flash:generateContent";
  // The material is JSON inside a JSON string, which is why its quotes are escaped: the service
  // has to parse the text part a second time.
  h.server.serveStatus(
      path, 200,
      R"({"candidates":[{"content":{"parts":[{"text":"{\"titles\":[\"A\",\"B\"],\"caption\":\"c\",\"hashtags\":[\"#x\",\"y\"],\"hook_text\":\"h\"}"}]}}],
                           "usageMetadata":{"promptTokenCount":100,"candidatesTokenCount":10}})");
  // The reply's second hashtag is a bare "y", but "#y" is expected: the missing # is added. The
  // last field stays empty because the reply has no value for it.
  PostMaterial expected{{"A", "B"}, "c", {"#x", "#y"}, "h", ""};
  EXPECT_EQ(h.service.generatePostMaterial(h.client, PostPlatform::tiktok, "p1", "isi"), expected);
  EXPECT_EQ(h.service.generatePostMaterial(h.client, PostPlatform::tiktok, "p1", "isi"), expected);
  ASSERT_EQ(h.server.requests().size(), 1u);
  auto body = Json::parse(h.server.requests()[0].body);
  std::string prompt = body["contents"][0]["parts"][0]["text"];
  EXPECT_TRUE(
      prompt.starts_with("Buat materi posting untuk TikTok dari isi reel berikut, dalam "
                         "bahasa yang sama dengan transkrip/isi:\n- titles:"));
  EXPECT_TRUE(prompt.ends_with("\n\nIsi reel:\nisi"));
  auto rows = h.rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].kind, "text");
  // The key is built from a tag, the model and the whole prompt, so it can be rebuilt from the
  // request just sent. Any change to the prompt's wording gives a new key, and answers recorded
  // under the old one are no longer found.
  EXPECT_EQ(rows[0].cacheKey, cacheKeyOf(Json::array({"copy", "gemini-2.5-flash", prompt})));
  EXPECT_EQ(rows[0].inputTokens, 100);
  // 100 prompt tokens at 0.3 per million cost 0.00003 and 10 answer tokens at 2.5 per million cost
  // 0.000025, 0.000055 in all.
  EXPECT_DOUBLE_EQ(rows[0].costUsd, 100 / 1e6 * 0.3 + 10 / 1e6 * 2.5);

  // Another platform is another prompt: a new request.
  h.service.generatePostMaterial(h.client, PostPlatform::shorts, "p1", "isi");
  EXPECT_EQ(h.server.requests().size(), 2u);
}

TEST(AiService, PostMaterialOfTheWrongShapeFails) {
  // Each answer is valid JSON of the wrong type: an array for the object, a string for the title
  // list, a number for the caption. All must end in GeminiFailure and not in an exception of the
  // JSON library.
  for (std::string answer : {R"([1])", R"({"titles":"one"})", R"({"caption":3})"}) {
    EXPECT_THROW(PostMaterial::fromJson(Json::parse(answer)), GeminiFailure) << answer;
  }
}

TEST(AiService, ImagesAreWrittenRecordedAndReusedWhileTheirFileExists) {
  ServiceHarness h;
  std::string path = "/v1beta/models/gemini-2.5-flash-image:generateContent";
  h.server.serveStatus(path, 200, mediaReply("/9j/", "image/jpeg"));
  auto first = h.service.generateImage(h.client, "9:16", nullptr, "p1", h.root, "a cat");
  ASSERT_TRUE(first.outputPath.has_value());
  std::filesystem::path file = *first.outputPath;
  EXPECT_EQ(file.parent_path(), h.root / "generated");
  // The name comes from the first 10 characters of the cache key, so the same request gives the
  // same name in another project too.
  EXPECT_EQ(file.filename().string(), "ai_" + first.cacheKey->substr(0, 10) + ".jpg");
  EXPECT_EQ(testing::readFile(file), "\xff\xd8\xff");
  EXPECT_DOUBLE_EQ(first.costUsd, 0.3);

  auto again = h.service.generateImage(h.client, "9:16", nullptr, "p1", h.root, "a cat");
  EXPECT_EQ(again.id, first.id);
  EXPECT_EQ(h.server.requests().size(), 1u);

  // A deleted file is asked for again and the new row wins the next lookup.
  std::filesystem::remove(file);
  // The reply declares image/webp, but its data starts like a PNG and .png is expected below: the
  // declared type alone does not decide the extension.
  h.server.serveStatus(path, 200, mediaReply("iVBO", "image/webp"));
  auto redone = h.service.generateImage(h.client, "9:16", nullptr, "p1", h.root, "a cat");
  EXPECT_NE(redone.id, first.id);
  EXPECT_EQ(std::filesystem::path(*redone.outputPath).extension(), ".png");
  // Two rows now share one cache key. If the lookup returned the older one, whose file is gone,
  // every later call would send a request again.
  EXPECT_EQ(h.generations->findByCacheKey(*first.cacheKey)->id, redone.id);
  EXPECT_EQ(h.server.requests().size(), 2u);

  // An edit in another aspect ratio is another picture.
  std::string source = "PNGBYTES";
  auto edit = h.service.generateImage(h.client, "9:16", &source, "p1", h.root, "a cat");
  auto wide = h.service.generateImage(h.client, "16:9", &source, "p1", h.root, "a cat");
  auto same = h.service.generateImage(h.client, "16:9", &source, "p1", h.root, "a cat");
  EXPECT_NE(edit.cacheKey, wide.cacheKey);
  EXPECT_EQ(same.id, wide.id);
  // Two requests came before the edits; edit and wide add one each and same is read from the
  // record, which makes 4. The rows are first, redone, edit and wide, as the row of the deleted
  // file stays.
  EXPECT_EQ(h.server.requests().size(), 4u);
  EXPECT_EQ(h.rows().size(), 4u);
}

// The cache key does not name the project: another project's answer is
// copied into this one and recorded for it, without a request.
TEST(AiService, AnImageAnotherProjectHoldsIsCopiedIntoThisOne) {
  ServiceHarness h;
  h.db->run([](DbSession& s) {
    s.insert(Project{.id = "p2",
                     .name = "Q",
                     .rootPath = "/q",
                     .storageTarget = "local",
                     .createdAt = DateTime::now(),
                     .updatedAt = DateTime::now()});
  });
  const std::string path = "/v1beta/models/gemini-2.5-flash-image:generateContent";
  h.server.serveStatus(path, 200, mediaReply("iVBO", "image/png"));
  const auto first = h.service.generateImage(h.client, "1:1", nullptr, "p1", h.root, "a cat");
  const auto otherRoot = h.dir / "other";
  const auto copied = h.service.generateImage(h.client, "1:1", nullptr, "p2", otherRoot, "a cat");
  EXPECT_EQ(h.server.requests().size(), 1u);
  EXPECT_NE(copied.id, first.id);
  EXPECT_EQ(copied.projectId, "p2");
  EXPECT_EQ(copied.cacheKey, first.cacheKey);
  // The copy costs 0 because one paid request would otherwise be counted in both projects.
  EXPECT_DOUBLE_EQ(copied.costUsd, 0);
  ASSERT_TRUE(copied.outputPath.has_value());
  EXPECT_EQ(std::filesystem::path(*copied.outputPath),
            otherRoot / "generated" / std::filesystem::path(*first.outputPath).filename());
  EXPECT_EQ(testing::readFile(*copied.outputPath), testing::readFile(*first.outputPath));
  // Each project now reuses its own row.
  EXPECT_EQ(h.service.generateImage(h.client, "1:1", nullptr, "p2", otherRoot, "a cat").id,
            copied.id);
  EXPECT_EQ(h.service.generateImage(h.client, "1:1", nullptr, "p1", h.root, "a cat").id, first.id);
  EXPECT_EQ(h.server.requests().size(), 1u);
  EXPECT_EQ(h.rows().size(), 2u);
}

// A FIFO would hold the worker until a writer came; it fails at once.
TEST(AiService, InputImagesAreReadOnlyFromRegularFiles) {
  testing::TempDir dir;
  const auto fifo = dir / "frame.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The directory and the missing file must fail with the same message as the FIFO, so a caller
  // has one kind of error to handle.
  for (const auto& path : {fifo, dir.path(), dir / "missing.png"}) {
    try {
      readImageInputFile(path.string());
      ADD_FAILURE() << path;
    } catch (const FileSystemFailure& failure) {
      EXPECT_EQ(failure.message(), currentTexts().imageReadFailed());
    }
  }
  // The explicit length of 9 keeps the zero byte; built from a plain C string, the value would end
  // after "PNG".
  testing::writeFile(dir / "real.png", std::string("PNG\0BYTES", 9));
  EXPECT_EQ(readImageInputFile((dir / "real.png").string()), std::string("PNG\0BYTES", 9));
}

TEST(AiService, VideoRunsStartPollDownloadAndCostsPerSecond) {
  ServiceHarness h;
  h.server.serveStatus("/v1beta/models/veo-3.0-fast-generate-001:predictLongRunning", 200,
                       R"({"name":"operations/v1"})");
  h.server.handle("/v1beta/operations/v1", [&](const FakeHttpServer::Request&) {
    // The start request is counted as well, so the first poll sees at most 2 requests and is told
    // to wait; a later poll gets the download address.
    bool done = h.server.requests().size() > 2;
    return FakeHttpServer::Response{
        200,
        done
            ? R"({"done":true,"response":{"generateVideoResponse":{"generatedSamples":[{"video":{"uri":")" +
                  h.server.url("/v1beta/files/v1:download") + R"("}}]}}})"
            : R"({"done":false})"};
  });
  h.server.serveFile("/v1beta/files/v1:download", "MP4DATA");
  std::vector<std::string> statuses;
  auto row = h.service.generateVideo(
      h.client, "9:16", {}, [&](const std::string& text) { statuses.push_back(text); }, "p1",
      h.root, "waves", 8);
  // 8 seconds at 0.15 each make 1.2. The cost comes from the length alone, which is why the token
  // count stays 0.
  EXPECT_DOUBLE_EQ(row.costUsd, 1.2);
  EXPECT_EQ(row.kind, "video");
  EXPECT_EQ(row.inputTokens, 0);
  EXPECT_EQ(std::filesystem::path(*row.outputPath),
            h.root / "source" / ("ai_broll_" + row.cacheKey->substr(0, 10) + ".mp4"));
  EXPECT_EQ(testing::readFile(*row.outputPath), "MP4DATA");
  ASSERT_EQ(statuses.size(), 3u);
  EXPECT_EQ(statuses[0], "Mengirim ke Veo\u2026");
  EXPECT_TRUE(statuses[1].starts_with("Veo memproses\u2026 ")) << statuses[1];
  EXPECT_EQ(statuses[2], "Mengunduh hasil\u2026");

  // The cached file is returned without a request.
  size_t sent = h.server.requests().size();
  auto again = h.service.generateVideo(h.client, "9:16", {}, nullptr, "p1", h.root, "waves", 8);
  EXPECT_EQ(again.id, row.id);
  EXPECT_EQ(h.server.requests().size(), sent);
}

TEST(AiAccess, OffFirstThenKey) {
  AiModels models;
  // A key of two blanks counts as a key and is kept untrimmed; an empty or absent key gives no
  // client.
  auto client = makeGeminiClient(std::string("  "), models, nullptr);
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->apiKey(), "  ");
  EXPECT_EQ(makeGeminiClient(std::string(), models, nullptr), nullptr);
  EXPECT_EQ(makeGeminiClient(std::nullopt, models, nullptr), nullptr);
  struct Case {
    bool enabled;
    bool hasClient;
    std::string message;
  };
  // While AI is off, its message wins whether or not there is a client; the key is asked for only
  // once AI is on. The empty message marks the one granted case.
  for (const Case& c :
       {Case{false, false, "Fitur AI dimatikan di Settings."},
        Case{false, true, "Fitur AI dimatikan di Settings."},
        Case{true, false, "Isi API key Gemini di Settings."}, Case{true, true, ""}}) {
    AiAccess access = aiAccessFor(c.enabled, c.hasClient ? client : nullptr);
    EXPECT_EQ(access.ok, c.message.empty());
    EXPECT_EQ(access.message, c.message);
    // In the case (false, true) a client is passed in but must not come out, so a caller cannot
    // use it past a refusal.
    EXPECT_EQ(access.client != nullptr, access.ok);
  }
}

}  // namespace
}  // namespace tandrel
