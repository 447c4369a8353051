#include "render/reel_render_command.h"

#include <map>

#include "audio/filter_numbers.h"
#include "audio/filter_path.h"
#include "core/formatting.h"
#include "core/logging.h"
#include "fx/pan_position.h"
#include "render/beauty_filter.h"
#include "render/effect_filters.h"
#include "render/grade_filters.h"
#include "render/reel_graph.h"
#include "render/reverse_cache.h"
#include "render/segment_framing.h"
#include "render/segment_timing.h"
#include "render/segment_transform.h"
#include "render/source_colour.h"
#include "timeline/timeline_enums.h"
#include "timeline/timeline_grade.h"

namespace tandrel {
namespace {

using graph_text::bracket;
using graph_text::num;
using graph_text::sec;

// HDR to BT.709: tone-mapped with zscale where FFmpeg has it; a relabel
// alone leaves PQ and HLG code values as they are.
std::string hdrConversion(const ReelRenderRequest& request, const RenderAsset& asset) {
  const std::string tags = "setparams=color_primaries=bt709:color_trc=bt709:colorspace=bt709";
  if (request.decodeWithVideotoolbox)
    return "scale_vt=color_matrix=bt709:color_primaries=bt709:color_transfer=bt709,hwdownload,"
           "format=p010le,format=yuv420p," +
           tags;
  if (!request.zscaleAvailable) {
    logger("Render").warning("zscale is missing: HDR source " + asset.path +
                             " is relabelled, not tone-mapped");
    return "format=yuv420p," + tags;
  }
  const std::string transfer = asset.transfer.empty() ? "smpte2084" : asset.transfer;
  return "zscale=tin=" + transfer +
         ":pin=bt2020:min=bt2020nc:t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,"
         "tonemap=hable:desat=0,zscale=t=bt709:m=bt709:r=tv,format=yuv420p";
}

std::string zoomFactor(const SegmentSettings& s, int64_t lengthMs) {
  const std::string z0 = num(s.zoomStart);
  const std::string d = num(s.zoomEnd - s.zoomStart);
  if (s.zoomRampMs > 0 && s.zoomRampMs < lengthMs) {
    const std::string r = sec(s.zoomRampMs);
    return "(" + z0 + "+(" + d + ")*if(lt(t," + r + "),(t/" + r + ")*(t/" + r + ")*(3-2*t/" + r +
           "),1))";
  }
  return "(" + z0 + "+(" + d + ")*t/" + sec(lengthMs) + ")";
}

// How a placement's picture is fitted to the reel.
struct SegmentFraming {
  ReframeMode mode = ReframeMode::center;
  CanvasBackground canvas;
  std::vector<CropKeyframe> keys;
  std::optional<SplitScreenLayout> plan;
  double vertical = 0.5;
};

SegmentFraming framingOf(const ReelGraph& g, const PlacedSegment& p) {
  const ReelRenderRequest& r = g.request;
  const SegmentSettings& s = p.settings;
  const ReelSegment& seg = p.segment;
  SegmentFraming f;
  f.mode = s.reframe ? renderReframeMode(*s.reframe) : r.reel.reframe;
  f.canvas = backgroundFillFor(g.composition, seg.id, f.mode);
  f.vertical = s.reframe ? s.reframe->y : seg.cropY;
  if (!s.reframe) {
    if (const auto it = r.cropPaths.find(seg.id); it != r.cropPaths.end()) f.keys = it->second;
    if (const auto it = r.splitPlans.find(seg.id); it != r.splitPlans.end()) f.plan = it->second;
  } else if (p.reversedSourcePath()) {
    f.keys = reversedPanKeys(*s.reframe, seg.startMs, seg.endMs);
  } else {
    f.keys = panKeysBetween(*s.reframe, seg.startMs, seg.endMs);
    f.plan = splitScreenPlanBetween(*s.reframe, seg.startMs, seg.endMs);
  }
  return f;
}

std::string framingFilter(const ReelGraph& g, const PlacedSegment& p, const SegmentFraming& f,
                          const std::string& in, const std::string& out, const std::string& image,
                          const std::string& conversion) {
  const ReelRenderRequest& r = g.request;
  if (isFitMode(f.mode))
    return fitWithCanvasFilter(f.canvas, image, in, out, g.composition.backgroundColor, r.width,
                               r.height, conversion);
  return reframeFilter(in, out, f.mode, f.keys, p.segment.cropX, f.vertical, f.plan, r.width,
                       r.height, conversion);
}

// The framing of a placement as one chain that is the same for every frame
// (no moving crop, split screen or canvas picture, and nothing before it in
// the segment's chain), with its colour conversion and tags; nullopt when it
// is not one. Runs whose readers all share it are framed once (emitCuts).
std::optional<std::string> staticFraming(const ReelGraph& g, const PlacedSegment& p) {
  const SegmentSettings& s = p.settings;
  const RenderAsset& asset = g.request.assets.at(p.segment.assetId);
  const auto faces = g.request.faceTracks.find(p.segment.id);
  const bool beautify = s.beauty.anyAboveZero() && faces != g.request.faceTracks.end() &&
                        !faces->second.tracks.empty();
  if ((asset.hdr && !p.reversedSourcePath()) || s.denoise > 0 ||
      (s.stabilization && !s.stabilization->path.empty()) || beautify)
    return std::nullopt;
  const SegmentFraming f = framingOf(g, p);
  if (!f.keys.empty() || f.plan ||
      (isFitMode(f.mode) && effectiveFill(f.canvas) == CanvasFill::image))
    return std::nullopt;
  const std::string conversion = sourceColourScale(asset);
  const std::string text = framingFilter(g, p, f, "in", "out", "", conversion);
  if (!text.starts_with("[in]") || !text.ends_with("[out]") || text.find(';') != std::string::npos)
    return std::nullopt;
  return text.substr(4, text.size() - 9) +
         (conversion.empty() ? "" : "," + std::string(kBt709Tags));
}

// `joinFormat` is the pixel format the joins take: xfade's yuv444p when the
// reel has cross-fades.
void emitSegmentVideo(ReelGraph& g, size_t j, const PlacedSegment& p, const RenderAsset& asset,
                      const std::optional<std::string>& reversedFile, const StreamRead& source,
                      const std::string& joinFormat) {
  const ReelRenderRequest& r = g.request;
  const SegmentSettings& s = p.settings;
  const ReelSegment& seg = p.segment;
  const std::string idx = std::to_string(j);
  const int W = r.width;
  const int H = r.height;
  const int64_t L = p.durationMs;
  std::string x = source.label;
  if (!source.trim.empty()) {
    g.emit(bracket(x) + source.trim.substr(0, source.trim.size() - 1) + "[tv" + idx + "]");
    x = "tv" + idx;
  }

  if (asset.hdr && !reversedFile) {
    g.emit(bracket(x) + hdrConversion(r, asset) + "[sdr" + idx + "]");
    x = "sdr" + idx;
  }
  std::optional<std::string> stabilize;
  if (s.stabilization && !s.stabilization->path.empty())
    stabilize = stabilizeFilter(*s.stabilization);
  const auto faces = r.faceTracks.find(seg.id);
  const bool beautify =
      s.beauty.anyAboveZero() && faces != r.faceTracks.end() && !faces->second.tracks.empty();
  std::vector<std::string> cleaning;
  if (s.denoise > 0) cleaning.push_back(videoDenoiseFilter(s.denoise));
  if (stabilize && !beautify) cleaning.push_back(*stabilize);
  if (!cleaning.empty()) {
    std::string chain;
    for (const auto& f : cleaning) chain += (chain.empty() ? "" : ",") + f;
    g.emit(bracket(x) + chain + "[dn" + idx + "]");
    x = "dn" + idx;
  }
  if (beautify) {
    g.emit(*beautyFilter(s.beauty, seg.lengthMs(), faces->second, r.fps, x, "bt" + idx,
                         reversedFile.has_value(), idx));
    x = "bt" + idx;
    if (stabilize) {
      g.emit("[bt" + idx + "]" + *stabilize + "[st" + idx + "]");
      x = "st" + idx;
    }
  }

  const std::string conversion = sourceColourScale(asset);
  const SegmentFraming framing = framingOf(g, p);
  const CanvasBackground& canvas = framing.canvas;
  const bool framedOnce = g.sources.framedOnce(j);
  if (framedOnce) {
    g.emit(bracket(x) + "null[r" + idx + "]");
  } else {
    std::string image;
    if (isFitMode(framing.mode) && effectiveFill(canvas) == CanvasFill::image) {
      const auto args = canvasImageInputArgs(inputFile(*canvas.imagePath, *canvas.imagePath), r.fps,
                                             sec(seg.lengthMs()));
      image = std::to_string(g.addInput({args.begin(), args.end() - 2}, args.back())) + ":v";
    }
    g.emit(framingFilter(g, p, framing, x, "r" + idx, image, conversion));
  }

  // A picture framed once keeps the format its run was framed to. One that
  // goes to the joins as it is framed is scaled straight to their format:
  // scaled to yuv420p, every frame of a reel with fades was converted to
  // xfade's yuv444p on its way (about a tenth of the graph's CPU time in
  // the bench reel). Zooms, transforms, looks, grades and effects work in
  // yuv420p, and reversal holds its frames.
  std::vector<std::string> colour = levelsFilter(s);
  if (s.hasColorAdjust()) {
    const auto adjust = colorAdjustFilters(s.colorAdjustValues());
    colour.insert(colour.end(), adjust.begin(), adjust.end());
  }
  if (s.sharpen > 0) colour.push_back(sharpenFilter(s.sharpen));
  const bool straight = !hasZoom(s) && !hasTransform(s) && !s.hasActiveGrade() &&
                        s.effects.empty() && !(s.reversed && !reversedFile) && colour.empty();
  std::vector<std::string> post = {"setsar=1"};
  if (!framedOnce) post.insert(post.begin(), "format=" + (straight ? joinFormat : "yuv420p"));
  if (!conversion.empty() && !framedOnce) post.insert(post.begin(), kBt709Tags);
  if (s.reversed && !reversedFile) {
    // Reversal holds every frame of the segment; longer ones play from a
    // reversed cache file (reversedFileArgs) instead.
    if (reverseFrameBytes(W, H, asset.frameRate, seg.lengthMs()) > kMaxReverseBytes)
      throw std::invalid_argument("Reversed segment needs its cache file: " + seg.id);
    post.insert(post.end(), {"setpts=PTS-STARTPTS", "reverse"});
  }
  if (s.speedCurve != SpeedCurve::none) {
    post.push_back("setpts=PTS-STARTPTS");
    post.push_back("setpts='(" + speedCurvePtsExpr(p) + ")/TB'");
  } else {
    post.push_back(s.speed != 1 ? "setpts=(PTS-STARTPTS)/" + num(s.speed) : "setpts=PTS-STARTPTS");
  }
  if (s.holdMs > 0) post.push_back("tpad=stop_mode=clone:stop_duration=" + sec(s.holdMs));
  post.push_back("fps=" + std::to_string(r.fps));
  std::string chain;
  for (const auto& f : post) chain += (chain.empty() ? "" : ",") + f;
  std::string colourChain = throughBt709Rgb(colour);
  if (!colourChain.empty()) colourChain.insert(0, ",");

  const bool transformed = hasTransform(s);
  const std::string out = (transformed ? "vx" : "v") + idx;
  // E: where the graded picture goes; effects run from there to `out`.
  const std::string graded = s.effects.empty() ? out : "vb" + idx;
  std::optional<std::string> grade;
  if (s.hasActiveGrade())
    grade =
        gradeChainFilter(*s.gradeGraph, {&r.lutFiles, W, H, r.fps}, "cg" + idx, graded, "c" + idx);
  const std::string framed = grade ? "cg" + idx : graded;
  if (hasZoom(s)) {
    // The zoomed frame grows per frame; it is laid on a fixed canvas so that
    // the zoom centre stays put (a crop would keep the first frame's size).
    const std::string z = zoomFactor(s, L);
    g.emit("[r" + idx + "]" + chain + ",scale=w='trunc(" + std::to_string(W) + "*" + z +
           "/2)*2':h='trunc(" + std::to_string(H) + "*" + z + "/2)*2':eval=frame[zs" + idx + "]");
    g.emit("color=c=0x" + fillHex(g.composition.backgroundColor) + ":s=" + std::to_string(W) + "x" +
           std::to_string(H) + ":r=" + std::to_string(r.fps) + ":d=" + sec(L) + "[zc" + idx + "]");
    g.emit("[zc" + idx + "][zs" + idx + "]overlay=x='max(W-w,min(0,W/2-w*" + num(s.zoomX) +
           "))':y='max(H-h,min(0,H/2-h*" + num(s.zoomY) +
           "))':format=auto:shortest=1,format=yuv420p,setsar=1" + colourChain + bracket(framed));
  } else {
    g.emit("[r" + idx + "]" + chain + colourChain + bracket(framed));
  }
  if (grade) g.emit(*grade);
  std::string effectIn = graded;
  for (size_t l = 0; l < s.effects.size(); ++l) {
    const ClipEffect& e = s.effects[l];
    const std::string effectOut =
        l + 1 == s.effects.size() ? out : "ve" + idx + "_" + std::to_string(l);
    g.emit(effectNodeFilter({"", "", e.type, 0, L, e.intensity}, effectIn, effectOut, H, W, true));
    effectIn = effectOut;
  }

  if (!transformed) return;
  std::string image;
  if (effectiveFill(canvas) == CanvasFill::image) {
    const auto args =
        canvasImageInputArgs(inputFile(*canvas.imagePath, *canvas.imagePath), r.fps, sec(L));
    image = std::to_string(g.addInput({args.begin(), args.end() - 2}, args.back())) + ":v";
  }
  const Backdrop backdrop = transformBackdrop(canvas, out, g.composition.backgroundColor, r.fps,
                                              image, "cb" + idx, sec(L), W, H);
  const std::string& m = backdrop.segmentLabel;
  if (!s.keyframes.empty()) {
    std::vector<Keyframe> keys;
    for (Keyframe k : bakeKeyframeEasing(p.keyframesInPlacement())) {
      k.x += 0.5;
      k.y += 0.5;
      k.easing = Easing{};
      keys.push_back(k);
    }
    const auto t = keyframedTransformFilter(KeyframeList(std::move(keys)), 0, W, s.scaleY);
    g.emit(backdrop.text + ";[" + m + "]" + t.filters + "[ct" + idx + "];[cb" + idx + "][ct" + idx +
           "]overlay=x='" + t.x + "*W-w/2':y='" + t.y + "*H-h/2':shortest=1,format=yuv420p[v" +
           idx + "]");
    return;
  }
  g.emit(backdrop.text + ";[" + m + "]scale=w='trunc(iw*" + num(s.scale) + "/2)*2':h='trunc(ih*" +
         num(s.scale) + "*" + num(s.scaleY) + "/2)*2':flags=lanczos,format=rgba" +
         rotateFilterSuffix(s.rotation) +
         (s.opacity < 1 ? ",colorchannelmixer=aa=" + num(s.opacity) : "") + "[ct" + idx + "];[cb" +
         idx + "][ct" + idx + "]overlay=x='(W-w)/2+" + num(s.offsetX) + "*W':y='(H-h)/2+" +
         num(s.offsetY) + "*H':shortest=1,format=yuv420p[v" + idx + "]");
}

// Whether placement j follows j - 1 as a plain cut in the same run: no gap,
// no transition, equal settings that change nothing over time and the same
// framing, so that one picture chain can play both.
bool playsThroughWithPrevious(const ReelGraph& g, size_t j) {
  const PlacedSegment& a = g.layout.placements[j - 1];
  const PlacedSegment& b = g.layout.placements[j];
  const SegmentSettings& s = b.settings;
  const ReelRenderRequest& r = g.request;
  // a's own transition is where a starts, not between the two.
  SegmentSettings before = a.settings;
  before.transition = s.transition;
  before.transitionMs = s.transitionMs;
  if (b.gapMs > 0 || b.overlapMs > 0 || !(before == s) || !g.sources.sharesPictureRun(j))
    return false;
  const bool timeless = s.speed == 1 && s.speedCurve == SpeedCurve::none && !s.reversed &&
                        s.holdMs <= 0 && !hasZoom(s) && !hasTransform(s) && s.effects.empty() &&
                        !s.hasActiveGrade() && !s.stabilization && s.denoise <= 0 &&
                        !s.beauty.anyAboveZero() && !s.reframe;
  if (!timeless || a.segment.cropX != b.segment.cropX || a.segment.cropY != b.segment.cropY)
    return false;
  for (const std::string& id : {a.segment.id, b.segment.id})
    if (r.cropPaths.count(id) > 0 || r.splitPlans.count(id) > 0) return false;
  return backgroundFillFor(g.composition, a.segment.id, r.reel.reframe) ==
         backgroundFillFor(g.composition, b.segment.id, r.reel.reframe);
}

struct JoinEntry {
  std::string picture;
  std::string sound;
  const PlacedSegment* placement = nullptr;
  int64_t startMs = 0;  // on the timeline
};

}  // namespace

int ReelGraph::addInput(const std::vector<std::string>& options, const std::string& file) {
  inputArgs.insert(inputArgs.end(), options.begin(), options.end());
  inputArgs.push_back("-i");
  inputArgs.push_back(file);
  return inputCount++;
}

ReelRenderCommand buildReelRenderCommand(const ReelRenderRequest& r) {
  ReelGraph g{r, r.composition.withDefaultTracks().withoutDisabledItems(), {}, {}, {}, 0, {}, {}};
  g.layout = TimelineLayout::compute(r.reel, g.composition);
  const int64_t total = g.layout.layerEndMs();
  if (total < 1) throw std::invalid_argument("Reel has no segments");
  const std::string bg = fillHex(g.composition.backgroundColor);
  const std::string size = std::to_string(r.width) + "x" + std::to_string(r.height);
  const std::string fps = std::to_string(r.fps);

  g.sources.plan(g, levelsLoudness(g));
  // Plain cuts of one run play through one picture chain (a long reel's
  // hundreds of chains slow FFmpeg 5.1's graph down); their sounds keep
  // their own chains, joined by a concat.
  std::vector<std::pair<size_t, size_t>> groups;
  for (size_t j = 0; j < g.layout.placements.size(); ++j) {
    if (j > 0 && playsThroughWithPrevious(g, j))
      groups.back().second = j;
    else
      groups.emplace_back(j, j);
  }
  // A run read by several pictures that are all framed alike by a chain
  // that does not vary is framed once, before it is cut: FFmpeg keeps each
  // filter's frames until the end, so per-reader framing held frames for
  // every segment (and every fade's waiting frames) until the render ended.
  // With transitions it is framed to the fades' yuv444p, which then convert
  // nothing per segment.
  bool transitionsAhead = false;
  for (const PlacedSegment& p : g.layout.placements)
    transitionsAhead = transitionsAhead || p.overlapMs > 0;
  std::map<size_t, std::pair<std::optional<std::string>, size_t>> runFraming;
  for (const auto& [first, last] : groups) {
    const std::optional<std::string> framing = staticFraming(g, g.layout.placements[first]);
    const auto [at, added] = runFraming.try_emplace(g.sources.pictureRun(first), framing, 0);
    if (at->second.first != framing) at->second.first.reset();
    ++at->second.second;
  }
  for (const auto& [run, framing] : runFraming) {
    if (framing.first && framing.second > 1)
      g.sources.frameOnce(run, *framing.first + ",format=" +
                                   (transitionsAhead ? "yuv444p" : "yuv420p") + ",setsar=1");
  }
  std::vector<std::string> sounds;
  for (const auto& [first, last] : groups) {
    const PlacedSegment& p = g.layout.placements[first];
    emitSegmentVideo(g, first, p, r.assets.at(p.segment.assetId), p.reversedSourcePath(),
                     g.sources.picture(g, first, last), transitionsAhead ? "yuv444p" : "yuv420p");
    std::string pairs;
    for (size_t j = first; j <= last; ++j) {
      emitSegmentSound(g, j);
      pairs += "[a" + std::to_string(j) + "]";
    }
    if (first == last) {
      sounds.push_back("a" + std::to_string(first));
    } else {
      sounds.push_back("ag" + std::to_string(first));
      g.emit(pairs + "concat=n=" + std::to_string(last - first + 1) + ":v=0:a=1[" + sounds.back() +
             "]");
    }
  }
  g.sources.emitCuts(g);

  std::vector<JoinEntry> join;
  const auto gap = [&](const std::string& name, int64_t startMs, int64_t ms) {
    g.emit("color=c=0x" + bg + ":s=" + size + ":r=" + fps + ":d=" + sec(ms) +
           ",format=yuv420p,setsar=1[g" + name + "]");
    g.emit("anullsrc=r=48000:cl=stereo,atrim=0:" + sec(ms) +
           ",aformat=sample_fmts=fltp:channel_layouts=stereo[ga" + name + "]");
    join.push_back({"g" + name, "ga" + name, nullptr, startMs});
  };
  bool transitions = false;
  for (size_t n = 0; n < groups.size(); ++n) {
    const size_t j = groups[n].first;
    const PlacedSegment& p = g.layout.placements[j];
    if (p.gapMs > 0) gap(std::to_string(j), p.startMs - p.gapMs, p.gapMs);
    join.push_back({"v" + std::to_string(j), sounds[n], &p, p.startMs});
    transitions = transitions || p.overlapMs > 0;
  }
  if (g.layout.tailAfterMain() > 0) gap("t", g.layout.mainEnd(), g.layout.tailAfterMain());

  // Concat output carries a microsecond time base; xfade and the later
  // stages need the frame rate's.
  const std::string settb = "settb=1/" + fps;
  std::string v;
  std::string a;
  if (transitions) {
    // FFmpeg 5.1's xfade repeats a frame when its first input ends inside
    // the fade, which it always does here: one frame more at the end of the
    // entry before each fade keeps it going (the subtree that ends with that
    // entry passes it on); fps states the time the entry ends at, where the
    // extra frame goes. That frame is the incoming entry's own frame that
    // the fade meets it with, so where a transition still shows a sliver of
    // the outgoing side at its end, the sliver matches. It is taken from the
    // incoming entry rather than cloned from the outgoing one: a clone stays
    // referenced (tpad keeps it) until the render ends, a frame per fade.
    // Padding the entry rather than the subtree's output keeps fps, which
    // holds frames, off the path that every frame of a subtree takes, so
    // that each join holds no more than the frame it makes.
    for (size_t i = 0; i + 1 < join.size(); ++i) {
      const PlacedSegment* next = join[i + 1].placement;
      if (next == nullptr || next->overlapMs < 1) continue;
      const std::string n = std::to_string(i + 1);
      const int64_t met = (next->overlapMs * r.fps + 500) / 1000;
      g.emit(bracket(join[i + 1].picture) + "split=2[xi" + n + "][xs" + n + "]");
      g.emit("[xs" + n + "]trim=start_frame=" + std::to_string(met) +
             ":end_frame=" + std::to_string(met + 1) + ",setpts=PTS-STARTPTS[xp" + n + "]");
      g.emit(bracket(join[i].picture) + "fps=" + fps + "[xf" + n + "];[xf" + n + "][xp" + n +
             "]concat=n=2:v=1:a=0," + settb + "[xo" + n + "]");
      join[i + 1].picture = "xi" + n;
      join[i].picture = "xo" + n;
    }
    // The pictures are joined as a balanced tree, each node "xv<i>" named
    // by the first entry of its right part: every frame passes a handful of
    // joins rather than one per later segment.
    const auto joinRange = [&](const auto& self, size_t lo, size_t hi) -> std::string {
      if (lo == hi) return join[lo].picture;
      const size_t mid = (lo + hi) / 2;
      const std::string lv = self(self, lo, mid);
      const std::string rv = self(self, mid + 1, hi);
      const JoinEntry& e = join[mid + 1];
      const std::string n = std::to_string(mid + 1);
      if (e.placement == nullptr || e.placement->overlapMs < 1) {
        g.emit(bracket(lv) + bracket(rv) + "concat=n=2:v=1:a=0," + settb + "[xv" + n + "]");
      } else {
        g.emit(bracket(lv) + bracket(rv) +
               "xfade=transition=" + std::string(xfadeName(e.placement->settings.transition)) +
               ":duration=" + sec(e.placement->overlapMs) +
               ":offset=" + sec(e.startMs - join[lo].startMs) + "[xv" + n + "]");
      }
      return "xv" + n;
    };
    v = joinRange(joinRange, 0, join.size() - 1);
    // The sounds are joined from the end, each entry to all that follow it
    // ("xa<i>" named by the entry after the join). acrossfade passes nothing
    // until its first input has more than the fade queued, so in a tree the
    // holds along its left edge add up: with 50 fades of 200 ms the first
    // sound, and with it the file's first packet, came after more than a
    // second of the reel had been decoded. Sound frames are small; passing
    // many joins costs little.
    a = join.back().sound;
    for (size_t i = join.size() - 1; i-- > 0;) {
      const PlacedSegment* next = join[i + 1].placement;
      const std::string n = "[xa" + std::to_string(i + 1) + "]";
      if (next == nullptr || next->overlapMs < 1)
        g.emit(bracket(join[i].sound) + bracket(a) + "concat=n=2:v=0:a=1" + n);
      else
        g.emit(bracket(join[i].sound) + bracket(a) + "acrossfade=d=" + sec(next->overlapMs) +
               ":c1=tri:c2=tri" + n);
      a = n.substr(1, n.size() - 2);
    }
  } else {
    std::string pairs;
    for (const JoinEntry& e : join) pairs += bracket(e.picture) + bracket(e.sound);
    g.emit(pairs + "concat=n=" + std::to_string(join.size()) + ":v=1:a=1[vc][aj]");
    g.emit("[vc]" + settb + "[vj]");
    v = "vj";
    a = "aj";
  }

  if (const auto grade = gradeChainFilter(effectiveTimelineGrade(g.composition),
                                          {&r.lutFiles, r.width, r.height, r.fps}, v, "vl", "tl")) {
    g.emit(*grade);
    v = "vl";
  }
  if (g.composition.mainTrack.hidden) {
    g.emit(bracket(v) + "drawbox=x=0:y=0:w=iw:h=ih:color=0x" + bg + "@1:t=fill[vh]");
    v = "vh";
  }
  v = emitOverlayTracks(g, v);
  if (r.captionsFile) {
    g.emit(bracket(v) + "subtitles=filename=" + quoteFilterPath(*r.captionsFile) +
           (r.fontsDir ? ":fontsdir=" + quoteFilterPath(*r.fontsDir) : "") + "[vs]");
    v = "vs";
  }
  a = emitAudioClipsAndMix(g, a);
  // Each segment is converted to BT.709 limited range in its own chain
  // (sourceColourScale); the stream is tagged so by the output options.
  g.emit(bracket(v) + "format=yuv420p[vout]");
  g.emit(bracket(a) + "anull[aout]");

  std::string graph;
  for (const auto& statement : g.statements) graph += (graph.empty() ? "" : ";") + statement;
  ReelRenderCommand command;
  command.totalMs = total;
  auto& args = command.arguments;
  args = std::move(g.inputArgs);
  args.insert(args.end(), {"-filter_complex", graph, "-map", "[vout]", "-map", "[aout]"});
  args.insert(args.end(), r.videoEncoderArgs.begin(), r.videoEncoderArgs.end());
  args.insert(args.end(), r.audioEncoderArgs.begin(), r.audioEncoderArgs.end());
  args.insert(args.end(), {"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc",
                           "bt709", "-color_range", "tv", "-r", fps, "-t", sec(total), "-movflags",
                           "+faststart", r.outputPath});
  return command;
}

}  // namespace tandrel
