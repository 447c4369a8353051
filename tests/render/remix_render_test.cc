/*
 * Checks that a remix planned from analysed beats fills a rendered reel to its planned length. A
 * generated click track is decoded and analysed, a plan is made for each target length, and the
 * plan becomes the pieces of one music clip in a rendered reel. The result is measured twice, by
 * its container duration and by its decoded sound, because a file can have the right length and
 * still end in silence.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio/beat_analysis.h"
#include "audio/pcm_decode.h"
#include "audio/remix_plan.h"
#include "core/ffmpeg_service.h"
#include "render_test_support.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"
#include "timeline/timed_clips.h"

namespace tandrel {
namespace {

// The mean square of the samples in [from, to) seconds at 8000 Hz.
double loudness(const PcmSamples& samples, double from, double to) {
  double sum = 0;
  const auto first = static_cast<size_t>(from * 8000);
  // The end is clamped to the samples there are. If the sound stops before the window begins, last
  // is not above first and the result is 0, which fails a minimum-loudness check instead of
  // dividing by nothing.
  const auto last = std::min(samples.size(), static_cast<size_t>(to * 8000));
  for (size_t i = first; i < last; ++i) sum += double(samples[i]) * samples[i];
  return last > first ? sum / static_cast<double>(last - first) : 0;
}

TEST(RemixRender, APlannedRemixPlaysExactlyItsLength) {
  testing::TempDir dir;
  const auto music = (dir / "clicks.wav").string();
  // A 1000 Hz burst every 0.5 s, cut off after 30 ms, gives a clear beat of 120 per minute. The
  // quiet 220 Hz tone added below keeps the time between the clicks from being silent.
  const std::string clicks = "0.8*sin(2*PI*1000*t)*exp(-mod(t,0.5)/0.008)*lt(mod(t,0.5),0.03)";
  testing::runTestFfmpeg(
      {"-f", "lavfi", "-i", "aevalsrc='" + clicks + "+0.05*sin(2*PI*220*t)':s=44100:d=20", music});
  const FfmpegService ffmpeg(testing::systemTools());
  const BeatAnalysis analysis = analyzeBeats(decodeMonoPcm(ffmpeg, music));
  // One target is shorter than the 20 s source and one is longer, so the second can only be
  // reached by using parts of the music again.
  for (const int64_t target : {12000, 27000}) {
    const double seconds = static_cast<double>(target) / 1000;
    SCOPED_TRACE(target);
    const auto plan = planRemix(analysis, target);
    ASSERT_TRUE(plan.has_value());
    // With a single piece there would be no join to test.
    ASSERT_GE(plan->size(), 2u);

    ReelRenderRequest request = testing::requestFor({{"clip", 0, 1000}});
    request.composition.tracks = {testing::audioTrack("music")};
    // The music outlasts the 1000 ms video segment, so it is the clip's length that decides how
    // long the reel is.
    AudioClip clip{.id = "m", .path = music, .trackId = "music", .duration = remixLength(*plan)};
    clip.remixPieces = *plan;
    request.composition.audioClips = {clip};
    testing::TempDir out;
    const auto file = testing::render(request, out.path());
    EXPECT_NEAR(testing::probeRendered(file).durationSeconds, seconds, 1.0 / 30 + 0.001);
    // The music sounds to the very end: no piece came out short.
    const auto sound = decodeMonoPcm(ffmpeg, file.string(), 8000);
    EXPECT_NEAR(static_cast<double>(sound.size()) / 8000, seconds, 0.05);
    // The steady tone alone has a mean square of 0.05² / 2 = 0.00125, well above the limit. The
    // window stops 0.05 s before the end, the same margin the length check allows.
    EXPECT_GT(loudness(sound, seconds - 0.4, seconds - 0.05), 1e-4);
  }
}

}  // namespace
}  // namespace tandrel
