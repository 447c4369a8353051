/*
 * Goes through the spans once, in order, extending a run that ends before the span or opening a
 * new one, and records each choice in runOf, so runOf[i] is the run of spans[i].
 */
#include "render/source_runs.h"

#include <optional>

namespace tandrel {

SourcePlan planSourceRuns(const std::vector<SourceSpan>& spans) {
  SourcePlan plan;
  plan.runOf.reserve(spans.size());
  for (size_t i = 0; i < spans.size(); ++i) {
    const SourceSpan& span = spans[i];
    std::optional<size_t> near;  // the latest-ending run within the skip
    std::optional<size_t> any;   // the latest-ending run before the span
    size_t runsOfFile = 0;
    for (size_t k = 0; k < plan.runs.size(); ++k) {
      const SourceRun& run = plan.runs[k];
      if (run.file != span.file || run.options != span.options || run.soundOnly != span.soundOnly)
        continue;
      ++runsOfFile;
      if (run.endMs > span.startMs) continue;
      if (!any || run.endMs > plan.runs[*any].endMs) any = k;
      if (span.startMs - run.endMs <= kMaxRunSkipMs &&
          (!near || run.endMs > plan.runs[*near].endMs))
        near = k;
    }
    std::optional<size_t> chosen = near;
    // At the cap the distance stops mattering, but a span that overlaps every matching run leaves
    // `any` empty and still opens another run, so a file can exceed kMaxRunsPerFile.
    if (!chosen && runsOfFile >= kMaxRunsPerFile) chosen = any;
    if (!chosen) {
      plan.runs.push_back({span.file, span.options, span.soundOnly, span.startMs, span.endMs, {}});
      chosen = plan.runs.size() - 1;
    }
    SourceRun& run = plan.runs[*chosen];
    run.endMs = span.endMs;
    run.spans.push_back(i);
    plan.runOf.push_back(*chosen);
  }
  return plan;
}

}  // namespace tandrel
