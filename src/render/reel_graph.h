#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/filter_numbers.h"
#include "core/ffmpeg_input.h"
#include "core/formatting.h"
#include "render/reel_render_command.h"
#include "render/segment_sources.h"
#include "timeline/timeline_layout.h"

namespace tandrel {

// The graph of one reel while it is built: its statements and its inputs in
// the order they were added. Labels name inputs by their index.
struct ReelGraph {
  const ReelRenderRequest& request;
  ReelComposition composition;  // prepared: default tracks, no disabled items
  TimelineLayout layout;
  std::vector<std::string> statements;
  std::vector<std::string> inputArgs;
  int inputCount = 0;
  // Sound labels of overlay videos, mixed with the other non-music sounds.
  std::vector<std::string> overlaySounds;
  SegmentSources sources;

  // Appends the options and "-i" with the file; returns the input's index.
  int addInput(const std::vector<std::string>& options, const std::string& file);
  void emit(std::string statement) { statements.push_back(std::move(statement)); }
};

// The sound statement of placement j (its source read through `sources`).
void emitSegmentSound(ReelGraph& graph, size_t j);
// Whether the mix ends in loudness levelling.
bool levelsLoudness(const ReelGraph& graph);
// The overlay tracks laid over picture `v`; returns the label of the result.
std::string emitOverlayTracks(ReelGraph& graph, std::string v);
// The sound of overlay video k whose source is input n, when the file has a
// sound stream; its label joins `overlaySounds`.
void emitOverlayVideoSound(ReelGraph& graph, const VideoClip& clip, const Track& track, int input,
                           size_t k);
// Audio clips, the mix; returns the label of the finished sound.
std::string emitAudioClipsAndMix(ReelGraph& graph, const std::string& mainSound);

// The short forms the graph writers spell their filter texts with.
namespace graph_text {
inline std::string sec(int64_t ms) { return formatSecondsArg(ms); }
inline std::string num(double x) { return formatFilterNumber(x); }
inline std::string fixed6(double x) { return formatFixed(x, 6); }
inline std::string bracket(const std::string& label) { return "[" + label + "]"; }
}  // namespace graph_text

}  // namespace tandrel
