#include "core/reel_summary.h"

#include "core/enum_names.h"

namespace tandrel {
namespace {

constexpr EnumNames<ReelKind, 2> kKinds = {{{ReelKind::reel, "reel"}, {ReelKind::video, "video"}}};
constexpr EnumNames<ReelAspect, 4> kAspects = {{{ReelAspect::portrait9x16, "portrait9x16"},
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

}  // namespace tandrel
