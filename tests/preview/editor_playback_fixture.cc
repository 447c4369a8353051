/*
 * Drives a preview player on a fake clock and collects what the layer planning asks for.
 * FakePreview moves time in 10 ms steps, so playback needs no real waiting. EditorPlaybackFixture
 * holds a state over a real timeline controller, whose callbacks only record requests and count
 * rebuilds.
 */
#include "editor_playback_fixture.h"

#include <gtest/gtest.h>

#include "core/logging.h"
#include "preview/preview_player.h"
#include "task_outcome.h"
#include "timeline/timeline_controller.h"
#include "timeline_fixtures.h"

namespace tandrel::testing {

FakePreview::FakePreview() {
  media.durationsMs = {{"/m/a.mp4", 10000}, {"/m/b.mp4", 10000}};
  player = std::make_unique<PreviewPlayer>(PreviewPlayerOptions{
      .preload = true, .clock = clock, .makePlayer = fakeMediaPlayers(clock, media)});
}

FakePreview::~FakePreview() = default;

// Allows the task up to 500 steps, 5 s of fake time. An unfinished task ends the function at the
// assertion; an exception is reported as a test failure.
void FakePreview::finish(Task<void> task) {
  auto outcome = watch(std::move(task));
  for (int i = 0; i < 500 && !outcome->done; ++i) clock->advance(10);
  ASSERT_TRUE(outcome->done);
  if (outcome->failure) ADD_FAILURE() << describeException(outcome->failure);
}

// Rounds up to whole steps: 25 runs 30 ms.
void FakePreview::run(int64_t ms) {
  for (int64_t t = 0; t < ms; t += 10) clock->advance(10);
}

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
  // The callbacks capture this, so the fixture must stay where it was built.
  state.layerSyncs.video = [this](VideoLayerRequest r) { videoRuns.push_back(std::move(r)); };
  state.layerSyncs.audio = [this](AudioLayerRequest r) { audioRuns.push_back(std::move(r)); };
  state.rebuild = [this] { ++rebuilds; };
}

EditorPlaybackFixture::~EditorPlaybackFixture() = default;

// Swaps in a changed copy, so holders of the earlier map see no change.
void EditorPlaybackFixture::setAsset(MediaAsset asset) {
  auto assets = *state.assets;
  assets[asset.id] = std::move(asset);
  state.assets = std::make_shared<const MediaAssets>(std::move(assets));
}

// Leaves the playhead at timeMs.
PreviewLayerPlan EditorPlaybackFixture::planAt(int64_t timeMs) {
  state.playheadMs = timeMs;
  auto plan = planPreviewLayers(state);
  EXPECT_TRUE(plan.has_value());
  return plan ? std::move(*plan) : PreviewLayerPlan{};
}

}  // namespace tandrel::testing
