#include <cmath>
#include <string_view>

#include "core/app_failure.h"
#include "fuzz_support.h"
#include "media/video_link_info.h"
#include "media/ytdlp_output.h"

// yt-dlp's answers: the metadata reader refuses bad input only with its two
// failures, and every line reads as progress with finite values or not at
// all.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tandrel;
  const std::string_view text = fuzz::inputText(data, size);
  try {
    parseVideoLinkInfo(text);
  } catch (const ProcessFailure&) {
  } catch (const ValidationFailure&) {
  }
  YtDlpLineHandler handler(
      [](const YtDlpProgress& p) {
        fuzz::require(!p.speed || std::isfinite(*p.speed), "finite speed");
      },
      [](const std::string&) {});
  for (size_t start = 0; start <= text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    handler.handleLine(text.substr(start, end - start));
    start = end + 1;
  }
  return 0;
}
