#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tandrel::testing {

// A true face box in pixels of the displayed frame.
struct TrueFace {
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
};

// The faces of a generated clip at a time. `settled` is false near a change
// of scene, where the frame a sampler takes may be either side.
struct TrueFaces {
  std::vector<TrueFace> faces;
  bool settled = true;
  // Only faces at least this tall (fraction of the frame height) count
  // towards recall; smaller ones are only reported.
  bool small = false;
};

// A generated face video and the schedule its faces follow.
struct FaceClip {
  std::filesystem::path file;
  int width = 0;  // as displayed
  int height = 0;
  double seconds = 0;
  std::string kind;
  // The true faces at `t` seconds.
  TrueFaces truthAt(double t) const;
};

// The portrait moved over generated backgrounds by FFmpeg (6 fps H.264):
// "crossing"  1920x1080, 10 s: a 0.17-tall face crossing at 150 px/s for
//             4 s, 1 s without a face, then two faces, one mirrored;
// "hard"      1920x1080, 12 s in four 3 s parts: a 0.056 face (small), a
//             face rolling +-11 degrees, the face dimmed (brightness -0.25,
//             contrast 0.6) with noise, two 0.08 faces moving;
// "nofaces"   1920x1080, 12 s: testsrc2, mandelbrot and cellauto with noise;
// "portrait"  1080x1920, 4 s: a 0.1-tall face moving down;
// "rotated"   the portrait stored 1920x1080 with rotation metadata.
FaceClip makeFaceClip(const std::string& kind, const std::filesystem::path& folder);

}  // namespace tandrel::testing
