#include <cmath>
#include <cstddef>
#include <cstring>

#include "color/lut3d.h"
#include "fuzz_support.h"

// Any text: the reader either rejects it with CubeFormatError or gives a LUT
// that looks up, renders as an image and writes text that reads back equal.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tandrel;
  Lut3D lut;
  try {
    lut = Lut3D::parseCube(fuzz::inputText(data, size));
  } catch (const CubeFormatError&) {
    return 0;
  }
  fuzz::require(lut.size >= Lut3D::kMinSize && lut.size <= Lut3D::kMaxSize, "size in range");
  const auto entries = static_cast<size_t>(lut.size) * lut.size * lut.size;
  fuzz::require(lut.data.size() == 3 * entries, "entry count");
  for (float v : lut.data) fuzz::require(std::isfinite(v), "finite entries");
  for (const Rgb probe : {Rgb{0, 0, 0}, Rgb{1, 1, 1}, Rgb{0.3, 0.7, 0.1}, Rgb{-1, 2, NAN}}) {
    (void)lut.lookup(probe);
  }
  fuzz::require(lut.toRgbaBytes().size() == 4 * entries, "image size");
  const std::string text = lut.toCube();
  const Lut3D back = Lut3D::parseCube(text);
  fuzz::require(
      back.size == lut.size && back.domainMin == lut.domainMin && back.domainMax == lut.domainMax &&
          std::memcmp(back.data.data(), lut.data.data(), lut.data.size() * sizeof(float)) == 0,
      "written text reads back bit for bit");
  return 0;
}
