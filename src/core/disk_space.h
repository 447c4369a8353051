#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tandrel {

// df should answer at once; a hanging network mount must not hold a render.
inline constexpr std::chrono::seconds kDiskSpaceTimeout{10};

// The free bytes of the file system that holds `path` (or, for a path that
// does not exist yet, its nearest existing parent folder), from "df -Pk".
// None when df is missing, fails, times out or prints something unreadable;
// callers treat none as enough space. Blocks; never throws.
std::optional<int64_t> freeDiskSpace(const std::string& path);

// The "available" column (KiB) of the last line of "df -Pk" output, in
// bytes; none for output without a data line or with an unreadable number.
std::optional<int64_t> parseDfAvailable(std::string_view output);

}  // namespace tandrel
