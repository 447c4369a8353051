#include <string_view>

#include "clipper/quick_clip_text.h"
#include "fuzz_support.h"

// Pasted quick clip text: never throws; every line is a line or an error,
// each accepted line has its start before its end, and writing the accepted
// lines reads back to the same lines.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tandrel;
  const std::string_view text = fuzz::inputText(data, size);
  const QuickClipParse parse = parseQuickClipText(text);
  std::vector<ReelSegment> segments;
  int previous = 0;
  for (const QuickClipLine& line : parse.lines) {
    fuzz::require(line.startMs >= 0 && line.startMs < line.endMs, "start before end");
    fuzz::require(line.lineNumber > previous, "lines in order");
    fuzz::require(!line.sourceNumber || *line.sourceNumber >= 1, "source numbers from 1");
    previous = line.lineNumber;
    segments.push_back(ReelSegment{
        .type = line.type, .startMs = line.startMs, .endMs = line.endMs, .label = line.label});
  }
  const QuickClipParse again = parseQuickClipText(segmentTextLines(segments));
  fuzz::require(again.errors.empty(), "written lines parse");
  fuzz::require(again.lines.size() == parse.lines.size(), "every written line reads back");
  for (size_t i = 0; i < again.lines.size(); ++i) {
    const QuickClipLine& a = again.lines[i];
    const QuickClipLine& b = parse.lines[i];
    fuzz::require(
        a.type == b.type && a.startMs == b.startMs && a.endMs == b.endMs && a.label == b.label,
        "a written line reads back equal");
  }
  return 0;
}
