#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "media/whisper_model_download.h"
#include "media/yt_dlp_updater.h"

// Input: a checksum list, a redirect address or an etag as a host sends
// them. None of the readers throws; a digest found in a list is lower case
// and its line is in the list; a tag is a non-empty path segment.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tandrel;
  const std::string text(fuzz::inputText(data, size));

  if (auto digest = checksumForFile(text, "yt-dlp_linux")) {
    for (char c : *digest) fuzz::require(c < 'A' || c > 'Z', "a digest is lower case");
    fuzz::require(!digest->empty(), "a digest is not empty");
  }
  if (auto tag = latestTagFromLocation(text)) {
    fuzz::require(!tag->empty() && *tag != "latest", "a tag is a release name");
    fuzz::require(tag->find('/') == std::string::npos, "a tag is one segment");
    fuzz::require(text.find(*tag) != std::string::npos, "a tag comes from the address");
  }
  if (auto etag = normalizeEtag(text)) {
    fuzz::require(etag->size() == 64, "an etag digest has 64 digits");
    fuzz::require(normalizeEtag(*etag) == etag, "a normalized etag stays as it is");
  }
  return 0;
}
