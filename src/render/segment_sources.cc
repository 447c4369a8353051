#include "render/segment_sources.h"

#include <algorithm>
#include <stdexcept>

#include "audio/filter_numbers.h"
#include "core/ffmpeg_input.h"
#include "core/formatting.h"
#include "render/reel_graph.h"
#include "timeline/multicam.h"

namespace tandrel {

namespace {

// A frame time compared with a span's edge, in seconds from its run's start.
// Half a millisecond early, so that a frame on the edge is not put on the
// wrong side of it by the rounding of t (a frame's pts times its time base).
std::string runSpanEdge(int64_t ms) {
  return formatFilterNumber((static_cast<double>(ms) - 0.5) / 1000);
}

}  // namespace

std::optional<MasterSound> masterSoundOf(const ReelGraph& g, const PlacedSegment& p) {
  const auto& setup = g.composition.multicam;
  const std::string& id = p.segment.assetId;
  if (!setup || !multicamContains(*setup, id) || id == setup->masterId ||
      g.request.assets.count(setup->masterId) == 0)
    return std::nullopt;
  // The master's sound at the same moment of the take; an in-point before
  // the master started is silence until then.
  const int64_t masterIn = p.segment.startMs - multicamOffsetOf(*setup, id);
  const int64_t start = std::max<int64_t>(0, masterIn);
  return MasterSound{setup->masterId, start, start + p.segment.lengthMs(),
                     std::max<int64_t>(0, -masterIn)};
}

void SegmentSources::plan(const ReelGraph& g, bool separateSound) {
  const ReelRenderRequest& r = g.request;
  std::vector<SourceSpan> spans;
  for (const PlacedSegment& p : g.layout.placements) {
    const auto asset = r.assets.find(p.segment.assetId);
    if (asset == r.assets.end())
      throw std::invalid_argument("Missing source for " + p.segment.assetId);
    const auto reversedFile = p.reversedSourcePath();
    SourceSpan picture;
    if (asset->second.hdr && !reversedFile && r.decodeWithVideotoolbox)
      picture.options = {"-hwaccel", "videotoolbox", "-hwaccel_output_format", "videotoolbox_vld"};
    picture.file = inputFile(reversedFile.value_or(asset->second.path), p.segment.assetId);
    picture.startMs = reversedFile ? 0 : p.segment.startMs;
    picture.endMs = picture.startMs + p.segment.lengthMs();
    pictureSpan_.push_back(spans.size());
    spans.push_back(picture);
    if (const auto master = masterSoundOf(g, p)) {
      const std::string file = inputFile(r.assets.at(master->assetId).path, master->assetId);
      soundSpan_.push_back(spans.size());
      spans.push_back({file, {}, true, master->startMs, master->endMs});
    } else if (separateSound) {
      soundSpan_.push_back(spans.size());
      spans.push_back({picture.file, {}, true, picture.startMs, picture.endMs});
    } else {
      soundSpan_.push_back(pictureSpan_.back());
    }
  }
  // The plan needs the spans as they stand; the runs keep their indices.
  plan_ = planSourceRuns(spans);
  spans_ = std::move(spans);
  input_.assign(plan_.runs.size(), -1);
  framing_.assign(plan_.runs.size(), "");
  pictureLabel_.assign(spans_.size(), "");
  soundLabel_.assign(spans_.size(), "");
  playsOn_.assign(spans_.size(), false);
}

bool SegmentSources::sharesPictureRun(size_t j) const {
  return j > 0 && plan_.runOf[pictureSpan_.at(j)] == plan_.runOf[pictureSpan_.at(j - 1)];
}

size_t SegmentSources::pictureRun(size_t j) const { return plan_.runOf[pictureSpan_.at(j)]; }

void SegmentSources::frameOnce(size_t run, std::string chain) {
  // A run of one span is read without a cut, so its reader frames it.
  if (plan_.runs.at(run).spans.size() > 1) framing_[run] = std::move(chain);
}

bool SegmentSources::framedOnce(size_t j) const { return !framing_[pictureRun(j)].empty(); }

StreamRead SegmentSources::picture(ReelGraph& g, size_t first, size_t last) {
  StreamRead read = this->read(g, pictureSpan_.at(first), first, true);
  if (last == first) return read;
  // Frames of the spans are kept and moved to follow each other: span i
  // [a_i, b_i) of the run starts at the lengths of the spans before it.
  // The output may carry frames before the first span (emitCuts).
  const int64_t runStart = plan_.runs[plan_.runOf[pictureSpan_[first]]].startMs;
  const auto edge = [&](int64_t ms) { return runSpanEdge(ms - runStart); };
  std::vector<std::string> ends;
  std::vector<std::string> keep;
  std::vector<std::string> shift;
  int64_t played = 0;
  for (size_t j = first; j <= last; ++j) {
    const SourceSpan& span = spans_[pictureSpan_[j]];
    if (j > first) playsOn_[pictureSpan_[j]] = true;
    ends.push_back(edge(span.endMs));
    keep.push_back("gte(t," + edge(span.startMs) + ")");
    shift.push_back(formatSecondsArg(span.startMs - runStart - played));
    played += span.endMs - span.startMs;
  }
  const auto tree = [&](const std::vector<std::string>& leaves, const char* time) {
    const auto build = [&](const auto& self, size_t lo, size_t hi) -> std::string {
      if (lo == hi) return leaves[lo];
      const size_t mid = (lo + hi) / 2;
      return "if(lt(" + std::string(time) + "," + ends[mid] + ")," + self(self, lo, mid) + "," +
             self(self, mid + 1, hi) + ")";
    };
    return build(build, 0, leaves.size() - 1);
  };
  read.trim = "select='" + tree(keep, "t") + "',setpts='PTS-round(" + tree(shift, "T") + "/TB)',";
  return read;
}

StreamRead SegmentSources::sound(ReelGraph& g, size_t j) {
  return read(g, soundSpan_.at(j), j, false);
}

StreamRead SegmentSources::read(ReelGraph& g, size_t span, size_t j, bool picture) {
  const size_t k = plan_.runOf[span];
  const SourceRun& run = plan_.runs[k];
  int& input = input_[k];
  if (input < 0) {
    std::vector<std::string> options = run.options;
    options.insert(options.end(), {"-ss", formatSecondsArg(run.startMs), "-t",
                                   formatSecondsArg(run.endMs - run.startMs)});
    input = g.addInput(options, run.file);
  }
  const std::string stream = std::to_string(input) + (picture ? ":v" : ":a");
  if (run.spans.size() == 1) return {stream, ""};
  // The output this span is read from also carries what lies between the
  // span before it that is read and its start; those frames are dropped.
  const int64_t from = outputStart(k, span, picture);
  const std::string label = (picture ? "iv" : "ia") + std::to_string(j);
  (picture ? pictureLabel_ : soundLabel_)[span] = label;
  const SourceSpan& s = spans_[span];
  if (s.startMs <= from) return {label, picture ? "setpts=PTS-STARTPTS," : "asetpts=PTS-STARTPTS,"};
  if (picture)
    return {label,
            "select='gte(t," + runSpanEdge(s.startMs - run.startMs) + ")',setpts=PTS-STARTPTS,"};
  // The sound's cut counts samples from the output's first, so the drop is
  // measured from there too.
  return {label, "asetpts=PTS-STARTPTS,atrim=start=" + formatSecondsArg(s.startMs - from) +
                     ",asetpts=PTS-STARTPTS,"};
}

int64_t SegmentSources::outputStart(size_t run, size_t span, bool picture) const {
  const SourceRun& r = plan_.runs[run];
  const auto& labels = picture ? pictureLabel_ : soundLabel_;
  int64_t start = r.startMs;
  for (const size_t s : r.spans) {
    if (s == span) break;
    if (!labels[s].empty() || (picture && playsOn_[s])) start = spans_[s].endMs;
  }
  return start;
}

void SegmentSources::emitCuts(ReelGraph& g) const {
  for (size_t k = 0; k < plan_.runs.size(); ++k) {
    const SourceRun& run = plan_.runs[k];
    for (const bool picture : {true, false}) {
      const auto& labels = picture ? pictureLabel_ : soundLabel_;
      if (std::all_of(run.spans.begin(), run.spans.end(),
                      [&](size_t span) { return labels[span].empty(); }))
        continue;
      // One output per reader, in time order, each from the end of the one
      // before: stretches between spans, and spans nobody reads, go to the
      // next reader (which drops them) or after the last. No null sink:
      // FFmpeg asks a sink that has had no frame for one first, which made
      // the decoder run ahead to the stretch and every frame before it wait
      // in the graph.
      std::string points;
      std::string outputs;
      bool open = false;
      int64_t end = 0;
      for (const size_t span : run.spans) {
        const SourceSpan& s = spans_[span];
        if (picture && playsOn_[span]) {
          end = s.endMs;
          continue;
        }
        if (labels[span].empty()) continue;
        if (open) points += (points.empty() ? "" : "|") + formatSecondsArg(end - run.startMs);
        outputs += "[" + labels[span] + "]";
        open = true;
        end = s.endMs;
      }
      std::string stream = "[" + std::to_string(input_[k]) + (picture ? ":v]" : ":a]");
      const std::string& framing = picture ? framing_[k] : std::string();
      if (points.empty()) {  // one reader plays the whole run
        g.emit(stream + (!framing.empty() ? framing : picture ? "null" : "anull") + outputs);
        continue;
      }
      if (!framing.empty()) {
        g.emit(stream + framing + "[rf" + std::to_string(k) + "]");
        stream = "[rf" + std::to_string(k) + "]";
      }
      g.emit(stream + (picture ? "segment" : "asegment") + "=timestamps=" + points + outputs);
    }
  }
}

}  // namespace tandrel
