// The face tracker program (helpers/facetrack) on generated videos: its
// command line, output, progress, error rows and accuracy against the
// videos' true faces.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iostream>

#include "core/process_runner.h"
#include "fx/face_track.h"
#include "support/face_clips.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

const std::string kProgram = std::string(TANDREL_BUNDLE_DIR) + "/bin/facetrack";

// The outcome of one finished run. Progress lines are also gathered apart from the rest of stderr,
// in the order they arrived.
struct TrackerRun {
  int exitCode = 0;
  std::string stdout;
  std::string stderr;
  std::vector<std::string> progress;
};

// A failing exit status is returned and not thrown, since the usage and error tests need to look
// at it.
TrackerRun runTracker(const std::vector<std::string>& arguments,
                      const std::string& program = kProgram) {
  TrackerRun run;
  ProcessRunOptions options;
  options.throwOnError = false;
  // A guard against a hang, not a measure.
  options.timeout = std::chrono::minutes(4);
  options.onStderrLine = [&run](const std::string& line) {
    if (line.rfind("progress ", 0) == 0) run.progress.push_back(line);
  };
  const ProcessOutput output = ProcessRunner().run(program, arguments, options);
  run.exitCode = output.exitCode;
  run.stdout = output.stdout;
  run.stderr = output.stderr;
  return run;
}

TrackerRun track(const fs::path& video, int64_t start, int64_t end) {
  return runTracker({"--ffmpeg", "/usr/bin/ffmpeg", "--start", std::to_string(start), "--end",
                     std::to_string(end), "--fps", "3.0", "--progress", video.string()});
}

// Both boxes must be in the same unit, here fractions of the picture. The early return matters for
// boxes apart on both axes: two negative sides would multiply to a positive area.
double iou(const FaceBox& a, const testing::TrueFace& b) {
  const double w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
  const double h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
  if (w <= 0 || h <= 0) return 0;
  return w * h / (a.w * a.h + b.w * b.h - w * h);
}

// Small faces have their own counters and stay out of recall() and meanIou(). Samples whose truth
// isn't settled are in none of the counts.
struct Accuracy {
  int faces = 0;
  int found = 0;
  double iouSum = 0;
  int smallFaces = 0;
  int smallFound = 0;
  int samples = 0;
  int samplesWithFalseBox = 0;
  double highestFalseScore = 0;

  // Without faces this is 1 and not a division by zero, which is why expectAccurate() first asks
  // for at least one face.
  double recall() const { return faces ? double(found) / faces : 1; }
  double meanIou() const { return faces ? iouSum / faces : 1; }
};

// Each true face's best box of score >= 0.6; boxes that match no true face
// at IoU 0.3 are false.
Accuracy measure(const FaceTrackData& data, const testing::FaceClip& clip) {
  Accuracy a;
  for (const FaceTrackSample& sample : data.samples) {
    const testing::TrueFaces truth = clip.truthAt(double(sample.tMs) / 1000.0);
    if (!truth.settled) continue;
    ++a.samples;
    std::vector<testing::TrueFace> faces;
    for (const auto& f : truth.faces) {
      // The clip's truth is scaled to fractions of the picture, the unit of the tracker's boxes.
      faces.push_back({f.x / clip.width, f.y / clip.height, f.w / clip.width, f.h / clip.height});
    }
    for (const auto& face : faces) {
      double best = 0;
      for (const FaceBox& box : sample.faces) {
        // Boxes aren't used up by a match: each face looks through the whole list again.
        if (box.score >= 0.6) best = std::max(best, iou(box, face));
      }
      if (truth.small) {
        ++a.smallFaces;
        a.smallFound += best >= 0.5;
        continue;
      }
      ++a.faces;
      a.found += best >= 0.5;
      // A face with no box adds 0 and one with a poor box adds its low IoU, so misses pull the
      // mean down as well as the recall.
      a.iouSum += best;
    }
    bool falseBox = false;
    for (const FaceBox& box : sample.faces) {
      // Small faces count as true here, so a box on one of them isn't false. With no faces at all,
      // best stays 0 and any box scoring 0.6 or more is false. A box whose best IoU is 0.4 is
      // neither a find nor a false box.
      double best = 0;
      for (const auto& face : faces) best = std::max(best, iou(box, face));
      if (best < 0.3 && box.score >= 0.6) {
        falseBox = true;
        a.highestFalseScore = std::max(a.highestFalseScore, box.score);
      }
    }
    // Adds at most one per sample, however many false boxes it has.
    a.samplesWithFalseBox += falseBox;
  }
  std::cout << clip.kind << ": " << a.found << "/" << a.faces << " faces found, mean IoU "
            << a.meanIou() << ", small faces " << a.smallFound << "/" << a.smallFaces
            << ", samples with a false box " << a.samplesWithFalseBox << "/" << a.samples
            << ", highest false score " << a.highestFalseScore << "\n";
  return a;
}

FaceTrackData trackWhole(const testing::FaceClip& clip) {
  const TrackerRun run = track(clip.file, 0, int64_t(clip.seconds * 1000));
  // An EXPECT, because gtest's ASSERT macros can't be used in a function that returns a value.
  // After a failed run the output is still parsed.
  EXPECT_EQ(run.exitCode, 0) << run.stderr;
  return parseFaceTrackerOutput(run.stdout);
}

void expectAccurate(const Accuracy& a) {
  EXPECT_GT(a.faces, 0);
  EXPECT_GE(a.recall(), 0.9);
  EXPECT_GE(a.meanIou(), 0.7);
}

TEST(FacetrackProgram, VersionAndUsage) {
  const TrackerRun version = runTracker({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.stdout, "facetrack 1.0 (OpenCV 4.6.0, blazeface-back-256)\n");
  // The first row names its type so that the others can be plain brace lists. The rows with values
  // break one rule each: --fps missing, an empty span (start equal to end), a negative start, a
  // rate of 0, a number that isn't plain digits ("1e3") and an unknown flag.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{},
        {"--help"},
        {"--version", "x.mp4"},
        {"--ffmpeg", "ffmpeg", "--start", "0", "--end", "1000", "x.mp4"},
        {"--ffmpeg", "ffmpeg", "--start", "1000", "--end", "1000", "--fps", "3", "x.mp4"},
        {"--ffmpeg", "ffmpeg", "--start", "-5", "--end", "1000", "--fps", "3", "x.mp4"},
        {"--ffmpeg", "ffmpeg", "--start", "0", "--end", "1000", "--fps", "0", "x.mp4"},
        {"--ffmpeg", "ffmpeg", "--start", "0", "--end", "1e3", "--fps", "3", "x.mp4"},
        {"--ffmpeg", "ffmpeg", "--start", "0", "--end", "1000", "--fps", "3", "--loud", "x.mp4"}}) {
    const TrackerRun run = runTracker(args);
    EXPECT_EQ(run.exitCode, 2) << testing::joinedText(args);
    EXPECT_EQ(run.stderr.rfind("facetrack: usage: ", 0), 0U) << run.stderr;
  }
}

TEST(FacetrackProgram, EachErrorHasItsPhraseAndStatus) {
  testing::TempDir dir;
  const fs::path clip = testing::makeTestClip(dir.path());
  const fs::path fifo = dir / "x.mp4";
  // Opening a pipe that has no writer blocks the reader, so this case expects a prompt refusal
  // with status 3 where a plain open would hang until the timeout.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path truncated = dir / "truncated.mp4";
  {
    // Half a clip is still a regular file, so the program gets as far as running ffmpeg, and the
    // failure reported is ffmpeg's own.
    const std::string bytes = testing::readFile(clip);
    testing::writeFile(truncated, bytes.substr(0, bytes.size() / 2));
  }
  // A bundle whose model was renamed.
  const fs::path bundle = dir / "bundle";
  // The folders mirror the real bundle, since the copied program is expected to look for its model
  // relative to where it lies itself.
  fs::create_directories(bundle / "bin");
  fs::create_directories(bundle / "data/assets/facetrack");
  fs::copy_file(kProgram, bundle / "bin/facetrack");
  fs::copy_file(
      fs::path(TANDREL_BUNDLE_DIR) / "data/assets/facetrack/face_detection_back_256x256.onnx",
      bundle / "data/assets/facetrack/old_model.onnx");

  // The flags shared by the cases are filled in here, so that a row differs only in ffmpeg, span
  // and video.
  const auto args = [](const std::string& ffmpeg, int64_t start, int64_t end, const fs::path& v) {
    return std::vector<std::string>{
        "--ffmpeg",          ffmpeg,  "--start", std::to_string(start), "--end",
        std::to_string(end), "--fps", "3.0",     "--progress",          v.string()};
  };
  const struct {
    std::string name;
    std::vector<std::string> arguments;
    std::string program;
    std::string phrase;
    int exitCode;
  } cases[] = {
      {"missing file", args("/usr/bin/ffmpeg", 0, 500, dir / "none.mp4"), kProgram,
       "facetrack: cannot read video", 3},
      {"fifo", args("/usr/bin/ffmpeg", 0, 500, fifo), kProgram, "facetrack: cannot read video", 3},
      {"folder", args("/usr/bin/ffmpeg", 0, 500, dir.path()), kProgram,
       "facetrack: cannot read video", 3},
      {"no ffmpeg", args("/nonexistent/ffmpeg", 0, 500, clip), kProgram,
       "facetrack: cannot start ffmpeg", 4},
      {"truncated", args("/usr/bin/ffmpeg", 0, 500, truncated), kProgram,
       "facetrack: ffmpeg failed (exit 1): ", 5},
      {"past the end", args("/usr/bin/ffmpeg", 5000, 6000, clip), kProgram,
       "facetrack: no video frames in range", 6},
      {"renamed model", args("/usr/bin/ffmpeg", 0, 500, clip), (bundle / "bin/facetrack").string(),
       "facetrack: cannot load face model", 7},
  };
  for (const auto& c : cases) {
    const TrackerRun run = runTracker(c.arguments, c.program);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.name << ": " << run.stderr;
    // The phrase may stand anywhere in stderr, which progress lines share. Stdout has to stay
    // empty, so that a failed run leaves no partial result to parse.
    EXPECT_NE(run.stderr.find(c.phrase), std::string::npos) << c.name << ": " << run.stderr;
    EXPECT_EQ(run.stdout, "") << c.name;
  }
}

TEST(FacetrackAccuracy, CrossingFaceThenTwoFaces) {
  testing::TempDir dir;
  const auto clip = testing::makeFaceClip("crossing", dir.path());
  expectAccurate(measure(trackWhole(clip), clip));
}

TEST(FacetrackAccuracy, RolledDimmedAndSmallFaces) {
  testing::TempDir dir;
  const auto clip = testing::makeFaceClip("hard", dir.path());
  expectAccurate(measure(trackWhole(clip), clip));
}

TEST(FacetrackAccuracy, FewFalseBoxesWithoutFaces) {
  testing::TempDir dir;
  const auto clip = testing::makeFaceClip("nofaces", dir.path());
  const Accuracy a = measure(trackWhole(clip), clip);
  // Enough samples are required first, as a run with hardly any would meet the limit below without
  // showing much. The limit scales with the count: 60 samples allow 1.2, so one bad sample, while
  // 31 allow 0.62, so none.
  EXPECT_GT(a.samples, 30);
  EXPECT_LE(a.samplesWithFalseBox, a.samples * 0.02);
}

TEST(FacetrackAccuracy, PortraitAndItsRotatedCopyInASpan) {
  testing::TempDir dir;
  for (const std::string kind : {"portrait", "rotated"}) {
    SCOPED_TRACE(kind);
    const auto clip = testing::makeFaceClip(kind, dir.path());
    // The span starts and ends inside the clip's time line, which shows that sample times count
    // from the video's start and not from the span's.
    const TrackerRun run = track(clip.file, 500, 3500);
    ASSERT_EQ(run.exitCode, 0) << run.stderr;
    const FaceTrackData data = parseFaceTrackerOutput(run.stdout);
    EXPECT_EQ(data.width, 1080);
    EXPECT_EQ(data.height, 1920);
    EXPECT_EQ(data.startMs, 500);
    EXPECT_EQ(data.endMs, 3500);
    EXPECT_EQ(data.fps, 3.0);
    EXPECT_EQ(data.detector, "blazeface-back-256");
    // Three seconds at 3 fps are nine steps, so ten samples with one at the very end. Nine are
    // enough, as that last one may be absent.
    ASSERT_GE(data.samples.size(), 9U);
    EXPECT_EQ(data.samples[0].tMs, 500);
    for (size_t i = 1; i < data.samples.size(); ++i) {
      // A step is 1000 / 3 = 333.3 ms and times are whole: 500, 833, 1167, 1500 gives steps of
      // 333, 334 and 333.
      const int64_t step = data.samples[i].tMs - data.samples[i - 1].tMs;
      EXPECT_TRUE(step == 333 || step == 334) << step;
    }
    EXPECT_LE(data.samples.back().tMs, 3500);
    // One progress line per sample, in order.
    ASSERT_EQ(run.progress.size(), data.samples.size());
    for (size_t i = 0; i < data.samples.size(); ++i) {
      EXPECT_EQ(run.progress[i], "progress tMs=" + std::to_string(data.samples[i].tMs));
    }
    expectAccurate(measure(data, clip));
  }
}

}  // namespace
}  // namespace tandrel
