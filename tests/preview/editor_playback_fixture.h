#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fake_media_player.h"
#include "preview/editor_playback_state.h"
#include "preview/preview_layers.h"
#include "timeline/reel_composition.h"
#include "timeline/reel_segment.h"

namespace tandrel {
class TimelineController;
}

namespace tandrel::testing {

// An editor's playback state over a real timeline controller opening the
// segments with the composition. Assets "a" and "b" play "/m/a.mp4" and
// "/m/b.mp4" (with sound, no proxy); the layer synchronisations are
// recorded instead of run.
class EditorPlaybackFixture {
 public:
  explicit EditorPlaybackFixture(std::vector<ReelSegment> segments,
                                 ReelComposition composition = {});
  ~EditorPlaybackFixture();
  EditorPlaybackFixture(const EditorPlaybackFixture&) = delete;
  EditorPlaybackFixture& operator=(const EditorPlaybackFixture&) = delete;

  void setAsset(MediaAsset asset);
  // planPreviewLayers at a layer time; fails the test without a plan.
  PreviewLayerPlan planAt(int64_t timeMs);

  std::unique_ptr<TimelineController> controller;
  EditorPlaybackState state;
  std::vector<VideoLayerRequest> videoRuns;
  std::vector<AudioLayerRequest> audioRuns;
  int rebuilds = 0;
};

// A preview player (preloading) on fake media players that know the
// fixture's two files, each 10 s long.
struct FakePreview {
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  FakeMedia media;
  std::unique_ptr<PreviewPlayer> player;

  FakePreview();
  ~FakePreview();
  // Advances the clock until the task ended; fails the test when it failed.
  void finish(Task<void> task);
  // Advances the clock by steps of 10 ms.
  void run(int64_t ms);
};

MediaAsset assetOf(std::string id, std::string path, bool hasAudio = true);

// Ids of clips or layers, in order.
template <class Item>
std::vector<std::string> idsOf(const std::vector<Item>& items) {
  std::vector<std::string> ids;
  for (const auto& item : items) ids.push_back(item.id);
  return ids;
}

}  // namespace tandrel::testing
