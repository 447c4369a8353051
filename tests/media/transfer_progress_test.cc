/*
 * Checks, with one table each, how a transferred byte count becomes a progress fraction and how a
 * file's content becomes a lower-case hex SHA-256 digest.
 */
#include "core/transfer_progress.h"

#include <gtest/gtest.h>

#include "media/file_sha256.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

// 50 of 200 gives 0.25 and 300 of 200 is held at 1.0. A total of zero is treated like an unknown
// one, so nothing is divided by zero.
TEST(TransferProgress, FractionIsClampedAndNoneWithoutATotal) {
  struct Case {
    TransferProgress progress;
    std::optional<double> fraction;
  } cases[] = {
      {{.done = 50, .total = std::nullopt}, std::nullopt},
      {{.done = 50, .total = 0}, std::nullopt},
      {{.done = 0, .total = 200}, 0.0},
      {{.done = 50, .total = 200}, 0.25},
      {{.done = 300, .total = 200}, 1.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.progress.fraction(), c.fraction)
        << c.progress.done << "/" << c.progress.total.value_or(-1);
  }
}

TEST(TransferProgress, Sha256OfFileMatchesKnownDigests) {
  testing::TempDir dir;
  struct Case {
    std::string content;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // Longer than one read of the stream.
      {std::string(3 << 20, 'a'),
       "6f850bc94ae6f7de14297c01616c36d712d22864497b28a63b81d776b035e656"},
  };
  for (const auto& c : cases) {
    testing::writeFile(dir / "f", c.content);
    EXPECT_EQ(sha256OfFile(dir / "f"), c.digest) << c.content.size();
  }
  // A missing file throws and is not mistaken for an empty one, which has a valid digest of its
  // own.
  EXPECT_THROW(sha256OfFile(dir / "missing"), std::system_error);
}

}  // namespace
}  // namespace tandrel
