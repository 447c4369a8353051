/*
 * Runs two ways of deleting a file against real temporary paths. deleteFileIfExists accepts a path
 * that does not exist, while deleteFileSync reports it with filesystem_error.
 */
#include "core/file_delete.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/test_support.h"

namespace tandrel {
namespace {

TEST(FileDelete, DeletesFilesOnlyAndSaysWhenItCannot) {
  testing::TempDir dir;
  const auto file = dir / "a.mp4";
  std::ofstream(file) << "x";
  deleteFileIfExists(file);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_NO_THROW(deleteFileIfExists(dir / "missing.mp4"));

  std::ofstream(file) << "x";
  deleteFileSync(file);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_THROW(deleteFileSync(dir / "missing.mp4"), std::filesystem::filesystem_error);

  const auto folder = dir / "renders";
  std::filesystem::create_directory(folder);
  std::ofstream(folder / "kept.mp4") << "x";
  // The folder holds a file that has to survive the failed call, so a deletion that worked
  // recursively would be noticed here.
  EXPECT_THROW(deleteFileSync(folder), std::filesystem::filesystem_error);
  EXPECT_TRUE(std::filesystem::exists(folder / "kept.mp4"));
}

}  // namespace
}  // namespace tandrel
