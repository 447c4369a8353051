#pragma once

#include <string>

namespace tandrel {

// The name of a media file's entry in the waveform cache: lower-case hex
// SHA-1 of "<path as given>|<size in bytes>|<modification time>", the time
// as local "YYYY-MM-DD HH:MM:SS.mmm" with three more digits when its
// microseconds are not 0. An edited file gets a new key. Throws
// std::filesystem::filesystem_error when the file cannot be read.
std::string waveformCacheKey(const std::string& mediaPath);

}  // namespace tandrel
