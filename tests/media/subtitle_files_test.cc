/*
 * Checks which subtitle files are found beside a media file and in what order. The tests create
 * small files in a temporary folder and compare the returned paths, whose order matters to the
 * caller.
 */
#include "media/subtitle_files.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tandrel {
namespace {

TEST(FindSubtitleFilesTest, RanksListedLanguagesFirstAndPlainBeforeRegional) {
  testing::TempDir dir;
  // Five of these ten files must be left out: the video itself, the .srt, the unfinished .part,
  // and two that belong to other titles. "T [x]2" shares the start of the name but has no dot
  // after it.
  for (const char* name : {"T [x].mp4", "T [x].en.vtt", "T [x].id.vtt", "T [x].en-US.vtt",
                           "T [x].fr.vtt", "T [x].id-ID.vtt", "T [x].en.srt", "T [x]2.en.vtt",
                           "Other [y].id.vtt", "T [x].en.vtt.part"}) {
    testing::writeFile(dir / name, "WEBVTT\n");
  }
  const auto media = (dir / "T [x].mp4").string();
  EXPECT_EQ(
      findSubtitleFiles(media, {"id", "en"}),
      (std::vector<std::string>{(dir / "T [x].id.vtt").string(), (dir / "T [x].id-ID.vtt").string(),
                                (dir / "T [x].en.vtt").string(), (dir / "T [x].en-US.vtt").string(),
                                (dir / "T [x].fr.vtt").string()}));
  // With no list every language ranks alike; regional ones still come last.
  const auto unranked = findSubtitleFiles(media, {});
  // Stops here on a wrong count, as the next lines index up to the fifth entry.
  ASSERT_EQ(unranked.size(), 5u);
  EXPECT_NE(unranked[3].find("-"), std::string::npos);
  EXPECT_NE(unranked[4].find("-"), std::string::npos);
}

TEST(FindSubtitleFilesTest, MissingFolderHasNoSubtitles) {
  testing::TempDir dir;
  EXPECT_TRUE(findSubtitleFiles((dir / "gone" / "T [x].mp4").string(), {"id", "en"}).empty());
  // A bare file name has no folder part, and that must give an empty list and not an error.
  EXPECT_TRUE(findSubtitleFiles("T [x].mp4", {"id", "en"}).empty());
}

}  // namespace
}  // namespace tandrel
