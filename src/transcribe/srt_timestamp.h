#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tandrel {

// HH:MM:SS + separator + mmm; hours keep all their digits past 99.
std::string formatSrtTimestamp(int64_t ms, std::string_view separator);
// The SRT form, with a comma before the milliseconds.
std::string srtTimestamp(int64_t ms);

}  // namespace tandrel
