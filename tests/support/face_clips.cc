/*
 * Generates test videos with FFmpeg and answers where the faces in them are at a given time. The
 * clips and the answers come from two places that must agree: the overlay positions and switching
 * times in the filter graphs, and the same numbers repeated in truthAt, which never looks at the
 * video. ScaledPortrait ties them together, giving the graph its crop and scale filter and truthAt
 * the matching face box. Changing a position, speed or time in one place without the other makes
 * the truth wrong with no error.
 */
#include "support/face_clips.h"

#include <fmt/format.h>

#include <cmath>
#include <stdexcept>

#include "support/media_fixtures.h"
#include "support/test_support.h"

namespace tandrel::testing {

namespace {

// The portrait's head and shoulders, centred on its face: the crop of
// astronaut.png and the face box inside it.
constexpr int kCropX = 112;
constexpr int kCropY = 0;
constexpr int kCropW = 224;
constexpr int kCropH = 236;
// The face's centre is (60 + 104 / 2, 58 + 120 / 2) = (112, 118), exactly half of the 224x236
// crop. Mirroring or rotating the crop about its centre therefore leaves the face's centre in
// place, so a new crop must keep this.
constexpr TrueFace kFaceInCrop{60, 58, 104, 120};
// A multiple of the tracker's 3 samples a second, so that every sample,
// from a start on a sixth of a second, falls on a frame.
constexpr int kRate = 6;

// The portrait scaled so that its face is `faceHeight` pixels tall (even
// sizes, as the encoder needs).
struct ScaledPortrait {
  int w = 0;
  int h = 0;
  double sx = 1;
  double sy = 1;

  explicit ScaledPortrait(double faceHeight) {
    const double s = faceHeight / kFaceInCrop.h;
    // Halving, rounding and doubling gives an even size. For a face of 183.6 pixels s is 1.53, so
    // w is 2 * 171 = 342 and h is 2 * 181 = 362.
    w = 2 * int(std::lround(kCropW * s / 2));
    h = 2 * int(std::lround(kCropH * s / 2));
    // Taken from the rounded sizes, not from s, so that faceAt matches the pixels FFmpeg really
    // draws; the two scales can differ slightly.
    sx = double(w) / kCropW;
    sy = double(h) / kCropH;
  }
  std::string filter() const {
    return fmt::format("crop={}:{}:{}:{},scale={}:{}", kCropW, kCropH, kCropX, kCropY, w, h);
  }
  // The face when the portrait's top-left corner is at (x, y); the mirrored
  // portrait has its face at the same place, the crop being centred on it.
  TrueFace faceAt(double x, double y) const {
    return {x + kFaceInCrop.x * sx, y + kFaceInCrop.y * sy, kFaceInCrop.w * sx, kFaceInCrop.h * sy};
  }
};

std::string portraitFile() { return fixturePath("faces/astronaut.png").string(); }

// Frames are 1/6 s apart, about 0.167, so of the clip's frames only the one on the edge itself
// counts as near.
bool near(double t, double edge) { return std::abs(t - edge) < 0.1; }

// The graph must name its final video [out], as that is the only stream mapped. The inputs'
// options come first because FFmpeg applies options to the file that follows them.
void encode(const std::vector<std::string>& inputs, const std::string& graph, double seconds,
            const std::filesystem::path& file) {
  std::vector<std::string> args = inputs;
  args.insert(args.end(),
              {"-filter_complex", graph, "-map", "[out]", "-t", fmt::format("{}", seconds), "-r",
               std::to_string(kRate), "-c:v", "libx264", "-preset", "ultrafast", "-crf", "18",
               "-pix_fmt", "yuv420p", "-an", file.string()});
  runTestFfmpeg(args);
}

// Input 0 is the plain grey background and input 1 the portrait, the order the graphs rely on. The
// still image is looped at the clip's own rate for its whole length.
std::vector<std::string> backgroundAndPortrait(int w, int h, double seconds) {
  return {"-f",         "lavfi",
          "-i",         fmt::format("color=c=0x6e6e6e:s={}x{}:r={}:d={}", w, h, kRate, seconds),
          "-loop",      "1",
          "-framerate", std::to_string(kRate),
          "-t",         fmt::format("{}", seconds),
          "-i",         portraitFile()};
}

const ScaledPortrait kCrossing(0.17 * 1080);
const ScaledPortrait kSmall(0.056 * 1080);
const ScaledPortrait kHard(0.15 * 1080);
const ScaledPortrait kPair(0.08 * 1080);
const ScaledPortrait kPortrait(0.1 * 1920);

}  // namespace

// Boxes are in displayed pixels, so "rotated" shares the answer of "portrait". A kind without a
// branch, such as "nofaces", gives no faces and is settled throughout.
TrueFaces FaceClip::truthAt(double t) const {
  TrueFaces truth;
  if (kind == "crossing") {
    truth.settled = !near(t, 4) && !near(t, 5);
    // At t = 2 the portrait's left edge is at 400 + 300 = 700. From 4 up to 5 neither condition
    // holds and the list stays empty.
    if (t < 4) truth.faces = {kCrossing.faceAt(400 + 150 * t, 420)};
    if (t >= 5) truth.faces = {kCrossing.faceAt(420, 420), kCrossing.faceAt(1150, 420)};
  } else if (kind == "hard") {
    truth.settled = !near(t, 3) && !near(t, 6) && !near(t, 9);
    if (t < 3) {
      truth.faces = {kSmall.faceAt(900, 500)};
      truth.small = true;
    } else if (t < 6) {
      // The rolling face is reported as its upright box; the roll changes only the picture.
      truth.faces = {kHard.faceAt(800, 400)};
    } else if (t < 9) {
      truth.faces = {kHard.faceAt(900, 380)};
    } else {
      // The two approach each other, from 500 and 1300 at t = 9 to 800 and 1000 at t = 12. Each
      // portrait is 162 pixels wide, so they never overlap.
      truth.faces = {kPair.faceAt(500 + 100 * (t - 9), 450),
                     kPair.faceAt(1300 - 100 * (t - 9), 450)};
    }
  } else if (kind == "portrait" || kind == "rotated") {
    truth.faces = {kPortrait.faceAt(350, 500 + 100 * t)};
  }
  return truth;
}

FaceClip makeFaceClip(const std::string& kind, const std::filesystem::path& folder) {
  FaceClip clip;
  clip.kind = kind;
  clip.file = folder / (kind + ".mp4");
  if (kind == "crossing") {
    clip.width = 1920;
    clip.height = 1080;
    clip.seconds = 10;
    // A labelled stream can be used only once, hence the split into one copy per overlay. The
    // quotes keep the commas inside the expressions from ending the filter.
    const std::string graph = fmt::format(
        "[0:v]format=yuv420p,noise=alls=6:allf=t[bg];"
        "[1:v]{},split=3[f1][f2][m];[m]hflip[f3];"
        "[bg][f1]overlay=x='400+150*t':y=420:enable='lt(t,4)'[v1];"
        "[v1][f2]overlay=x=420:y=420:enable='gte(t,5)'[v2];"
        "[v2][f3]overlay=x=1150:y=420:enable='gte(t,5)',format=yuv420p[out]",
        kCrossing.filter());
    encode(backgroundAndPortrait(1920, 1080, 10), graph, 10, clip.file);
  } else if (kind == "hard") {
    clip.width = 1920;
    clip.height = 1080;
    clip.seconds = 12;
    // The rolling part needs rgba so that the corners bared by the rotation are transparent. As
    // between() includes both ends, 5.999 and 8.999 keep a part from also showing on the first
    // frame of the next.
    const std::string graph = fmt::format(
        "[0:v]format=yuv420p,noise=alls=6:allf=t[bg];"
        "[1:v]split=5[p1][p2][p3][p4][p5];"
        "[p1]{}[small];"
        "[p2]{},format=rgba,rotate=a='11*PI/180*sin(2*PI*t/1.5)':c=none[roll];"
        "[p3]{},eq=brightness=-0.25:contrast=0.6,noise=alls=25:allf=t[dim];"
        "[p4]{}[a];[p5]{}[b];"
        "[bg][small]overlay=x=900:y=500:enable='lt(t,3)'[v1];"
        "[v1][roll]overlay=x=800:y=400:enable='between(t,3,5.999)'[v2];"
        "[v2][dim]overlay=x=900:y=380:enable='between(t,6,8.999)'[v3];"
        "[v3][a]overlay=x='500+100*(t-9)':y=450:enable='gte(t,9)'[v4];"
        "[v4][b]overlay=x='1300-100*(t-9)':y=450:enable='gte(t,9)',format=yuv420p[out]",
        kSmall.filter(), kHard.filter(), kHard.filter(), kPair.filter(), kPair.filter());
    encode(backgroundAndPortrait(1920, 1080, 12), graph, 12, clip.file);
  } else if (kind == "nofaces") {
    clip.width = 1920;
    clip.height = 1080;
    clip.seconds = 12;
    const std::string size = "s=1920x1080:r=" + std::to_string(kRate);
    encode({"-f", "lavfi", "-t", "4", "-i", "testsrc2=" + size, "-f", "lavfi", "-t", "4", "-i",
            "mandelbrot=" + size, "-f", "lavfi", "-t", "4", "-i", "cellauto=rule=110:" + size},
           "[0:v]format=yuv420p[a];[1:v]format=yuv420p[b];[2:v]format=yuv420p[c];"
           "[a][b][c]concat=n=3:v=1:a=0,noise=alls=12:allf=t[out]",
           12, clip.file);
  } else if (kind == "portrait" || kind == "rotated") {
    clip.width = 1080;
    clip.height = 1920;
    clip.seconds = 4;
    const std::string graph = fmt::format(
        "[0:v]format=yuv420p,noise=alls=6:allf=t[bg];[1:v]{}[f];"
        "[bg][f]overlay=x=350:y='500+100*t',format=yuv420p{}[out]",
        kPortrait.filter(), kind == "rotated" ? ",transpose=1" : "");
    // The turned picture goes to a file of its own first, since FFmpeg can't read and write the
    // same file when the metadata is added by stream copy.
    const auto stored = kind == "rotated" ? folder / "stored.mp4" : clip.file;
    encode(backgroundAndPortrait(1080, 1920, 4), graph, 4, stored);
    // Stored turned a quarter clockwise, shown turned back: the portrait.
    if (kind == "rotated") {
      runTestFfmpeg({"-i", stored.string(), "-c", "copy", "-metadata:s:v:0", "rotate=90",
                     clip.file.string()});
    }
  } else {
    throw std::invalid_argument("no face clip of kind " + kind);
  }
  return clip;
}

}  // namespace tandrel::testing
