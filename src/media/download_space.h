#pragma once

#include <cstdint>
#include <optional>

namespace tandrel {

// The least free space a download starts with: 1 GiB.
inline constexpr int64_t kMinimumDownloadSpace = 1073741824;

// Passes when the free bytes of the target folder's disk are unknown or at
// least kMinimumDownloadSpace; otherwise throws ValidationFailure with the
// localized low-disk-space text naming the free space.
void ensureDownloadSpace(std::optional<int64_t> freeBytes);

}  // namespace tandrel
