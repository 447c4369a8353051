// Debian's yt-dlp against a local server: its generic extractor downloads a
// plain media file without the network.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/app_failure.h"
#include "media/ytdlp_downloader.h"
#include "support/fake_http_server.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

// Serves the files of one folder under "/media" on 127.0.0.1 at a free port.
class YtDlpRealTest : public ::testing::Test {
 protected:
  YtDlpRealTest() {
    std::filesystem::create_directories(served_);
    clip_ = testing::makeTestClip(served_);
  }

  testing::TempDir dir_;
  std::filesystem::path served_ = dir_ / "served";
  std::filesystem::path clip_;
  YtDlpDownloader downloader_{ToolLocator::create("", {}), ProcessRunner()};
};

// The folder holds what yt-dlp would read as a field ("%(id)s") and as a
// variable ("$HOME"), and is longer than its file-name trimming: the file
// still lands in it.
TEST_F(YtDlpRealTest, DownloadsIntoAFolderWhoseNameYtDlpWouldRewrite) {
  testing::FakeHttpServer server;
  server.serveFile("/media/clip.mp4", testing::readFile(clip_));
  const auto folder = dir_ / std::string(120, 'p') / "50%(id)s $HOME";
  std::vector<YtDlpProgress> progress;
  const auto result = downloader_.download(
      server.url("/media/clip.mp4"), {}, std::nullopt,
      [&progress](const YtDlpProgress& p) { progress.push_back(p); }, [](const std::string&) {},
      folder.string(), DownloadQuality::best);
  const auto expected = folder / "clip [clip].mp4";
  EXPECT_EQ(result.mediaPath, expected.string());
  EXPECT_TRUE(result.subtitlePaths.empty());
  ASSERT_TRUE(std::filesystem::is_regular_file(expected));
  const auto size = static_cast<int64_t>(std::filesystem::file_size(clip_));
  EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(expected)), size);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back().downloadedBytes, size);
  EXPECT_EQ(progress.back().totalBytes, size);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()),
                          std::filesystem::directory_iterator()),
            2)
      << "nothing written beside the served folder and the project folder";
}

TEST_F(YtDlpRealTest, MetadataStreamAddressAndOptionShapedLinks) {
  testing::FakeHttpServer server;
  server.serveFile("/media/clip.mp4", testing::readFile(clip_));
  const auto info = downloader_.fetchInfo(server.url("/media/clip.mp4"), std::nullopt);
  EXPECT_EQ(info.title, "clip");
  EXPECT_EQ(info.extractor, "Generic");
  EXPECT_EQ(downloader_.resolveStreamUrl(server.url("/media/clip.mp4")),
            server.url("/media/clip.mp4"));
  // Without the end of options, "-J --version" printed the version and
  // succeeded.
  EXPECT_THROW(downloader_.fetchInfo("--version", std::nullopt), ProcessFailure);
  const auto folder = dir_ / "source";
  try {
    downloader_.download("--version", {}, std::nullopt, {}, {}, folder.string(),
                         DownloadQuality::best);
    ADD_FAILURE();
  } catch (const ProcessFailure& failure) {
    EXPECT_NE(failure.details().value_or("").find("not a valid URL"), std::string::npos);
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace
}  // namespace tandrel
