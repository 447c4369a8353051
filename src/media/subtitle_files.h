#pragma once

#include <string>
#include <vector>

namespace tandrel {

// The ".vtt" files yt-dlp wrote beside a downloaded file ("T [x].mp4" has
// "T [x].<language>.vtt"), most preferred first: by the position of the
// language (its part before "-") in `languages`, the plain language before
// its regional variants, languages not in the list last. Empty when the
// folder does not exist.
std::vector<std::string> findSubtitleFiles(const std::string& mediaPath,
                                           const std::vector<std::string>& languages);

}  // namespace tandrel
