/*
 * Checks how links are found in free text and counted by platform, how the status line of a
 * transfer is put together, and how much free space a download asks for. The links found in a text
 * go straight into the counting, so each table row checks both steps. The status test switches the
 * shared current texts to English and has to set them back to Indonesian, since other tests
 * compare Indonesian text.
 */
#include "media/link_text.h"

#include <gtest/gtest.h>

#include "core/app_failure.h"
#include "core/transfer_progress.h"
#include "l10n/current_texts.h"
#include "media/download_space.h"

namespace tandrel {
namespace {

using Links = std::vector<std::string>;

TEST(LinkText, LinksOfATextAndTheirPlatforms) {
  struct Case {
    std::string text;
    Links links;
    // The maps are compared whole, so a platform without links must be absent rather than present
    // with 0. The upper-case address keeps its spelling in the list and still counts as YouTube.
    std::map<SocialPlatform, int> counts;
  } cases[] = {
      {"", {}, {}},
      {"just words here", {}, {}},
      // The same link twice with a plain word between: one link.
      {"https://youtu.be/a word https://youtu.be/a",
       {"https://youtu.be/a"},
       {{SocialPlatform::youtube, 1}}},
      // Tabs and line breaks separate links too.
      {"https://www.tiktok.com/@u/video/1\thttps://x.com/u/status/2\n\nhttps://vimeo.com/3",
       {"https://www.tiktok.com/@u/video/1", "https://x.com/u/status/2", "https://vimeo.com/3"},
       {{SocialPlatform::tiktok, 1}, {SocialPlatform::x, 1}, {SocialPlatform::other, 1}}},
      // Without a dot in the host, or with another scheme: ignored.
      {"https://localhost/x http://intranet/v ftp://files.example.com/v.mp4 "
       "mailto:someone@example.com",
       {},
       {}},
      {"  HTTPS://WWW.YOUTUBE.COM/x  ",
       {"HTTPS://WWW.YOUTUBE.COM/x"},
       {{SocialPlatform::youtube, 1}}},
      {"https://bücher.example/clip",
       {"https://bücher.example/clip"},
       {{SocialPlatform::other, 1}}},
      // Two links of one platform.
      {"https://www.instagram.com/reel/A/\nhttps://instagram.com/reel/B/",
       {"https://www.instagram.com/reel/A/", "https://instagram.com/reel/B/"},
       {{SocialPlatform::instagram, 2}}},
  };
  for (const auto& c : cases) {
    const auto links = linksInText(c.text);
    EXPECT_EQ(links, c.links) << c.text;
    EXPECT_EQ(countLinksByPlatform(links), c.counts) << c.text;
  }
}

TEST(LinkText, TransferStatusTextNamesWhatIsKnown) {
  EXPECT_EQ(transferStatusText(1024, std::nullopt), "1.0 KB");
  EXPECT_EQ(transferStatusText(1024, 4096), "1.0 KB / 4.0 KB");
  // 2047.6 / 1024 is 1.9996, which one decimal rounds to 2.0.
  EXPECT_EQ(transferStatusText(1024, 4096, 2047.6, 3), "1.0 KB / 4.0 KB • 2.0 KB/s • sisa 3s");
  // Parts that are not known drop out together with their separator, while a count of 0 bytes is
  // known and stays.
  EXPECT_EQ(transferStatusText(0, std::nullopt, std::nullopt, 7), "0 B • sisa 7s");
  // The time left follows the program's language.
  setCurrentTexts(AppLocalizations::forLocale("en"));
  EXPECT_EQ(transferStatusText(0, std::nullopt, std::nullopt, 7), "0 B • 7s left");
  setCurrentTexts(AppLocalizations::forLocale("id"));
}

TEST(LinkText, DownloadSpaceNeedsOneGibibyteWhenKnown) {
  // An unknown amount passes, but a known 0 throws, so the two must not be merged. The limit
  // itself, 2^30 bytes, is enough.
  EXPECT_NO_THROW(ensureDownloadSpace(std::nullopt));
  EXPECT_NO_THROW(ensureDownloadSpace(1073741824));
  EXPECT_THROW(ensureDownloadSpace(1073741823), ValidationFailure);
  EXPECT_THROW(ensureDownloadSpace(0), ValidationFailure);
}

}  // namespace
}  // namespace tandrel
