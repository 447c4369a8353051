/*
 * Looks up the length of a media asset by its id and expects an answer only for a stored length
 * above zero.
 */
#include "audio/source_duration.h"

#include <gtest/gtest.h>

#include "core/db/row_records.h"

namespace tandrel {
namespace {

TEST(SourceDuration, KnownPositiveLengthsOnly) {
  std::map<std::string, MediaAsset> assets;
  assets["long"].durationMs = 61250;
  // Zero and negative lengths count as unknown, just like an id without an entry.
  assets["unknown"].durationMs = 0;
  assets["broken"].durationMs = -5;
  EXPECT_EQ(lookupSourceDurationMs(assets, "long"), 61250);
  EXPECT_EQ(lookupSourceDurationMs(assets, "unknown"), std::nullopt);
  EXPECT_EQ(lookupSourceDurationMs(assets, "broken"), std::nullopt);
  EXPECT_EQ(lookupSourceDurationMs(assets, "missing"), std::nullopt);
}

}  // namespace
}  // namespace tandrel
