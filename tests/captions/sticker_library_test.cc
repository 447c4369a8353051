#include "captions/sticker_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "support/test_support.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

std::string contentOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(StickerImport, ANameTakenGetsTheNextNumberAndTheExtensionInLowerCase) {
  testing::TempDir dir;
  const StickerLibrary stickers(dir / "stickers", dir / "bundled");
  const fs::path smile = dir / "Smile.PNG";
  std::ofstream(smile, std::ios::binary) << "first";

  EXPECT_EQ(importFileCopy(stickers, smile), dir / "stickers" / "imported" / "Smile.png");
  std::ofstream(smile, std::ios::binary) << "second";
  const fs::path again = importFileCopy(stickers, smile);
  EXPECT_EQ(again, dir / "stickers" / "imported" / "Smile-2.png");
  EXPECT_EQ(contentOf(stickers.importedDirectory() / "Smile.png"), "first");
  EXPECT_EQ(contentOf(again), "second");
  EXPECT_EQ(
      std::distance(fs::directory_iterator(stickers.importedDirectory()), fs::directory_iterator()),
      2);
}

TEST(StickerImport, ACopyFailingMidwayLeavesNoFileUnderAnyName) {
  testing::TempDir dir;
  const StickerLibrary stickers(dir / "stickers", dir / "bundled");
  const fs::path smile = dir / "Smile.PNG";
  std::ofstream(smile, std::ios::binary) << "picture";
  auto failingRead = [](const fs::path&, const fs::path& part) {
    std::ofstream(part, std::ios::binary) << "half a pict";
    throw fs::filesystem_error("read", part, std::make_error_code(std::errc::io_error));
  };
  EXPECT_THROW(importFileCopy(stickers, smile, failingRead), fs::filesystem_error);
  EXPECT_TRUE(fs::is_empty(stickers.importedDirectory()));
  // The name is still free for the next import.
  EXPECT_EQ(importFileCopy(stickers, smile), stickers.importedDirectory() / "Smile.png");
}

}  // namespace
}  // namespace tandrel
