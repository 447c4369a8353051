/*
 * Checks the download of a whisper model from a fake model host, along with the digest and
 * file-size rules it depends on. A download first sends HEAD, which may supply the expected
 * SHA-256 in an etag header, then fetches the file with GET and compares digests. If the header is
 * unusable, the digest published with the model takes its place. The tests follow this path
 * through the requests that the server recorded and the files left in the models folder.
 */
#include "media/whisper_model_download.h"

#include <gtest/gtest.h>

#include "core/app_failure.h"
#include "core/http_client.h"
#include "l10n/current_texts.h"
#include "media/file_sha256.h"
#include "media/resumable_downloader.h"
#include "support/fake_http_server.h"
#include "support/test_support.h"
#include "transcribe/whisper_model_facts.h"
#include "transcribe/whisper_model_store.h"

namespace tandrel {
namespace {

using testing::FakeHttpServer;

// Starts with the "/repo" that the fixture passes to server_.url(), as the store appends the rest.
constexpr const char* kModelPath = "/repo/resolve/main/ggml-small.bin";

TEST(WhisperModelDownload, NormalizeEtagKeepsOnlyLowerCaseSha256) {
  const std::string hex(64, 'a');
  struct Case {
    std::optional<std::string> header;
    std::optional<std::string> result;
  } cases[] = {
      {std::nullopt, std::nullopt},
      {hex, hex},
      {"W/\"" + hex + "\"", hex},
      {"  \"" + hex + "\"  ", hex},
      {std::string(64, 'A'), std::nullopt},
      {std::string(40, 'a'), std::nullopt},
      {std::string(63, 'a') + "g", std::nullopt},
      {"W/W/\"" + hex + "\"", std::nullopt},
  };
  // Outer blanks, one W/ prefix and the quotes are stripped, and what remains must be exactly 64
  // lower-case hex digits. Upper case is rejected, not converted, and a second W/ is not stripped,
  // so that header yields nothing.
  for (const auto& c : cases)
    EXPECT_EQ(normalizeEtag(c.header), c.result) << c.header.value_or("none");
}

TEST(WhisperModelDownload, PublishedModelFactsAreWellFormed) {
  for (auto model : {WhisperModel::base, WhisperModel::small, WhisperModel::medium}) {
    const auto& facts = whisperModelFacts(model);
    // A well-formed digest passes through normalizeEtag unchanged, so a wrong length or an
    // upper-case digit in the table would show up here as no value.
    EXPECT_EQ(normalizeEtag(std::string(facts.sha256)), std::string(facts.sha256)) << facts.label;
    EXPECT_GT(facts.sizeMb, 0);
  }
  EXPECT_EQ(whisperModelFacts(WhisperModel::medium).label, "Medium");
  EXPECT_EQ(whisperModelFileName(WhisperModel::base), "ggml-base.bin");
}

// A model store whose repository is a fake model host.
class ModelHost : public ::testing::Test {
 protected:
  ModelHost() : store_(std::make_shared<HttpClient>(), dir_ / "models", server_.url("/repo")) {}

  std::string digestOf(const std::string& content) {
    testing::writeFile(dir_ / "digest-input", content);
    return sha256OfFile(dir_ / "digest-input");
  }
  // Returns the path of the installed file or throws; the progress reports are ignored.
  std::filesystem::path download() {
    return downloadWhisperModel(store_, WhisperModel::small, CancelToken(),
                                [](const TransferProgress&) {});
  }
  // Keeps the requests for the small model in order of arrival, so tests can address them by
  // index.
  std::vector<FakeHttpServer::Request> modelRequests() const {
    std::vector<FakeHttpServer::Request> result;
    for (const auto& request : server_.requests()) {
      if (request.path == kModelPath) result.push_back(request);
    }
    return result;
  }

  testing::TempDir dir_;
  FakeHttpServer server_;
  // Declared last because its constructor arguments use dir_ and server_, which must already
  // exist.
  WhisperModelStore store_;
};

TEST_F(ModelHost, TheHostsDigestIsExpectedWhenItGivesOne) {
  const std::string model(2000, 'm');
  // The digest is sent in quotes, as etags are, and has to be unquoted before it is compared.
  server_.serveFile(kModelPath, model,
                    {.headers = {{"X-Linked-Etag", "\"" + digestOf(model) + "\""}}});
  auto path = download();
  EXPECT_EQ(path, dir_ / "models" / "ggml-small.bin");
  EXPECT_TRUE(testing::readFile(path) == model);
  auto requests = modelRequests();
  // HEAD has to come first, as its answer supplies the digest that the file from the GET is
  // checked against.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "HEAD");
  EXPECT_EQ(requests[1].method, "GET");
}

TEST_F(ModelHost, AWrongFileIsDeletedAndTheNextAttemptStartsFromZero) {
  // An unusable etag: the model's own published digest is expected, which
  // this file does not have.
  server_.serveFile(kModelPath, std::string(2000, 'm'),
                    {.headers = {{"X-Linked-Etag", std::string(64, 'A')}}});
  std::filesystem::create_directories(dir_ / "models");
  auto target = dir_ / "models" / "ggml-small.bin";
  // Ten bytes of an earlier attempt, which make the first GET ask for the rest with "bytes=10-".
  testing::writeFile(partialFileOf(target), std::string(10, 'm'));
  try {
    download();
    FAIL() << "a file with the wrong digest was installed";
  } catch (const NetworkFailure& failure) {
    EXPECT_EQ(failure.message(), currentTexts().fileChecksumMismatch());
    // The details name the published digest as the expected one, which proves that the unusable
    // header was passed over.
    EXPECT_TRUE(failure.details()->starts_with(
        "expected " + std::string(whisperModelFacts(WhisperModel::small).sha256)));
  }
  // Without this deletion the next attempt would resume from the rejected bytes and fail again.
  EXPECT_FALSE(std::filesystem::exists(partialFileOf(target)));
  EXPECT_FALSE(std::filesystem::exists(target));

  EXPECT_THROW(download(), NetworkFailure);
  auto requests = modelRequests();
  // Two per attempt: 0 and 1 are HEAD and GET of the first, 2 and 3 of the second. The GET at 1
  // resumes, while the one at 3 carries no range and so starts from zero.
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[1].range, "bytes=10-");
  EXPECT_EQ(requests[3].method, "GET");
  EXPECT_EQ(requests[3].range, std::nullopt);
}

TEST_F(ModelHost, AnUnreachableHostFailsBeforeAnyDownload) {
  // The inner scope starts a server just to learn a port, then destroys it, so that a connection
  // to that port is refused.
  int closedPort = 0;
  {
    FakeHttpServer gone;
    closedPort = gone.port();
  }
  WhisperModelStore store(std::make_shared<HttpClient>(), dir_ / "models",
                          "http://127.0.0.1:" + std::to_string(closedPort) + "/repo");
  try {
    downloadWhisperModel(store, WhisperModel::base, CancelToken(), [](const TransferProgress&) {});
    FAIL() << "no failure";
  } catch (const NetworkFailure& failure) {
    EXPECT_EQ(failure.message(), currentTexts().huggingFaceUnreachable());
    EXPECT_TRUE(failure.details().has_value());
  }
  // Not even the folder is created, so the failure came before the download touched the disk.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "models"));
}

TEST_F(ModelHost, OnlyAFileLargerThanOneMebibyteCountsAsInstalled) {
  std::filesystem::create_directories(dir_ / "models");
  auto file = dir_ / "models" / "ggml-base.bin";
  struct Case {
    uintmax_t size;
    // The limit is exclusive: 1048576 bytes, exactly 1024 * 1024, still counts as incomplete, and
    // one byte more is enough.
    bool found;
  } cases[] = {{0, false}, {1048576, false}, {1048577, true}};
  EXPECT_EQ(store_.findModelFile(WhisperModel::base), std::nullopt);
  for (const auto& c : cases) {
    testing::writeFile(file, "");
    // Growing the emptied file sets its size without writing the content, and the size is what
    // decides here.
    std::filesystem::resize_file(file, c.size);
    EXPECT_EQ(store_.findModelFile(WhisperModel::base).has_value(), c.found) << c.size;
  }
}

}  // namespace
}  // namespace tandrel
