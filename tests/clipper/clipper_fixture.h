#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "clipper/clipper_screen_model.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/method_channel.h"
#include "fake_media_player.h"
#include "support/manual_clock.h"
#include "support/test_support.h"

namespace tandrel::testing {

// What the clipping screen's logic asked of its widgets.
struct ClipperRecorded {
  std::vector<std::pair<std::string, bool>> messages;  // text, error
  std::vector<std::string> navigations;
  std::vector<Reel> exports;
  std::vector<Reel> renderAsks;
  std::vector<std::pair<Reel, RenderOptions>> renders;
  std::optional<RenderOptions> renderAnswer;
  int saveCalls = 0;
  int savesDone = 0;
};

// One segment of a stored reel: asset, type ("hook" or "clip"), start, end.
using StoredSegment = std::tuple<std::string, std::string, int64_t, int64_t>;

// A container over a temporary data folder with project p1 and the real
// database and job queue; fake media players on a manual clock that moves
// only when a test advances it. Sources "a1" and "a2" are analysed
// (10 s), "raw" is not (no duration yet).
class ClipperFixture : public ::testing::Test {
 protected:
  ClipperFixture();
  ~ClipperFixture() override;

  Container& container();
  void addAsset(const std::string& id, int64_t durationMs = 10'000,
                std::optional<std::string> proxyPath = std::nullopt);
  void addReel(const std::string& id, const std::vector<StoredSegment>& segments = {},
               const std::string& kind = "reel");
  // Words of one segment, each (start, end, text).
  void addTranscript(const std::string& assetId,
                     const std::vector<std::tuple<int64_t, int64_t, std::string>>& words);
  ReelRow storedRow(const std::string& reelId);
  Reel storedReel(const std::string& reelId);

  ClipperUi ui();
  // The repository's store, counting writes.
  ClipperReelStore countingStore();
  ClipperModelOptions options();
  std::unique_ptr<ClipperScreenModel> open(const std::string& reelId,
                                           std::optional<std::string> assetId = std::nullopt);
  // Runs the main loop until pred holds; the manual clock stays.
  bool waitFor(const std::function<bool()>& pred, int timeoutMs = 5000);
  // Lets pending database answers arrive.
  void settle();

  TempDir dir_;
  std::shared_ptr<AppDatabase> db_;
  Messenger messenger_;
  std::vector<ProviderOverride> overrides_;
  std::optional<Container> container_;
  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
  FakeMedia media_;
  ClipperRecorded recorded_;
};

std::string clipperAssetPath(const std::string& id);

}  // namespace tandrel::testing
