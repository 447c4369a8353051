#include "preview/ui/video_textures.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <mpv/client.h>
#include <mpv/render_gl.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <thread>

#include "core/main_loop.h"
#include "preview/mpv_core.h"
#include "preview/mpv_library.h"
#include "preview/mpv_media_player.h"
#include "preview/mpv_render_context.h"
#include "preview/ui/offscreen_gl.h"
#include "preview/video_output.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"
#include "task_outcome.h"

namespace tandrel {
namespace {

// A 64 × 36 clip, red above blue, drawn by libmpv into textures of an
// offscreen context and composed by the scene renderer.
class VideoTexturesTest : public ::testing::Test {
 protected:
  static constexpr int kSize = 64;

  void SetUp() override {
    try {
      gl_.emplace(kSize, kSize);
    } catch (const std::exception& error) {
      GTEST_SKIP() << error.what();
    }
    clip_ = dir_.path() / "halves.mp4";
    testing::runTestFfmpeg({"-f", "lavfi", "-i", "color=red:s=64x18:d=0.4", "-f", "lavfi", "-i",
                            "color=blue:s=64x18:d=0.4", "-filter_complex", "vstack", "-pix_fmt",
                            "yuv420p", "-c:v", "libx264", clip_.string()});
    player_.emplace(mainLoopTimerClock(), MpvMediaPlayerConfig{.audioOutput = "null"});
    textures_.emplace([] {}, [] {});
    renderer_.emplace();
    renderer_->videoTexture = [this](VideoOutput* output) { return textures_->textureOf(output); };
    // Claimed before the clip opens, as a view on screen does.
    textures_->show(sceneNode(VideoNode{.output = &player_->videoOutput(), .box = {0, 0, 8, 8}}),
                    1);
    ASSERT_FALSE(testing::awaitOnMainLoop(openPausedAndWait(*player_, clip_.string())));
    ASSERT_TRUE(runMainLoopUntil(
        [&] { return player_->videoOutput().videoRect().state().has_value(); }, 10000));
  }
  void TearDown() override {
    if (player_) {
      EXPECT_EQ(player_->errors(), std::vector<std::string>{});
    }
    renderer_.reset();
    textures_.reset();
    player_.reset();
  }

  // Shows the scene and draws it until the video's picture is in (libmpv
  // draws black until the reloaded video has a frame).
  std::vector<std::uint8_t> drawWithFrame(const SceneNodePtr& scene, int x, int y) {
    textures_->show(scene, 1);
    std::vector<std::uint8_t> pixels;
    EXPECT_TRUE(runMainLoopUntil(
        [&] {
          textures_->update();
          renderer_->draw(scene, gl_->framebuffer(), kSize, kSize, 1);
          pixels = gl_->readPixels();
          const auto* p = &pixels[(static_cast<size_t>(y) * kSize + x) * 4];
          return p[0] + p[1] + p[2] > 150;
        },
        10000));
    return pixels;
  }

  std::vector<std::uint8_t> drawWithoutWaiting(const SceneNodePtr& scene) {
    renderer_->draw(scene, gl_->framebuffer(), kSize, kSize, 1);
    return gl_->readPixels();
  }

  testing::TempDir dir_;
  std::filesystem::path clip_;
  std::optional<OffscreenGl> gl_;
  std::optional<MpvMediaPlayer> player_;
  std::optional<VideoTextures> textures_;
  std::optional<SceneRenderer> renderer_;
};

struct TexturePixel {
  int r, g, b;
};

TexturePixel pixelAt(const std::vector<std::uint8_t>& rgba, int x, int y) {
  const auto* p = &rgba[(static_cast<size_t>(y) * 64 + x) * 4];
  return {p[0], p[1], p[2]};
}

bool isRed(TexturePixel p) { return p.r > 200 && p.g < 60 && p.b < 60; }
bool isBlue(TexturePixel p) { return p.b > 200 && p.r < 60 && p.g < 60; }
bool isBlack(TexturePixel p) { return p.r < 20 && p.g < 20 && p.b < 20; }

TEST_F(VideoTexturesTest, FitsTheVideoUprightInItsBox) {
  VideoOutput* output = &player_->videoOutput();
  // Contain in a square: 64 × 36 centred, black bars above and below.
  const auto contain = drawWithFrame(
      sceneNode(VideoNode{
          .output = output, .box = {0, 0, 64, 64}, .fit = VideoFit::contain, .fillBlack = true}),
      32, 20);
  EXPECT_TRUE(isBlack(pixelAt(contain, 32, 5)));
  EXPECT_TRUE(isRed(pixelAt(contain, 32, 20)));
  EXPECT_TRUE(isBlue(pixelAt(contain, 32, 44)));
  EXPECT_TRUE(isBlack(pixelAt(contain, 32, 58)));
  EXPECT_EQ(textures_->textureOf(output).width, 64);
  EXPECT_EQ(textures_->textureOf(output).height, 36);

  // Cover of a narrow box keeps the full height: red over blue, no bars.
  const auto cover = drawWithFrame(
      sceneNode(VideoNode{.output = output, .box = {16, 0, 16, 64}, .fit = VideoFit::cover}), 24,
      4);
  EXPECT_TRUE(isRed(pixelAt(cover, 24, 4)));
  EXPECT_TRUE(isBlue(pixelAt(cover, 24, 60)));
  EXPECT_TRUE(isBlack(pixelAt(cover, 8, 30)));
}

TEST_F(VideoTexturesTest, OneTexturePerVideoSizedToItsLargestBox) {
  VideoOutput* output = &player_->videoOutput();
  const auto small = sceneNode(VideoNode{.output = output, .box = {0, 0, 16, 9}});
  const auto large = sceneNode(VideoNode{.output = output, .box = {0, 20, 32, 18}});
  textures_->show(sceneNode(StackNode{{small, large}}), 1);
  EXPECT_EQ(textures_->textureOf(output).width, 32);
  EXPECT_EQ(textures_->textureOf(output).height, 18);
  // Both draws sample the one texture.
  const auto pixels = drawWithFrame(sceneNode(StackNode{{small, large}}), 16, 22);
  EXPECT_TRUE(isRed(pixelAt(pixels, 8, 1)));
  EXPECT_TRUE(isBlue(pixelAt(pixels, 8, 8)));
  EXPECT_TRUE(isRed(pixelAt(pixels, 16, 22)));
  EXPECT_TRUE(isBlue(pixelAt(pixels, 16, 36)));
  // A box at twice the device pixel ratio asks for more, up to the video.
  textures_->show(large, 4);
  EXPECT_EQ(textures_->textureOf(output).width, 64);
  // A video that leaves the scene gives up its texture but not its claim.
  textures_->show(sceneNode(StackNode{}), 1);
  EXPECT_EQ(textures_->textureOf(output).texture, 0u);
  EXPECT_TRUE(textures_->holds(output));
}

// libmpv's count of frames its video output gave up waiting for, read
// without the main loop (the library is loaded by the time this runs).
int64_t framesNotTakenBy(mpv_handle* handle) {
  void* library = dlopen("libmpv.so.2", RTLD_LAZY | RTLD_NOLOAD);
  if (!library) return -1;
  auto* get = reinterpret_cast<decltype(&::mpv_get_property)>(dlsym(library, "mpv_get_property"));
  int64_t count = -1;
  if (get) get(handle, "frame-drop-count", MPV_FORMAT_INT64, &count);
  dlclose(library);
  return count;
}

// The preview's render thread's side of a video, here on the test's thread:
// a render context made with the offscreen context current, handed to the
// output, and woken from mpv's own thread.
class AdoptedVideo {
 public:
  AdoptedVideo(VideoOutput& output, SceneRenderer& renderer) : output_(output) {
    std::promise<MpvCore*> free;
    output.claimLater(
        this, [] {}, [](const std::function<void()>& fn) { fn(); },
        [&free](MpvCore& core) { free.set_value(&core); });
    MpvCore& core = *free.get_future().get();
    mpv_opengl_init_params gl{&OffscreenGl::procAddress, nullptr};
    char api[] = MPV_RENDER_API_TYPE_OPENGL;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, api},
                                 {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    auto render = std::make_unique<MpvRenderContext>(core, params);
    render->wakeOnAnyThread([this] { woken_ = true; });
    textures_.adopt(&output, *render);
    adopted_ = output.adopt(this, render);
    renderer.videoTexture = [this](VideoOutput* video) { return textures_.textureOf(video); };
  }
  ~AdoptedVideo() {
    textures_.forget(&output_);
    output_.release(this);
  }
  AdoptedVideo(const AdoptedVideo&) = delete;
  AdoptedVideo& operator=(const AdoptedVideo&) = delete;

  bool adopted() const { return adopted_; }
  // What the render thread does for a frame of the scene.
  void update(const SceneNodePtr& scene) {
    if (woken_.exchange(false)) textures_.takeFrames({&output_});
    textures_.size(wantedVideoTextures(scene, 1));
    textures_.update();
  }

 private:
  VideoOutput& output_;
  VideoTextures textures_;
  std::atomic<bool> woken_{false};
  bool adopted_ = false;
};

TEST_F(VideoTexturesTest, AFrameTheMainLoopWasTooBusyToTakeStillShows) {
  // The window's first paint can hold the main loop longer than libmpv waits
  // for a new frame to be rendered (and the render thread can be held as
  // long by another video's set-up); libmpv then keeps the frame as its
  // current one and does not call again. The paused clip's only frame must
  // still show, whichever side takes the video's frames.
  for (const bool offTheMainLoop : {false, true}) {
    SCOPED_TRACE(offTheMainLoop ? "adopted, woken on any thread" : "claimed on the main loop");
    MpvCore core({{"ao", "null"},
                  {"pause", "yes"},
                  {"idle", "yes"},
                  {"keep-open", "yes"},
                  {"hwdec", "no"},
                  {"gpu-hwdec-interop", "no"},
                  {"load-scripts", "no"}});
    VideoOutput output(&core);
    const auto scene = sceneNode(VideoNode{
        .output = &output, .box = {0, 0, 64, 64}, .fit = VideoFit::contain, .fillBlack = true});
    std::optional<AdoptedVideo> adopted;
    if (offTheMainLoop) {
      adopted.emplace(output, *renderer_);
      ASSERT_TRUE(adopted->adopted());
    } else {
      textures_->show(scene, 1);
    }
    const auto update = [&] {
      if (adopted) {
        adopted->update(scene);
      } else {
        textures_->update();
      }
    };
    // The new texture's first render, before the clip has a frame: black.
    update();
    ASSERT_TRUE(isBlack(pixelAt(drawWithoutWaiting(scene), 32, 20)));

    const std::string path = clip_.string();
    const char* load[] = {"loadfile", path.c_str(), nullptr};
    ASSERT_GE(mpvLibrary().command_async(core.handle(), 0, load), 0);
    // Nobody takes frames until libmpv has given up on the frame, and on the
    // redraws it may offer after it (each waits 200 ms): until its count of
    // frames not taken stops growing for a second.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int64_t notTaken = 0;
    auto steadySince = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < giveUp) {
      const int64_t count = framesNotTakenBy(core.handle());
      if (count != notTaken) {
        notTaken = count;
        steadySince = std::chrono::steady_clock::now();
      } else if (notTaken >= 1 &&
                 std::chrono::steady_clock::now() - steadySince > std::chrono::seconds(1)) {
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_GE(notTaken, 1);

    std::vector<std::uint8_t> pixels;
    EXPECT_TRUE(runMainLoopUntil(
        [&] {
          update();
          pixels = drawWithoutWaiting(scene);
          return isRed(pixelAt(pixels, 32, 20));
        },
        10000));
    EXPECT_TRUE(isBlue(pixelAt(pixels, 32, 44)));
    EXPECT_EQ(core.errors(), std::vector<std::string>{});
    adopted.reset();
    renderer_->videoTexture = [this](VideoOutput* video) { return textures_->textureOf(video); };
  }
}

}  // namespace
}  // namespace tandrel
