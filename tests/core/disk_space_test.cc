/*
 * Checks how free space is read from the output of df and measured for real paths. The parser gets
 * fixed texts, the measurement is compared with statvfs, and PATH is redirected to make df missing
 * or unhelpful.
 */
#include "core/disk_space.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include "support/test_support.h"

namespace tandrel {
namespace {

TEST(DiskSpace, ParseDfAvailable) {
  // The fourth column counts blocks of 1024 bytes, so 40 becomes 40960. The 17-digit value fits in
  // 64 bits by itself but overflows once multiplied by 1024, so it gives none.
  const char* header = "Filesystem     1024-blocks      Used Available Capacity Mounted on\n";
  const std::pair<std::string, std::optional<int64_t>> cases[] = {
      {std::string(header) + "/dev/sda1 100 60 40 60% /\n", 40 * 1024},
      {std::string(header) + "  /dev/sda1\t100  60   1234  5% /mnt/my disk  \n\n", 1234 * 1024},
      {header, std::nullopt},
      {"", std::nullopt},
      {std::string(header) + "/dev/sda1 100 60\n", std::nullopt},
      {std::string(header) + "/dev/sda1 100 60 4x 60% /\n", std::nullopt},
      {std::string(header) + "/dev/sda1 100 60 99999999999999999 60% /\n", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parseDfAvailable(text), expected) << text;
}

TEST(DiskSpace, MeasuresTheNearestExistingFolder) {
  testing::TempDir dir;
  // Three levels are missing, so the search must climb to the temporary folder.
  const auto missing = (dir / "not" / "yet" / "there.mp4").string();
  const auto measured = freeDiskSpace(missing);
  ASSERT_TRUE(measured);
  struct statvfs fs {};
  ASSERT_EQ(::statvfs(dir.path().c_str(), &fs), 0);
  const auto available = static_cast<double>(fs.f_bavail) * static_cast<double>(fs.f_frsize);
  // Other programs write meanwhile; the same file system is what counts.
  EXPECT_NEAR(static_cast<double>(*measured), available, 512.0 * 1024 * 1024);

  std::filesystem::create_directory(dir / "-h");
  EXPECT_TRUE(freeDiskSpace((dir / "-h").string()));
}

TEST(DiskSpace, MissingOrSilentDfGivesNone) {
  testing::TempDir dir;
  {
    // PATH names a folder without a df program, so it cannot be started.
    const testing::ScopedEnv path("PATH", dir.path().string());
    EXPECT_EQ(freeDiskSpace(dir.path().string()), std::nullopt);
  }
  const auto fake = dir / "df";
  testing::writeFile(
      fake, "#!/bin/sh\necho 'Filesystem 1024-blocks Used Available Capacity Mounted on'\n");
  ::chmod(fake.c_str(), 0755);
  // Now df runs and succeeds, but prints only its header.
  const testing::ScopedEnv path("PATH", dir.path().string());
  EXPECT_EQ(freeDiskSpace(dir.path().string()), std::nullopt);
}

}  // namespace
}  // namespace tandrel
