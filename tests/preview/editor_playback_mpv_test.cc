/*
 * Plays a reel of two segments through real mpv players on the main loop and checks that playback
 * crosses the cut while an overlay goes on playing. ffmpeg makes the media in a temporary folder,
 * the fixture supplies the timeline and the editor state, and that state is then pointed at a real
 * preview player and at layer syncs that drive the video and audio players. The test moves the
 * playhead by the wall clock, so its limits are real milliseconds.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/logging.h"
#include "core/main_loop.h"
#include "editor_playback_fixture.h"
#include "preview/audio_clip_players.h"
#include "preview/editor_playback.h"
#include "preview/media_player.h"
#include "preview/mpv_media_player.h"
#include "preview/preview_player.h"
#include "preview/video_layer_players.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"
#include "task_outcome.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

// A 2-second 160x90 clip at 25 fps with a tone of the given pitch.
std::string makeTwoSecondClip(const std::filesystem::path& folder, const std::string& name,
                              int hz) {
  const auto file = folder / (name + ".mp4");
  // Picture and tone both last 2 s, so every range cut from these files has to stay below 2000 ms.
  testing::runTestFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25:duration=2", "-f",
                          "lavfi", "-i", "sine=frequency=" + std::to_string(hz) + ":duration=2",
                          "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest",
                          file.string()});
  return file.string();
}

TEST(EditorPlaybackMpv, AReelPlaysAcrossItsCutWithItsOverlay) {
  testing::TempDir dir;
  const auto first = makeTwoSecondClip(dir.path(), "first", 440);
  const auto second = makeTwoSecondClip(dir.path(), "second", 660);
  const auto overlayFile = makeTwoSecondClip(dir.path(), "overlay", 880);

  VideoClip overlay;
  overlay.id = "v";
  overlay.path = overlayFile;
  overlay.duration = 1800;
  ReelComposition comp;
  comp.videos = SharedList<VideoClip>(std::vector<VideoClip>{overlay});
  // Each segment lasts 900 ms (1400 - 500 for s2), so the cut lies at 900 and the reel ends at
  // 1800, together with the overlay.
  testing::EditorPlaybackFixture f({testing::seg("s1", 0, 900, SegmentType::clip, "a"),
                                    testing::seg("s2", 500, 1400, SegmentType::clip, "b")},
                                   comp);
  // The same asset ids now lead to the files just made. This has to happen before the first seek,
  // which builds the playlist from these assets.
  f.state.assets = std::make_shared<const MediaAssets>(
      MediaAssets{{"a", testing::assetOf("a", first)}, {"b", testing::assetOf("b", second)}});

  const auto clock = mainLoopTimerClock();
  PreviewPlayer preview({.preload = true,
                         .clock = clock,
                         .makePlayer = mpvMediaPlayers(clock, {.audioOutput = "null"})});
  VideoLayerPlayers videos(mpvMediaPlayers(clock, {.audioOutput = "null"}));
  AudioClipPlayers audio(mpvMediaPlayers(clock, {.audioOutput = "null", .video = false}));
  f.state.preview = &preview;
  f.state.layerSyncs = layerSyncsOn(videos, audio);

  testing::expectOk(testing::awaitOnMainLoop(seekPreview(f.state, 0, true)));
  EXPECT_EQ(preview.currentEntry().state(), 0u);

  // The editor follows the player's position and syncs the layers on its
  // events; here the playhead follows the wall clock every 50 ms.
  const auto start = std::chrono::steady_clock::now();
  const auto elapsedMs = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
  };
  const auto overlayPlaying = [&] {
    const auto* entry = videos.entryFor("v");
    return entry && entry->ready && entry->player->state().playing;
  };
  bool crossed = false;
  bool overlayPlayedAfterCut = false;
  // The loop ends as soon as both facts are seen; 6 s is only the limit for a slow machine, over
  // three times the reel's 1.8 s.
  while (elapsedMs() < 6000 && !(crossed && overlayPlayedAfterCut)) {
    // The cap keeps the playhead inside the overlay's 0 to 1800, so a slow start cannot end the
    // overlay before the cut is seen: at 2500 ms elapsed it still stands at 1700.
    f.state.playheadMs = std::min<int64_t>(elapsedMs(), 1700);
    syncPreviewLayers(f.state);
    runMainLoopUntil([] { return false; }, 50);
    // Once set, this stays set, and the overlay counts only from then on; an overlay seen playing
    // before the cut proves nothing.
    crossed = crossed || preview.currentEntry().state() == 1u;
    overlayPlayedAfterCut = crossed && overlayPlaying();
  }
  EXPECT_TRUE(crossed) << "the second segment's entry came on";
  EXPECT_TRUE(overlayPlayedAfterCut) << "the overlay plays on across the cut";
  EXPECT_NE(videos.videoOutputFor("v"), nullptr);
  EXPECT_EQ(preview.errors(), std::vector<std::string>{});

  testing::expectOk(testing::awaitOnMainLoop(preview.dispose()));
  videos.dispose();
  audio.dispose();
}

}  // namespace
}  // namespace tandrel
