/*
 * Exercises the sticker library on real files in temporary folders: the built-in list, installing
 * bundled pictures, listing and deleting imported ones, and a copy that breaks off. The tests
 * judge the library by what is left on disk, using sizes, time stamps and directory listings. The
 * installation test needs the real assets folder of the source tree; the others that build a
 * library point it at an asset folder that does not exist.
 */
#include "captions/sticker_library.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <system_error>
#include <vector>

#include "support/test_support.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::writeFile;

// Files written in quick succession can share a time stamp, so tests of the newest-first order set
// the ages themselves.
void setAge(const fs::path& path, int secondsAgo) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
}

TEST(StickerLibrary, ListsTheBuiltInStickersInTheirOrder) {
  const auto& stickers = builtInStickers();
  ASSERT_EQ(stickers.size(), 62u);
  EXPECT_EQ(stickers.front().file, "1f602.png");
  EXPECT_EQ(stickers.back().file, "2615.png");
  // A set drops repeats, so 62 names left from 62 entries means no file is listed twice.
  std::set<std::string_view> files;
  for (const auto& sticker : stickers) files.insert(sticker.file);
  EXPECT_EQ(files.size(), 62u);
  for (const char* name : {"1fae3.png", "1faf6.png", "2764.png", "270c.png", "26a0.png"}) {
    EXPECT_TRUE(files.contains(name)) << name;
  }
  EXPECT_EQ(stickers[24].file, "2764.png");
  // The emoji carries the variation selector U+FE0F, while the file name leaves it out.
  EXPECT_EQ(stickers[24].emoji, "\u2764\uFE0F");
  EXPECT_EQ(stickers[0].emoji, "\U0001F602");
}

TEST(StickerLibrary, InstallsOnceAndRepairsAShortenedFile) {
  TempDir dir;
  const StickerLibrary library(dir / "stickers", fs::path(TANDREL_SOURCE_DIR) / "assets/stickers");
  library.installBundledStickers();
  // The hour-old time stamp works as a marker: a file written again would get the current time and
  // no longer compare equal.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const auto& sticker : builtInStickers()) {
    const fs::path installed = library.twemojiDirectory() / sticker.file;
    ASSERT_TRUE(fs::exists(installed)) << sticker.file;
    EXPECT_EQ(fs::file_size(installed), fs::file_size(library.bundledFile(sticker.file)));
    fs::last_write_time(installed, old);
  }
  const fs::path laugh = library.twemojiDirectory() / "1f602.png";
  const fs::path heart = library.twemojiDirectory() / "2764.png";

  // A second start with everything in place writes nothing.
  library.installBundledStickers();
  EXPECT_EQ(fs::last_write_time(laugh), old);
  EXPECT_EQ(fs::last_write_time(heart), old);

  // Ten bytes no longer match the bundled size, so this file is copied again. The heart keeps its
  // old time, which shows that intact files are left alone during a repair.
  fs::resize_file(laugh, 10);
  library.installBundledStickers();
  EXPECT_EQ(fs::file_size(laugh), fs::file_size(library.bundledFile("1f602.png")));
  EXPECT_EQ(fs::last_write_time(heart), old);
  for (const auto& entry : fs::directory_iterator(library.twemojiDirectory())) {
    EXPECT_EQ(entry.path().extension(), ".png") << entry.path();  // no part file left
  }
}

TEST(StickerLibrary, AMissingAssetEndsTheInstallation) {
  TempDir dir;
  const StickerLibrary library(dir / "stickers", dir / "no-assets");
  EXPECT_THROW(library.installBundledStickers(), fs::filesystem_error);
  // The target folder exists although the copying failed, so a failed installation can leave a
  // folder behind.
  EXPECT_TRUE(fs::is_directory(library.twemojiDirectory()));
}

TEST(StickerLibrary, ListsImportedPicturesNewestFirst) {
  TempDir dir;
  const StickerLibrary library(dir / "stickers", dir / "assets");
  EXPECT_TRUE(library.listImported().empty());  // no folder yet

  const fs::path imported = library.importedDirectory();
  writeFile(imported / "a.PNG", "a");
  writeFile(imported / "b.webp", "b");
  writeFile(imported / "notes.txt", "n");
  writeFile(imported / "old.jpeg", "o");
  // This folder and the dangling link below both have a picture extension, so a matching name
  // alone must not get an entry listed.
  fs::create_directories(imported / "folder.png");
  fs::create_symlink(dir / "gone.png", imported / "dangling.png");
  setAge(imported / "a.PNG", 100);
  setAge(imported / "b.webp", 10);
  setAge(imported / "old.jpeg", 1000);
  EXPECT_EQ(library.listImported(), (std::vector<fs::path>{imported / "b.webp", imported / "a.PNG",
                                                           imported / "old.jpeg"}));
}

TEST(StickerLibrary, DeletesOnlyWhatLiesInTheImportedFolder) {
  TempDir dir;
  const StickerLibrary library(dir / "stickers", dir / "assets");
  const fs::path imported = library.importedDirectory();
  const fs::path outside = dir / "outside.png";
  // Its path starts with the same text as the imported folder, so a plain string prefix check
  // would accept it.
  const fs::path sibling = dir / "stickers" / "imported2" / "x.png";
  const fs::path above = dir / "stickers" / "x.png";
  const fs::path elsewhere = dir / "elsewhere" / "y.png";
  writeFile(imported / "keep.png", "k");
  writeFile(imported / "other.png", "k");
  writeFile(outside, "o");
  writeFile(sibling, "s");
  writeFile(above, "a");
  writeFile(elsewhere, "y");
  fs::create_symlink(outside, imported / "link.png");
  // A path through this link reads as if it lay inside the folder but resolves to elsewhere/y.png,
  // which has to survive.
  fs::create_directory_symlink(dir / "elsewhere", imported / "sub");

  struct Case {
    const char* name;
    fs::path request;
    bool deleted;
    fs::path gone;  // what no longer exists afterwards (as a link or file)
  };
  const std::vector<Case> cases = {
      {"a sticker inside", imported / "keep.png", true, imported / "keep.png"},
      {"a folder with a longer name", sibling, false, {}},
      {"a step up out of the folder", imported / ".." / "x.png", false, {}},
      {"a link inside to an outside file", imported / "link.png", true, imported / "link.png"},
      {"through a folder link", imported / "sub" / "y.png", false, {}},
      {"an outside file", outside, false, {}},
      {"a missing file", imported / "missing.png", false, {}},
      {"the folder itself", imported / ".", false, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(library.deleteImported(c.request), c.deleted) << c.name;
    if (!c.gone.empty()) {
      // symlink_status looks at the link itself. A plain fs::exists on the path would follow the
      // link and report on its target.
      EXPECT_FALSE(fs::exists(fs::symlink_status(c.gone))) << c.name;
    }
  }
  for (const fs::path& kept : {sibling, above, outside, elsewhere, imported / "other.png"}) {
    EXPECT_TRUE(fs::exists(kept)) << kept;
  }
  EXPECT_TRUE(fs::is_directory(imported));
}

TEST(StickerLibrary, ACopyFailingMidwayLeavesNoFileUnderEitherName) {
  TempDir dir;
  const StickerLibrary library(dir / "stickers", dir / "assets");
  const fs::path smile = dir / "Smile.PNG";
  writeFile(smile, "picture");
  const fs::path imported = library.importedDirectory();
  // The extension is lower-cased on import, from Smile.PNG to Smile.png.
  EXPECT_EQ(importFileCopy(library, smile), imported / "Smile.png");

  // The second copy breaks off after writing part of the file.
  const auto failing = [](const fs::path&, const fs::path& part) {
    writeFile(part, "pic");
    throw fs::filesystem_error("read", part, std::make_error_code(std::errc::io_error));
  };
  EXPECT_THROW(importFileCopy(library, smile, failing), fs::filesystem_error);
  // Comparing the whole folder catches a leftover part file as well as a second picture under
  // another name.
  std::set<fs::path> left;
  for (const auto& entry : fs::directory_iterator(imported)) left.insert(entry.path().filename());
  EXPECT_EQ(left, std::set<fs::path>{"Smile.png"});
  EXPECT_EQ(testing::readFile(imported / "Smile.png"), "picture");
}

}  // namespace
}  // namespace tandrel
