#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/db/app_database.h"
#include "core/db/row_records.h"
#include "support/test_support.h"

namespace tandrel::testing {

// A database on a fresh file in its own temporary folder.
struct TestDatabase {
  TempDir dir;
  std::shared_ptr<AppDatabase> db = AppDatabase::open(dir / "tandrel.sqlite");
};

Project sampleProject(const std::string& id, int64_t createdSeconds = 1'700'000'000);
MediaAsset sampleAsset(const std::string& id, const std::string& projectId,
                       int64_t createdSeconds = 1'700'000'000);
ReelRow sampleReel(const std::string& id, const std::string& projectId,
                   int64_t updatedSeconds = 1'700'000'000);
ReelSegmentRow sampleSegment(const std::string& id, const std::string& reelId,
                             const std::string& assetId, int64_t position, int64_t startMs,
                             int64_t endMs);
GenerationRow sampleGeneration(const std::string& id, std::optional<std::string> projectId,
                               int64_t createdSeconds);

// Collects a stream's values; next() waits for one more than already taken.
template <class T>
struct Collector {
  explicit Collector(const std::shared_ptr<QueryStream<T>>& stream)
      : stream(stream),
        sub(stream->listen([this](const Result<T>& r) { values.push_back(r.value()); })) {}
  const T& next() {
    const size_t wanted = ++taken;
    EXPECT_TRUE(runMainLoopUntil([&] { return values.size() >= wanted; }, 5000));
    return values.at(wanted - 1);
  }
  std::shared_ptr<QueryStream<T>> stream;
  std::vector<T> values;
  Subscription sub;
  size_t taken = 0;
};

// Waits on the main loop for a value that a stream listener stores.
template <class T>
bool waitFor(const std::optional<T>& slot, int timeoutMs = 5000) {
  return runMainLoopUntil([&] { return slot.has_value(); }, timeoutMs);
}

}  // namespace tandrel::testing
