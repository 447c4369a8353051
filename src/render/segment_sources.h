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

// Where a segment reads one stream: the label, and the filters that start
// its span at time 0 when it shares its input with other segments (empty,
// or ending in ",", to stand before the segment's own filters).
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
// segments opens a handful of decoders. A shared input is cut at the spans'
// edges by "segment" ("asegment" for sound): every frame goes to the one
// output of the reader whose span it precedes or holds (the reader drops
// what lies before its span), so the cost per frame does not grow with the
// number of segments as a split's does, and no frame waits for a sink. An
// input is added when the first segment reads it, so the inputs stand in
// the order the segments first need them. With loudness levelling the sound
// is read through inputs of its own: the levelling's look-ahead then never
// makes the pictures decode ahead and wait.
class SegmentSources {
 public:
  // Plans the runs of every placement; throws "Missing source for <id>".
  void plan(const ReelGraph& graph, bool separateSound);
  // The picture of placements first..last, which follow each other in one
  // run (sharesPictureRun): one stream that plays their spans one after
  // another from time 0.
  StreamRead picture(ReelGraph& graph, size_t first, size_t last);
  bool sharesPictureRun(size_t placement) const;
  // The run placement j's picture is read from.
  size_t pictureRun(size_t placement) const;
  // Frames run `run` by `chain` before it is cut; its readers then take the
  // framed picture.
  void frameOnce(size_t run, std::string chain);
  bool framedOnce(size_t placement) const;
  StreamRead sound(ReelGraph& graph, size_t placement);
  // The statements that cut the shared inputs.
  void emitCuts(ReelGraph& graph) const;

 private:
  StreamRead read(ReelGraph& graph, size_t span, size_t placement, bool picture);
  // Where the output that carries `span` of run `run` starts: the end of the
  // span before it that is read in the same stream, or the run's start.
  int64_t outputStart(size_t run, size_t span, bool picture) const;

  std::vector<SourceSpan> spans_;
  SourcePlan plan_;
  std::vector<size_t> pictureSpan_;  // by placement
  std::vector<size_t> soundSpan_;
  std::vector<int> input_;            // by run; -1 until a segment reads it
  std::vector<std::string> framing_;  // by run; empty: each reader frames its own
  // By span: the label its reader reads, empty while none does; whether it
  // plays on in the output of the span before it.
  std::vector<std::string> pictureLabel_;
  std::vector<std::string> soundLabel_;
  std::vector<bool> playsOn_;
};

}  // namespace tandrel
