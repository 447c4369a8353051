/*
 * Uploads real temporary files through the resumable Drive upload to a fake Drive on a local
 * server. A harness joins the server, the fake, a signed-in client and a wait function that
 * records delays instead of sleeping. Tests queue faults first, then upload, then compare what the
 * fake stored with the byte pattern and count chunk requests, status queries, waits and token
 * refreshes. Faults are used up in the order they were queued, so each table row describes one
 * exact run of requests. Uploads that succeed and uploads that fail must both leave no descriptor
 * open on the file.
 */
#include "media/drive_upload.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/app_failure.h"
#include "core/http_client.h"
#include "drive_test_client.h"
#include "l10n/current_texts.h"
#include "media/google_auth.h"
#include "media/google_drive_client.h"
#include "support/drive_fake.h"
#include "support/fake_http_server.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

using testing::DriveFake;
using testing::FakeHttpServer;
using ChunkFault = DriveFake::ChunkFault;
using QueryFault = DriveFake::QueryFault;

// The range texts and expected counts below are written out for a chunk of 8388608 bytes, so a
// change of chunk size means working them out again.
constexpr int64_t kUploadTestChunk = kDriveUploadChunkBytes;

// Bytes that differ from chunk to chunk, so a misplaced chunk shows.
std::string patternOf(int64_t size) {
  std::string bytes(static_cast<size_t>(size), '\0');
  // The factor 131 alone repeats every 256 bytes, which would make all chunks alike. The slow term
  // i / 4093 breaks that: byte 0 is 0, while byte 8388608, the first of the second chunk, is 2049
  // & 0xff = 1.
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>((i * 131 + i / 4093) & 0xff);
  return bytes;
}

// Descriptors of this process open on the file.
int openDescriptorsOn(const std::filesystem::path& file) {
  int count = 0;
  // On Linux each entry here is a link to what the descriptor has open. An entry can vanish
  // between listing and reading, so a failed read is passed over. Paths are compared as text, so
  // the file must be given as the link spells it.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const auto target = std::filesystem::read_symlink(entry.path(), error);
    if (!error && target == file) ++count;
  }
  return count;
}

// Holds all that one upload needs and what it left behind. The handler and the callbacks keep a
// pointer to the harness, so it must not be moved, and each case builds a new one to start with
// empty records.
struct UploadHarness {
  UploadHarness() {
    server.handle("/token", [this](const FakeHttpServer::Request&) {
      std::lock_guard lock(mutex);
      ++refreshes;
      return FakeHttpServer::Response{
          .body = R"({"access_token": "fresh", "token_type": "Bearer", "expires_in": 3600})"};
    });
    // These credentials have an hour left, so a refresh in these tests comes from a 401 and not
    // from an expiring token.
    client = testing::driveTestClient(server);
    // Replaces the real delay: waits of 2 to 32 seconds are noted as whole seconds and cost no
    // time.
    options.wait = [this](std::chrono::seconds delay, const CancelToken&) {
      std::lock_guard lock(mutex);
      waits.push_back(static_cast<int>(delay.count()));
    };
  }

  std::filesystem::path file(int64_t size, const std::string& name = "reel.mp4") {
    const auto path = dir.path() / name;
    testing::writeFile(path, patternOf(size));
    return path;
  }

  DriveUploadResult upload(const std::filesystem::path& path, const CancelToken& cancel = {}) {
    return uploadDriveFileResumable(
        *client, path.string(), cancel, "folder-1", uploadMimeType(path.string()),
        [this](const TransferProgress& progress) {
          std::lock_guard lock(mutex);
          reports.push_back(progress);
        },
        options);
  }

  // The content ranges of the chunk PUTs, in order.
  std::vector<std::string> chunkRanges() const {
    std::vector<std::string> ranges;
    for (const auto& request : server.requests()) {
      const auto range = request.headers.find("content-range");
      if (request.method == "PUT" && range != request.headers.end() &&
          (!range->second.starts_with("bytes */") || range->second == "bytes */0")) {
        ranges.push_back(range->second);
      }
    }
    return ranges;
  }

  size_t statusQueries() const {
    size_t count = 0;
    for (const auto& request : server.requests()) {
      const auto range = request.headers.find("content-range");
      // The exact counterpart of chunkRanges: a PUT with a content range falls into one of the
      // two, so the condition must change in both places together.
      count += request.method == "PUT" && range != request.headers.end() &&
               range->second.starts_with("bytes */") && range->second != "bytes */0";
    }
    return count;
  }

  testing::TempDir dir;
  FakeHttpServer server;
  DriveFake drive{server};
  std::shared_ptr<GoogleDriveClient> client;
  DriveUploadOptions options;
  std::mutex mutex;
  std::vector<int> waits;
  std::vector<TransferProgress> reports;
  int refreshes = 0;
};

TEST(DriveUploadTest, MimeTypesAndConfirmedRanges) {
  // The extension is matched without regard to case, and one outside the known set, or none, falls
  // back to the general binary type.
  const std::vector<std::pair<std::string, std::string>> types = {
      {"/a/reel.mp4", "video/mp4"},
      {"/a/REEL.MP4", "video/mp4"},
      {"cover.jpg", "image/jpeg"},
      {"reel.srt", "application/x-subrip"},
      {"reel.caption.txt", "text/plain"},
      {"clip.mov", "application/octet-stream"},
      {"noextension", "application/octet-stream"},
  };
  for (const auto& [path, type] : types) EXPECT_EQ(uploadMimeType(path), type) << path;

  // The confirmed offset is the next byte to send, one past the last byte of the range:
  // "bytes=10-19" gives 20. A range lacking either number gives nothing, and a malformed range
  // before a good one is skipped, hence 5 for the last entry.
  const std::vector<std::pair<std::string, std::optional<int64_t>>> ranges = {
      {"bytes=0-8388607", 8388608}, {"x bytes=10-19", 20}, {"bytes=0-", std::nullopt},
      {"bytes=-5", std::nullopt},   {"", std::nullopt},    {"bytes=a-1, bytes=3-4", 5},
  };
  for (const auto& [range, offset] : ranges)
    EXPECT_EQ(driveConfirmedOffset(range), offset) << range;
}

TEST(DriveUploadTest, ChunksFollowTheFileSize) {
  struct Case {
    std::string name;
    int64_t size;
    std::vector<std::string> ranges;
  };
  // A file of exactly one chunk must not be followed by an empty second one, and one byte more
  // gives a last chunk whose first and last byte are the same, 8388608.
  const std::vector<Case> cases = {
      {"empty", 0, {"bytes */0"}},
      {"small", 1000, {"bytes 0-999/1000"}},
      {"one whole chunk", kUploadTestChunk, {"bytes 0-8388607/8388608"}},
      {"one byte more",
       kUploadTestChunk + 1,
       {"bytes 0-8388607/8388609", "bytes 8388608-8388608/8388609"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UploadHarness harness;
    const auto path = harness.file(c.size);
    const auto result = harness.upload(path);
    EXPECT_EQ(harness.chunkRanges(), c.ranges);
    const auto files = harness.drive.files();
    ASSERT_EQ(files.size(), 1U);
    EXPECT_EQ(result,
              (DriveUploadResult{files[0].id, "https://drive.example/file/" + files[0].id}));
    EXPECT_EQ(files[0].name, "reel.mp4");
    EXPECT_EQ(files[0].mimeType, "video/mp4");
    EXPECT_EQ(files[0].parents, std::vector<std::string>{"folder-1"});
    EXPECT_TRUE(files[0].content == patternOf(c.size));
    EXPECT_EQ(harness.reports.back(), (TransferProgress{c.size, c.size}));
    // One report for each chunk, including the single report of 0 of 0 for the empty file.
    EXPECT_EQ(harness.reports.size(), c.ranges.size());
    EXPECT_TRUE(harness.waits.empty());
    for (const auto& request : harness.server.requests()) {
      if (request.method != "PUT") continue;
      EXPECT_EQ(request.headers.find("content-length")->second,
                std::to_string(request.body.size()));
    }
    EXPECT_EQ(openDescriptorsOn(path), 0);
  }
  // The opening request is checked with an empty file, because its length must still be announced
  // as "0" and not left out.
  UploadHarness harness;
  harness.upload(harness.file(0));
  const auto open = harness.server.requests().front();
  EXPECT_EQ(open.method, "POST");
  EXPECT_EQ(open.headers.find("x-upload-content-type")->second, "video/mp4");
  EXPECT_EQ(open.headers.find("x-upload-content-length")->second, "0");
  EXPECT_EQ(open.query.find("fields")->second, "id,webViewLink");
  EXPECT_EQ(open.query.find("supportsAllDrives")->second, "true");
}

TEST(DriveUploadTest, RecoveriesResumeWhereDriveConfirmed) {
  struct Case {
    std::string name;
    std::vector<ChunkFault> chunks;
    std::vector<QueryFault> queries;
    std::vector<int> waits;
    size_t chunkPuts;
    size_t statusQueries;
  };
  // The file is 16 MiB + 1000 bytes, three chunks when nothing fails. In the first row the drop
  // leaves 8 + 3 = 11 MiB confirmed, and the remaining 5 MiB + 1000 fit in one chunk, so three
  // PUTs are enough. With five 503s there are five failed and three good PUTs, eight in all, and a
  // query after each failure. A 308 without a range needs no query: the chunk refused is followed
  // by all three from 0, five in all.
  const std::vector<Case> cases = {
      // 3 MiB of the second chunk arrived before the connection dropped.
      {"connection dropped mid-chunk", {{}, {.cutAfter = 3u << 20}}, {}, {2}, 3, 1},
      {"a 308 between two drops starts the waits again",
       {{.cutAfter = 1u << 20}, {}, {.cutAfter = 1u << 20}},
       {},
       {2, 2},
       4,
       2},
      {"the status query fails once while the network is down",
       {{}, {.cutAfter = 3u << 20}},
       {{.drop = true}},
       {2, 4},
       3,
       2},
      {"a status query of 503 counts as a failed attempt",
       {{}, {.cutAfter = 3u << 20}},
       {{.status = 503}},
       {2, 4},
       3,
       2},
      {"five 503s",
       {{.status = 503}, {.status = 503}, {.status = 503}, {.status = 503}, {.status = 503}},
       {},
       {2, 4, 8, 16, 32},
       8,
       5},
      {"a 308 without range starts again at 0", {{}, {.status = 308}}, {}, {2}, 5, 0},
      {"a 401 refreshes the token and repeats", {{}, {.status = 401}}, {}, {}, 4, 0},
      {"the last answer is lost but the query finds the file",
       {{}, {}, {.loseAnswer = true}},
       {},
       {2},
       3,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UploadHarness harness;
    harness.drive.failChunks(c.chunks);
    harness.drive.failQueries(c.queries);
    const int64_t size = 2 * kUploadTestChunk + 1000;
    const auto path = harness.file(size);
    const auto result = harness.upload(path);
    const auto files = harness.drive.files();
    ASSERT_EQ(files.size(), 1U);
    EXPECT_EQ(result.id, files[0].id);
    EXPECT_TRUE(files[0].content == patternOf(size));
    // A failed status query uses up a step of the waits (2, then 4), while a chunk that Drive
    // answers sets them back to 2.
    EXPECT_EQ(harness.waits, c.waits);
    EXPECT_EQ(harness.chunkRanges().size(), c.chunkPuts);
    EXPECT_EQ(harness.statusQueries(), c.statusQueries);
    EXPECT_EQ(harness.reports.back(), (TransferProgress{size, size}));
    EXPECT_EQ(openDescriptorsOn(path), 0);
    // Nothing Drive had confirmed went up twice.
    EXPECT_EQ(harness.drive.resentBytes(), 0);
    // The expected refresh is found by "401" in the case's name, so renaming that case or using
    // the number in another name changes what is expected.
    EXPECT_EQ(harness.refreshes, c.name.find("401") != std::string::npos ? 1 : 0);
  }
}

TEST(DriveUploadTest, FailuresEndTheUploadAndCloseTheFile) {
  const auto& texts = currentTexts();
  struct Case {
    std::string name;
    int openStatus;
    std::vector<ChunkFault> chunks;
    std::string message;
    std::vector<int> waits;
  };
  // An openStatus of 0 lets the opening succeed. Five waits separate six attempts, and the sixth
  // failure is the one reported, with the text for its own kind. A 404 for the upload address is
  // final and is not retried.
  const std::vector<Case> cases = {
      {"opening refused", 403, {}, texts.driveUploadPermissionMissing(), {}},
      {"opening failed", 500, {}, texts.uploadStartFailedWithStatus(500), {}},
      {"expired upload address", 0, {{.status = 404}}, texts.uploadFailedWithStatus(404), {}},
      {"six 503s",
       0,
       std::vector<ChunkFault>(6, {.status = 503}),
       texts.uploadFailedWithStatus(503),
       {2, 4, 8, 16, 32}},
      {"six drops",
       0,
       std::vector<ChunkFault>(6, {.cutAfter = 1000}),
       texts.uploadInterrupted(),
       {2, 4, 8, 16, 32}},
      {"six 308s without progress",
       0,
       std::vector<ChunkFault>(6, {.noProgress = true}),
       texts.uploadFailedWithStatus(308),
       {2, 4, 8, 16, 32}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UploadHarness harness;
    if (c.openStatus != 0) harness.drive.failOpening(c.openStatus, "denied by the fake");
    harness.drive.failChunks(c.chunks);
    const auto path = harness.file(5000);
    try {
      harness.upload(path);
      ADD_FAILURE() << "no failure";
    } catch (const NetworkFailure& failure) {
      EXPECT_EQ(failure.message(), c.message);
      // The fake's own text is expected as details when the opening fails; chunk failures are
      // checked by their message alone.
      if (c.openStatus != 0) EXPECT_EQ(failure.details(), "denied by the fake");
    }
    EXPECT_EQ(harness.waits, c.waits);
    EXPECT_TRUE(harness.drive.files().empty());
    EXPECT_EQ(openDescriptorsOn(path), 0);
  }

  UploadHarness harness;
  // The missing file must be noticed before the upload is opened, so the server may not have seen
  // a single request.
  EXPECT_THROW(harness.upload(harness.dir.path() / "missing.mp4"), FileSystemFailure);
  EXPECT_TRUE(harness.server.requests().empty());
}

TEST(DriveUploadTest, CancelEndsAWaitAtOnce) {
  UploadHarness harness;
  harness.drive.failChunks({{.status = 503}});
  // The wait is an hour long: only the token can end it.
  harness.options.wait = [](std::chrono::seconds, const CancelToken& cancel) {
    // The token handed to the wait is the upload's own, so cancelling it here cancels the upload.
    // The real wait then starts with a token already cancelled and has to end at once.
    cancel.cancel();
    waitForDriveRetry(std::chrono::hours(1), cancel);
  };
  const auto path = harness.file(5000);
  EXPECT_THROW(harness.upload(path), CancelledFailure);
  // After the cancel nothing more may be sent: a retry would have begun with a status query.
  EXPECT_EQ(harness.statusQueries(), 0U);
  EXPECT_EQ(openDescriptorsOn(path), 0);
}

}  // namespace
}  // namespace tandrel
