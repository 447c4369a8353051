#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "render/source_runs.h"

namespace tandrel {

struct ReelGraph;
struct PlacedSegment;

// Where a segment reads one stream: the label, and the filters that take
// its span out of an input it shares with other segments (empty, or ending
// in ",", to stand before the segment's own filters).
struct StreamRead {
  std::string label;
  std::string trim;
};

// The multicam master's sound for a placement of an angle: its asset, its
// span in the master, and the silence before it when the in-point lies
// before the master started.
struct MasterSound {
  std::string assetId;
  int64_t startMs = 0;
  int64_t endMs = 0;
  int64_t delayMs = 0;
};
std::optional<MasterSound> masterSoundOf(const ReelGraph& graph, const PlacedSegment& placement);

// The inputs of the main sequence's sources. Segments that read one file
// forwards share one input (planSourceRuns), so a reel cut into hundreds of
// segments opens a handful of decoders; each segment trims its span out of
// its input's split. An input is added when the first segment reads it, so
// the inputs stand in the order the segments first need them. With loudness
// levelling the sound is read through inputs of its own: the levelling's
// look-ahead then never makes the pictures decode ahead and wait.
class SegmentSources {
 public:
  // Plans the runs of every placement; throws "Missing source for <id>".
  void plan(const ReelGraph& graph, bool separateSound);
  StreamRead picture(ReelGraph& graph, size_t placement);
  StreamRead sound(ReelGraph& graph, size_t placement);
  // The split statements of the shared inputs.
  void emitSplits(ReelGraph& graph) const;

 private:
  StreamRead read(ReelGraph& graph, size_t span, size_t placement, bool picture);

  std::vector<SourceSpan> spans_;
  SourcePlan plan_;
  std::vector<size_t> pictureSpan_;  // by placement
  std::vector<size_t> soundSpan_;
  std::vector<int> input_;  // by run; -1 until a segment reads it
  std::vector<std::vector<std::string>> pictureLabels_;  // by run, the readers' labels
  std::vector<std::vector<std::string>> soundLabels_;
};

}  // namespace tandrel
