#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tandrel {

struct Reel;
struct Transcript;

// The stored transcript of an asset; none when it has none.
using TranscriptLookup = std::function<std::optional<Transcript>(const std::string& assetId)>;

// The spoken text of a reel, one line per segment in main-sequence order
// (hooks, then clips): the words lying wholly inside the segment's source
// range. Segments whose source has no transcript are left out; a segment
// without words gives an empty line.
std::string reelContentText(const Reel& reel, const TranscriptLookup& transcriptOf);

}  // namespace tandrel
