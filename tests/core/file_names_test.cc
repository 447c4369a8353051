/*
 * Pins down how file names are cleaned, how a free path is chosen and how output reaches its
 * target through a part file. The naming cases compare plain strings, while the path and part file
 * cases use real files in a temporary folder. The part file test is one sequence on a single
 * target, so each step relies on the content left by the step before.
 */
#include "core/file_names.h"

#include <gtest/gtest.h>

#include "core/part_file.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

TEST(FileNames, SanitizeFileName) {
  // Forbidden and control characters are dropped, runs of blanks become one space, and blanks and
  // dots are trimmed from the end. What has nothing left becomes "Untitled": " . ?* . " loses
  // "?*", and only dots and blanks remain. An invalid UTF-8 byte passes through unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"Trip", "Trip"},
      {"  Trip  ", "Trip"},
      {"a/b?", "ab"},
      {"a:b/c", "abc"},
      {"???", "Untitled"},
      {" . ?* . ", "Untitled"},
      {"", "Untitled"},
      {"..", "Untitled"},
      {"notes...", "notes"},
      {"name. ", "name"},
      {"tab\there", "tabhere"},
      {"line\nbreak", "linebreak"},
      {"many   blanks \t here", "many blanks here"},
      {"<>:\"/\\|?*x", "x"},
      {"no\u00a0break\u3000space", "no break space"},
      {"Sommer in Köln", "Sommer in Köln"},
      {"bad \xff byte", "bad \xff byte"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(sanitizeFileName(text), expected) << text;
}

TEST(FileNames, UniqueFilePathSkipsExistingAndClaimedPaths) {
  testing::TempDir dir;
  const auto at = [&](const std::string& name) { return (dir / name).string(); };
  EXPECT_EQ(uniqueFilePath(at("x.mp4"), {}), at("x.mp4"));
  testing::writeFile(dir / "x.mp4", "");
  EXPECT_EQ(uniqueFilePath(at("x.mp4"), {}), at("x (2).mp4"));
  // x.mp4 is on disk and "x (2).mp4" is only claimed by the caller, so the first free number is 3.
  EXPECT_EQ(uniqueFilePath(at("x.mp4"), {at("x (2).mp4")}), at("x (3).mp4"));
  EXPECT_EQ(uniqueFilePath(at("free.mp4"), {at("free.mp4")}), at("free (2).mp4"));
  testing::writeFile(dir / "archive.tar.gz", "");
  // Only the last extension is split off, so the number lands before ".gz" and not before
  // ".tar.gz".
  EXPECT_EQ(uniqueFilePath(at("archive.tar.gz"), {}), at("archive.tar (2).gz"));
  std::filesystem::create_directory(dir / "folder");
  EXPECT_EQ(uniqueFilePath(at("folder"), {}), at("folder (2)"));
}

TEST(PartFile, NamesBesideTheTarget) {
  // The ffmpeg form keeps the extension last, because ffmpeg derives the output format from it;
  // the download form simply appends ".part".
  EXPECT_EQ(ffmpegPartPath("/v/out.mp4"), "/v/out.part.mp4");
  EXPECT_EQ(ffmpegPartPath("/v/a.b.jpg"), "/v/a.b.part.jpg");
  EXPECT_EQ(ffmpegPartPath("/v/noext"), "/v/noext.part");
  EXPECT_EQ(downloadPartPath("/v/model.bin"), "/v/model.bin.part");
}

TEST(PartFile, FinishedFilesReplaceOrKeepTheTarget) {
  testing::TempDir dir;
  const auto target = dir / "out.mp4";
  const auto part = ffmpegPartPath(target);
  const auto writeText = [](const std::string& text) {
    // The writer holds its own copy of the text, so it does not depend on the lifetime of the
    // argument.
    return [text](const std::filesystem::path& p) { testing::writeFile(p, text); };
  };
  writeThroughPartFile(target, part, writeText("one"));
  EXPECT_EQ(testing::readFile(target), "one");
  writeThroughPartFile(target, part, writeText("two"));
  EXPECT_EQ(testing::readFile(target), "two");

  // The writer fails with "half" already on disk. The exception must reach the caller, the target
  // must still read "two", and the part file must be gone.
  EXPECT_THROW(writeThroughPartFile(target, part,
                                    [](const std::filesystem::path& p) {
                                      testing::writeFile(p, "half");
                                      throw std::runtime_error("encoder failed");
                                    }),
               std::runtime_error);
  EXPECT_EQ(testing::readFile(target), "two");
  EXPECT_FALSE(std::filesystem::exists(part));

  // With ExistingTarget::keep an existing target makes the call throw, and the part file is
  // removed in this case too; a target that does not exist yet is written as usual.
  EXPECT_THROW(writeThroughPartFile(target, part, writeText("three"), ExistingTarget::keep),
               std::filesystem::filesystem_error);
  EXPECT_EQ(testing::readFile(target), "two");
  EXPECT_FALSE(std::filesystem::exists(part));
  const auto fresh = dir / "fresh.mp4";
  writeThroughPartFile(fresh, ffmpegPartPath(fresh), writeText("new"), ExistingTarget::keep);
  EXPECT_EQ(testing::readFile(fresh), "new");
}

}  // namespace
}  // namespace tandrel
