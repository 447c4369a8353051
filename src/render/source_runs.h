#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tandrel {

// One span of a file that the reel reads, in source milliseconds.
struct SourceSpan {
  std::string file;                  // the input's file text
  std::vector<std::string> options;  // input options before "-ss" (hardware decoding)
  bool soundOnly = false;            // read for its sound alone
  int64_t startMs = 0;
  int64_t endMs = 0;
};

// Spans read by one FFmpeg input, opened at `startMs` for `endMs - startMs`.
// Its spans follow each other forwards in the file, so one decoder serves
// them all and the graph takes each span out with a trim.
struct SourceRun {
  std::string file;
  std::vector<std::string> options;
  bool soundOnly = false;
  int64_t startMs = 0;
  int64_t endMs = 0;
  std::vector<size_t> spans;  // indices into the planned list, in order
};

struct SourcePlan {
  std::vector<SourceRun> runs;
  std::vector<size_t> runOf;  // the run of each span
};

// A span joins a run of its file when it starts at or after the run's end
// and at most this far after it (decoding through the skipped part is
// cheaper than a second decoder); otherwise it opens a run of its own.
inline constexpr int64_t kMaxRunSkipMs = 5000;
// Beyond this many runs of one file, a span joins the run that ends last
// before it, however far that is: each run holds a decoder and its frames.
inline constexpr size_t kMaxRunsPerFile = 8;

// Groups spans, taken in order, into runs: every span that starts at or
// after the end of a run of the same file, options and kind, within
// kMaxRunSkipMs, joins the run that ends last; spans that overlap or go
// backwards open a new run.
SourcePlan planSourceRuns(const std::vector<SourceSpan>& spans);

}  // namespace tandrel
