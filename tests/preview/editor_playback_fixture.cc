#include "editor_playback_fixture.h"

#include <gtest/gtest.h>

#include "timeline/timeline_controller.h"
#include "timeline_fixtures.h"

namespace tandrel::testing {

MediaAsset assetOf(std::string id, std::string path, bool hasAudio) {
  MediaAsset asset;
  asset.id = std::move(id);
  asset.localPath = std::move(path);
  asset.hasAudio = hasAudio;
  return asset;
}

EditorPlaybackFixture::EditorPlaybackFixture(std::vector<ReelSegment> segments,
                                             ReelComposition composition)
    : controller(makeController(std::move(segments), std::move(composition))) {
  state.timeline = controller.get();
  state.assets = std::make_shared<const MediaAssets>(
      MediaAssets{{"a", assetOf("a", "/m/a.mp4")}, {"b", assetOf("b", "/m/b.mp4")}});
  state.layerSyncs.video = [this](VideoLayerRequest r) { videoRuns.push_back(std::move(r)); };
  state.layerSyncs.audio = [this](AudioLayerRequest r) { audioRuns.push_back(std::move(r)); };
  state.rebuild = [this] { ++rebuilds; };
}

EditorPlaybackFixture::~EditorPlaybackFixture() = default;

void EditorPlaybackFixture::setAsset(MediaAsset asset) {
  auto assets = *state.assets;
  assets[asset.id] = std::move(asset);
  state.assets = std::make_shared<const MediaAssets>(std::move(assets));
}

PreviewLayerPlan EditorPlaybackFixture::planAt(int64_t timeMs) {
  state.playheadMs = timeMs;
  auto plan = planPreviewLayers(state);
  EXPECT_TRUE(plan.has_value());
  return plan ? std::move(*plan) : PreviewLayerPlan{};
}

}  // namespace tandrel::testing
