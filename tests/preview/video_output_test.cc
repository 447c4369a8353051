#include "preview/video_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "core/main_loop.h"
#include "preview/mpv_core.h"
#include "preview/mpv_media_player.h"
#include "preview/mpv_render_context.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"
#include "task_outcome.h"

namespace tandrel {
namespace {

using testing::awaitOnMainLoop;
using testing::expectOk;

// A clip without a sound track: with nothing else to play, libmpv ends such
// a file when its video has no output.
std::string makeSilentClip(const std::filesystem::path& folder) {
  const auto file = folder / "silent.mp4";
  testing::makeMedia({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25:duration=2", "-c:v",
                      "libx264", "-pix_fmt", "yuv420p"},
                     file);
  return file.string();
}

// Whether the context shows the clip's picture: testsrc2 is colourful all
// over, and a context without a picture renders black.
bool showsPicture(MpvRenderContext& render) {
  const auto pixels = render.renderPixels(32, 18);
  int coloured = 0;
  for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
    const auto [low, high] = std::minmax({pixels[i], pixels[i + 1], pixels[i + 2]});
    if (high - low > 96) ++coloured;
  }
  return coloured * 4 > int(pixels.size() / 4);
}

// How a view claims the picture of a clip opened paused.
enum class Claim {
  // With a context made later on the view's own thread (the preview's).
  later,
  // Likewise, let go of, and claimed again.
  laterAgain,
  // With a context made at once.
  atOnce,
};

struct ClaimCase {
  const char* name;
  Claim claim;
  // Opened while the claim's context is being made, or open before.
  bool openedMeanwhile;
};

TEST(VideoOutputTest, ASilentClipShowsItsPictureOnTheContextAViewClaims) {
  testing::TempDir dir;
  const std::string clip = makeSilentClip(dir.path());
  const ClaimCase cases[] = {
      {"opened while a later claim's context is being made", Claim::later, true},
      {"a later claim once it is open", Claim::later, false},
      {"a later claim again after a release", Claim::laterAgain, false},
      {"a claim at once once it is open", Claim::atOnce, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MpvMediaPlayer player(mainLoopTimerClock(), {.audioOutput = "null"});
    VideoOutput& output = player.videoOutput();
    const auto settled = [&] {
      return player.state().durationUs > 0 || player.openFailure() != nullptr;
    };
    std::shared_ptr<testing::TaskOutcome> opened;
    const auto open = [&] {
      opened = testing::watch(player.open(clip, false));
      ASSERT_TRUE(runMainLoopUntil(settled, 20000));
    };
    if (!c.openedMeanwhile) open();

    int holder = 0;
    MpvRenderContext* shown = nullptr;
    const auto runHere = [](const std::function<void()>& fn) { fn(); };
    const auto claimLater = [&] {
      std::promise<MpvCore*> free;
      output.claimLater(
          &holder, [&] { output.release(&holder); }, runHere,
          [&free](MpvCore& core) { free.set_value(&core); });
      MpvCore& core = *free.get_future().get();
      // Made as a view's thread does, a while later: here once the file is
      // open (or has failed).
      if (c.openedMeanwhile) open();
      auto made = MpvRenderContext::software(core);
      shown = made.get();
      ASSERT_TRUE(output.adopt(&holder, made));
    };
    switch (c.claim) {
      case Claim::later:
        claimLater();
        break;
      case Claim::laterAgain:
        claimLater();
        output.release(&holder);
        claimLater();
        break;
      case Claim::atOnce:
        shown = &output.claimSoftware(&holder, [&] { output.release(&holder); });
        break;
    }
    ASSERT_NE(shown, nullptr);
    shown->setFrameHandler([shown] { (void)shown->frameWanted(); });

    EXPECT_TRUE(runMainLoopUntil([&] { return showsPicture(*shown); }, 20000));
    EXPECT_TRUE(opened->done);
    EXPECT_EQ(player.openFailure(), nullptr);
    EXPECT_EQ(player.errors(), std::vector<std::string>{});
    expectOk(awaitOnMainLoop(player.dispose()));
  }
}

}  // namespace
}  // namespace tandrel
