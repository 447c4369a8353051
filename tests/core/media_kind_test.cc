/*
 * Checks in tables how a path's extension and a few probed fields decide whether a source is
 * video, audio or an image, and how a title is cut out of a downloaded file's name. Rows are
 * independent of each other, and the path in a failure message tells which one broke.
 */
#include "core/media_kind.h"

#include <gtest/gtest.h>

#include "core/db/row_records.h"

namespace tandrel {
namespace {

TEST(MediaKind, FileTypesByExtension) {
  struct Case {
    std::string path;
    bool media, image;
  } cases[] = {
      {"/v/clip.mp4", true, false},
      {"/v/CLIP.MOV", true, false},
      {"/v/voice.m4a", true, false},
      {"/v/song.flac", true, false},
      {"/v/still.PNG", false, true},
      {"/v/photo.jpeg", false, true},
      {"/v/anim.gif", false, true},
      {"/v/notes.txt", false, false},
      {"/v/mp4", false, false},
      {"/v.mp4/readme", false, false},
      {"/v/archive.mp4.zip", false, false},
      {"/v/clip.", false, false},
  };
  // The last extension counts, whatever its case: CLIP.MOV is media, while archive.mp4.zip, a bare
  // mp4 and a folder named v.mp4 are not.
  for (const auto& c : cases) {
    EXPECT_EQ(isMediaPath(c.path), c.media) << c.path;
    EXPECT_EQ(isImagePath(c.path), c.image) << c.path;
  }
  EXPECT_EQ(mediaExtensions().size(), 12u);
}

// An image extension wins over duration and width. An .m4a is audio once it has a duration and no
// width; with duration 0 it counts as video.
TEST(MediaKind, KindOfASource) {
  struct Case {
    std::string localPath;
    int64_t durationMs;
    std::optional<int64_t> width;
    MediaKind kind;
  } cases[] = {
      {"/v/a.png", 0, std::nullopt, MediaKind::image},
      {"/v/a.png", 5000, 640, MediaKind::image},
      {"/v/a.m4a", 5000, std::nullopt, MediaKind::audio},
      {"/v/a.m4a", 0, std::nullopt, MediaKind::video},  // not probed yet
      {"/v/a.mp4", 5000, 1920, MediaKind::video},
  };
  for (const auto& c : cases) {
    MediaAsset asset;
    asset.localPath = c.localPath;
    asset.durationMs = c.durationMs;
    asset.width = c.width;
    EXPECT_EQ(mediaKindOf(asset), c.kind) << c.localPath << " " << c.durationMs;
    EXPECT_EQ(isImage(asset), c.kind == MediaKind::image);
  }
}

// The bracketed id is dropped together with the spaces before it. Six characters, as in abcdef,
// make an id; five do not.
TEST(MediaKind, DownloadedFileTitle) {
  struct Case {
    std::string path, title;
  } cases[] = {
      {"/d/My video [a1B2c3_-].mp4", "My video"},
      {"/d/My video  [abcdef].webm", "My video"},
      {"/d/Clip [abcde].mp4", "Clip [abcde]"},        // too short for an id
      {"/d/Clip [abc def].mp4", "Clip [abc def]"},    // not an id
      {"/d/Clip [abcdef] x.mp4", "Clip [abcdef] x"},  // not at the end
      {"/d/A [one] [abcdef1].mp4", "A [one]"},        // only the last one
      {"/d/[abcdef].mp4", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(downloadedFileTitle(c.path), c.title) << c.path;
}

}  // namespace
}  // namespace tandrel
