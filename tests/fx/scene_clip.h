#pragma once

#include <filesystem>

#include "support/media_fixtures.h"

namespace tandrel::testing {

// An 8-second 320x180 clip at 30 fps of four shots: testsrc2, SMPTE bars,
// mandelbrot and rgbtestsrc, changing at 2.0, 3.5 and 6.0 s.
inline std::filesystem::path makeSceneClip(const std::filesystem::path& folder) {
  const auto file = folder / "scenes.mp4";
  makeMedia({"-f", "lavfi", "-i", "testsrc2=s=320x180:r=30:d=2", "-f", "lavfi", "-i",
             "smptebars=s=320x180:r=30:d=1.5", "-f", "lavfi", "-i", "mandelbrot=s=320x180:r=30",
             "-f", "lavfi", "-i", "rgbtestsrc=s=320x180:r=30:d=2", "-filter_complex",
             "[2]trim=duration=2.5,setpts=PTS-STARTPTS[m];"
             "[0][1][m][3]concat=n=4:v=1:a=0,format=yuv420p"},
            file);
  return file;
}

}  // namespace tandrel::testing
