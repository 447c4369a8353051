#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/encoder_args.h"
#include "core/ffmpeg_service.h"
#include "core/media_probe.h"
#include "core/tool_probes.h"
#include "render/command_passes.h"
#include "render/reel_render_command.h"
#include "render/source_colour.h"
#include "render/source_runs.h"
#include "render_test_support.h"
#include "support/test_support.h"
#include "timeline/timeline_layout.h"

namespace tandrel {
namespace {

using testing::frameNumbers;
using testing::requestFor;
using testing::setSettings;

TEST(SourceRuns, SpansThatReadForwardsShareARun) {
  struct Case {
    const char* name;
    std::vector<SourceSpan> spans;
    std::vector<size_t> runOf;
    std::vector<std::pair<int64_t, int64_t>> runs;
  };
  const auto span = [](const char* file, int64_t start, int64_t end, bool sound = false) {
    return SourceSpan{file, {}, sound, start, end};
  };
  const Case cases[] = {
      {"cuts in order, a skip within the limit",
       {span("a", 0, 1000), span("a", 1000, 2000), span("a", 7000, 8000)},
       {0, 0, 0},
       {{0, 8000}}},
      {"a skip beyond the limit, an overlap, a step back",
       {span("a", 0, 1000), span("a", 6001, 7000), span("a", 6500, 7500), span("a", 500, 900)},
       {0, 1, 2, 3},
       {{0, 1000}, {6001, 7000}, {6500, 7500}, {500, 900}}},
      {"the run that ends last before the span",
       {span("a", 5000, 6000), span("a", 0, 1000), span("a", 6000, 6500)},
       {0, 1, 0},
       {{5000, 6500}, {0, 1000}}},
      {"files and sound-only reads keep runs of their own",
       {span("a", 0, 1000), span("b", 1000, 2000), span("a", 1000, 2000, true)},
       {0, 1, 2},
       {{0, 1000}, {1000, 2000}, {1000, 2000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SourcePlan plan = planSourceRuns(c.spans);
    EXPECT_EQ(plan.runOf, c.runOf);
    std::vector<std::pair<int64_t, int64_t>> runs;
    for (const SourceRun& run : plan.runs) runs.emplace_back(run.startMs, run.endMs);
    EXPECT_EQ(runs, c.runs);
  }
}

// Spans that jump far ahead open runs of their own (each seeks instead of
// decoding through the jump) only up to kMaxRunsPerFile; later ones join
// the run that ends last.
TEST(SourceRuns, FarJumpsOpenABoundedNumberOfRuns) {
  std::vector<SourceSpan> spans;
  for (int64_t i = 0; i < 40; ++i) spans.push_back({"a", {}, false, i * 10000, i * 10000 + 500});
  const SourcePlan plan = planSourceRuns(spans);
  EXPECT_EQ(plan.runs.size(), kMaxRunsPerFile);
  EXPECT_EQ(plan.runOf.back(), kMaxRunsPerFile - 1);
  EXPECT_EQ(plan.runs.back().endMs, 390500);
}

// The frames every placement shows outside the fades, by the layout:
// timeline frame F of placement j shows source frame in_j + (F - start_j),
// at 30 fps with times on whole frames.
std::map<int, int> expectedFrames(const ReelRenderRequest& r) {
  std::map<int, int> frames;
  const TimelineLayout layout = TimelineLayout::compute(r.reel, r.composition);
  const auto frame = [](int64_t ms) { return static_cast<int>(ms * 30 / 1000); };
  for (const PlacedSegment& p : layout.placements) {
    for (int f = frame(p.startMs); f < frame(p.startMs + p.durationMs); ++f)
      frames[f] = frame(p.segment.startMs) + f - frame(p.startMs);
  }
  for (const PlacedSegment& p : layout.placements) {
    for (int f = frame(p.startMs); f < frame(p.startMs + p.overlapMs); ++f) frames.erase(f);
  }
  return frames;
}

struct FadeChain {
  const char* name;
  std::vector<std::tuple<std::string, int64_t, int64_t>> spans;
  std::vector<int64_t> fadeMs;  // into each segment; 0: a cut
};

class CrossFadeFrames : public ::testing::TestWithParam<FadeChain> {};

// After every cross-fade each frame of the incoming segment comes on time
// and none is repeated: FFmpeg 5.1's xfade repeats a frame when its first
// input ends inside the fade.
TEST_P(CrossFadeFrames, EveryFrameOnTime) {
  const FadeChain& c = GetParam();
  testing::TempDir dir;
  ReelRenderRequest request = requestFor(c.spans);
  request.assets["n"] = {testing::numberedSource(12), false};
  for (size_t i = 0; i < c.fadeMs.size(); ++i) {
    if (c.fadeMs[i] == 0) continue;
    setSettings(request, i, [&](SegmentSettings& s) {
      s.transition = TransitionType::fade;
      s.transitionMs = c.fadeMs[i];
    });
  }
  ReelRenderCommand command;
  const auto numbers = frameNumbers(testing::render(request, dir.path(), &command));
  ASSERT_EQ(numbers.size(), static_cast<size_t>(command.totalMs * 30 / 1000));
  for (const auto& [frame, source] : expectedFrames(request))
    EXPECT_EQ(numbers.at(frame), source) << "frame " << frame;
}

std::vector<FadeChain> fadeChains() {
  return {
      {"TwoSegments", {{"n", 0, 1500}, {"n", 3000, 4500}}, {0, 500}},
      {"CutThenFade", {{"n", 0, 1000}, {"n", 2000, 3000}, {"n", 5000, 6500}}, {0, 0, 500}},
      {"SixSegments",
       {{"n", 0, 1000},
        {"n", 1500, 2500},
        {"n", 3000, 4200},
        {"n", 5000, 5600},
        {"n", 6000, 7500},
        {"n", 9000, 10000}},
       {0, 300, 0, 500, 200, 0}},
  };
}

void PrintTo(const FadeChain& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Render, CrossFadeFrames, ::testing::ValuesIn(fadeChains()),
                         [](const ::testing::TestParamInfo<FadeChain>& info) {
                           return std::string(info.param.name);
                         });

// A reel cut into 200 segments (the first 50 from late in the source, then
// the rest from its start, a fade into every fourth) renders with bounded
// memory and the right frames after its cuts. At 360x640 a graph that holds
// frames per segment or lets the decoder run ahead passes the limit (null
// sinks between the cuts took 2.4 GB here).
TEST(Render, TwoHundredSegmentsInBoundedMemory) {
  testing::TempDir dir;
  std::vector<std::tuple<std::string, int64_t, int64_t>> spans;
  for (int64_t j = 0; j < 200; ++j) {
    const int64_t in = (j + 150) % 200 * 600;
    spans.emplace_back("n", in, in + 500);
  }
  ReelRenderRequest request = requestFor(spans);
  request.width = 360;
  request.height = 640;
  request.videoEncoderArgs =
      encoderArgs(VideoEncoder::x264, RenderQuality::draft, 30, true, 360LL * 640);
  request.assets["n"] = {testing::numberedSource(120), false};
  setSourceColour(request.assets["n"],
                  FfmpegService(testing::systemTools()).probe(request.assets["n"].path));
  request.composition.audioMix.normalize = false;
  for (size_t j = 3; j < spans.size(); j += 4) {
    setSettings(request, j, [](SegmentSettings& s) {
      s.transition = TransitionType::fade;
      s.transitionMs = 200;
    });
  }
  request.outputPath = (dir.path() / "out.mp4").string();
  const ReelRenderCommand command = buildReelRenderCommand(request);
  const auto script = dir.path() / "reel.filtergraph";
  testing::writeFile(script, testing::graphOf(command));
  const auto tools = testing::memoryWatchTools(dir.path(), int64_t{3000} * 1024);
  FfmpegRunOptions options;
  options.workingDirectory = dir.path().string();
  try {
    FfmpegService(tools).run(
        useFilterGraphScript(command.arguments, script.string(), probeFfmpeg(tools).majorVersion),
        std::nullopt, command.totalMs, nullptr, options);
  } catch (const std::exception& e) {
    FAIL() << e.what() << " (peak " << testing::peakMemoryKb(dir.path()) << " kB)";
  }

  EXPECT_GT(testing::peakMemoryKb(dir.path()), 0);
  EXPECT_LT(testing::peakMemoryKb(dir.path()), 1500 * 1024);
  const auto numbers = frameNumbers(dir.path() / "out.mp4");
  const auto expected = expectedFrames(request);
  const TimelineLayout layout = TimelineLayout::compute(request.reel, request.composition);
  for (size_t j = 1; j < 200; j += 21) {
    const PlacedSegment& p = layout.placements[j];
    for (int f = static_cast<int>(p.startMs * 30 / 1000);
         f < static_cast<int>((p.startMs + p.durationMs) * 30 / 1000); ++f) {
      if (expected.count(f) == 0) continue;  // inside a fade
      ASSERT_LT(static_cast<size_t>(f), numbers.size());
      EXPECT_EQ(numbers[f], expected.at(f)) << "segment " << j << ", frame " << f;
    }
  }
}

}  // namespace
}  // namespace tandrel
