#pragma once

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

namespace tandrel {

// The encoders with the chosen one first and the others in their order; the
// list unchanged when none is chosen. A chosen encoder missing from the list
// is still put first.
template <class Encoder>
std::vector<Encoder> preferEncoderFirst(const std::optional<Encoder>& chosen,
                                        const std::vector<Encoder>& encoders) {
  if (!chosen) return encoders;
  std::vector<Encoder> ordered{*chosen};
  std::copy_if(encoders.begin(), encoders.end(), std::back_inserter(ordered),
               [&](const Encoder& encoder) { return !(encoder == *chosen); });
  return ordered;
}

}  // namespace tandrel
