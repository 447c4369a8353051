#include "media/ytdlp_downloader_provider.h"

#include <gtest/gtest.h>

#include "core/container.h"
#include "core/setup_providers.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

// The downloader runs the program the container's locator names: here the
// fake yt-dlp, which answers "-g" with an address of its own.
TEST(YtDlpDownloaderProviderTest, RunsTheProgramOfTheContainersLocator) {
  ToolLocator locator;
  locator.overrides[Tool::ytDlp] = testing::fixturePath("bin/yt-dlp").string();
  Container container({toolLocatorProvider.overrideWithValue(locator)});
  EXPECT_EQ(container.read(ytDlpDownloaderProvider).resolveStreamUrl("https://youtu.be/video"),
            "https://media.invalid/x.mp4");
}

}  // namespace
}  // namespace tandrel
