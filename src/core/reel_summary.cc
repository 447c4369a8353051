/*
 * Translates reel kinds and aspects to their stored-style names and back, and gives each aspect
 * its label and pixel frame. One table per enum serves both directions, so a name that nameOf
 * produces is the one the matching reader looks up. Label, width and height come from a single
 * switch, which keeps the three in step for an aspect.
 */
#include "core/reel_summary.h"

#include "core/enum_names.h"

namespace tandrel {
namespace {

// The count in the type has to grow with the enum when a kind is added.
constexpr EnumNameTable<ReelKind, 2> kKinds = {
    {{ReelKind::reel, "reel"}, {ReelKind::video, "video"}}};
constexpr EnumNameTable<ReelAspect, 4> kAspects = {{{ReelAspect::portrait9x16, "portrait9x16"},
                                                    {ReelAspect::square1x1, "square1x1"},
                                                    {ReelAspect::portrait4x5, "portrait4x5"},
                                                    {ReelAspect::landscape16x9, "landscape16x9"}}};

}  // namespace

std::string_view nameOf(ReelKind v) { return enumName(kKinds, v); }
std::string_view nameOf(ReelAspect v) { return enumName(kAspects, v); }
std::optional<ReelKind> reelKindNamed(std::string_view name) { return enumNamed(kKinds, name); }
std::optional<ReelAspect> reelAspectNamed(std::string_view name) {
  return enumNamed(kAspects, name);
}

namespace {

struct AspectFacts {
  std::string_view label;
  int width;
  int height;
};

// The switch has no default, so a compiler can warn when a new aspect lacks a case. The frames
// follow the ratio: for 4:5, a width of 1080 gives 1080 * 5 / 4 = 1350.
AspectFacts factsOf(ReelAspect v) {
  switch (v) {
    case ReelAspect::portrait9x16:
      return {"9:16", 1080, 1920};
    case ReelAspect::square1x1:
      return {"1:1", 1080, 1080};
    case ReelAspect::portrait4x5:
      return {"4:5", 1080, 1350};
    case ReelAspect::landscape16x9:
      return {"16:9", 1920, 1080};
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer; it gets the
  // portrait frame.
  return {"9:16", 1080, 1920};
}

}  // namespace

std::string_view reelAspectLabel(ReelAspect v) { return factsOf(v).label; }
int reelAspectWidth(ReelAspect v) { return factsOf(v).width; }
int reelAspectHeight(ReelAspect v) { return factsOf(v).height; }

}  // namespace tandrel
