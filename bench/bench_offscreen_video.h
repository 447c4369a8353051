#pragma once

// Pieces of the benchmarks that time preview frames into an offscreen
// OpenGL texture: the texture, 1080p clips made by ffmpeg, and the median
// and 90th percentile of timed samples.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <mpv/render_gl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "preview/mpv_render_context.h"
#include "preview/ui/offscreen_gl.h"
#include "preview/video_output.h"

namespace tandrel {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

inline double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A surfaceless EGL context with a 1080p framebuffer that mpv renders into.
class OffscreenVideo {
 public:
  // Claims the output and renders each frame mpv offers into the texture,
  // finished before onFrame hears of it.
  void show(VideoOutput& output, std::function<void()> onFrame) {
    mpv_opengl_init_params gl{&OffscreenGl::procAddress, nullptr};
    char api[] = MPV_RENDER_API_TYPE_OPENGL;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, api},
                                 {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    auto& render = output.claim(this, params, [this, &output] { output.release(this); });
    shown_[&output] = {&render, std::move(onFrame)};
    render.setFrameHandler([this, &render, &output] {
      if (render.frameWanted()) redraw(output);
    });
  }

  // Renders the output's current frame, as a view does when it switches.
  void redraw(VideoOutput& output) {
    auto& [render, onFrame] = shown_.at(&output);
    mpv_opengl_fbo target{static_cast<int>(gl_.framebuffer()), kWidth, kHeight, 0};
    mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &target},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    render->render(params);
    glFinish();
    onFrame();
  }

 private:
  OffscreenGl gl_{kWidth, kHeight};
  std::map<VideoOutput*, std::pair<MpvRenderContext*, std::function<void()>>> shown_;
};

inline std::string makeClip(const std::filesystem::path& file, const char* pattern) {
  if (std::filesystem::exists(file)) return file.string();
  const std::string command =
      std::string("ffmpeg -v error -y -f lavfi -i ") + pattern +
      "=size=1920x1080:rate=30:duration=10 -c:v libx264 -preset ultrafast -g 30 "
      "-pix_fmt yuv420p " +
      file.string();
  if (std::system(command.c_str()) != 0) throw std::runtime_error("ffmpeg failed");
  return file.string();
}

inline const std::filesystem::path& mediaFolder() {
  static const auto folder = [] {
    auto path = std::filesystem::temp_directory_path() / "tandrel-bench-preview";
    std::filesystem::create_directories(path);
    return path;
  }();
  return folder;
}

inline void report(benchmark::State& state, std::vector<double> samples) {
  if (samples.empty()) return;
  std::sort(samples.begin(), samples.end());
  state.counters["median_ms"] = samples[samples.size() / 2];
  state.counters["p90_ms"] = samples[std::min(samples.size() - 1, samples.size() * 9 / 10)];
}

}  // namespace tandrel
