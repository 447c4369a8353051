/*
 * Turns face boxes sampled over time into crop paths. planAutoReframe feeds the samples in time
 * order to Camera, which chooses one face, smooths its centre and writes at least one key per
 * sample. planSplitScreen pairs two large faces instead, finds the ranges in which a pair holds
 * and plans one panel for each side. Both kinds of path are extended to the span's ends and then
 * thinned by simplifyCropKeyframes. Key times count from startMs, and key values are crop
 * positions from cropPosition, not face centres.
 */
#include "fx/reframe_planner.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "fx/face_track.h"

namespace tandrel {
namespace {

double areaOf(const FaceBox& box) { return box.w * box.h; }
double centreX(const FaceBox& box) { return box.x + box.w / 2; }
double centreY(const FaceBox& box) { return box.y + box.h / 2; }

double rounded(double v) { return std::round(v * 10000) / 10000; }

// Whether two areas differ by more than the ratio (both must be positive).
bool areasJump(double a, double b, double ratio) {
  return a > 0 && b > 0 && std::max(a, b) / std::min(a, b) > ratio;
}

// 1 - e^(-dt / tc): how far an exponential follower moves in dt.
double smoothingStep(int64_t dt, int64_t timeConstant) {
  if (timeConstant <= 0) return 1;
  // A step as long as the time constant moves 0.632 of the way. Two half steps end where one full
  // step does, so the sampling rate does not change the speed towards a fixed target.
  return 1 - std::exp(-double(dt) / double(timeConstant));
}

// The samples inside [start, end] sorted by time (stable: equal times keep
// their order).
std::vector<FaceTrackSample> samplesWithin(const FaceTrackData& track, int64_t start, int64_t end) {
  std::vector<FaceTrackSample> kept;
  for (const FaceTrackSample& sample : track.samples) {
    if (start <= sample.tMs && sample.tMs <= end) kept.push_back(sample);
  }
  std::stable_sort(kept.begin(), kept.end(),
                   [](const auto& a, const auto& b) { return a.tMs < b.tMs; });
  return kept;
}

// Faces exactly at a minimum still count. The sample's order is kept, and later it decides between
// faces of equal area.
std::vector<FaceBox> qualifyingFaces(const AutoReframeParams& params,
                                     const FaceTrackSample& sample) {
  std::vector<FaceBox> faces;
  for (const FaceBox& face : sample.faces) {
    if (face.score >= params.minFaceScore && face.h >= params.minFaceHeight) faces.push_back(face);
  }
  return faces;
}

// A copy of the first key at 0 when the path starts later, of the last at
// the span's end when it stops earlier.
void addEndCopies(std::vector<CropKeyframe>& keys, int64_t duration) {
  if (keys.empty()) return;
  // Keys at 200 and 900 in a span of 1000 become keys at 0, 200, 900 and 1000, so the path is flat
  // outside the samples.
  if (keys.front().time > 0) keys.insert(keys.begin(), {0, keys.front().x});
  if (keys.back().time < std::max<int64_t>(duration, 0)) {
    keys.push_back({std::max<int64_t>(duration, 0), keys.back().x});
  }
}

// The working state of one camera run.
struct Camera {
  // Held by reference, so the parameters must outlive the camera.
  const AutoReframeParams& params;
  int64_t startMs;
  // The crop window's width as a fraction of the source's; below 1 here, since planAutoReframe
  // returns earlier otherwise.
  double w;
  std::vector<CropKeyframe> keys{};
  // The followed face as last matched; empty until a face qualifies, and again once it has been
  // lost for too long.
  std::optional<FaceBox> subject{};
  std::optional<int64_t> lastSeen{};
  // When the wait for a switch to another face began, and below it the index of the first key
  // written since then. The two are set and cleared together.
  std::optional<int64_t> pendingSince{};
  std::optional<size_t> pendingIndex{};
  // The centre the camera is heading for, as a fraction of the source width.
  double target = 0.5;
  // The smoothed centre at the previous sample, kept unrounded so that rounding errors do not add
  // up.
  std::optional<double> previousCentre{};
  int64_t previousTime = 0;

  double keyValue(double c) const { return rounded(cropPosition(c, w)); }

  // Every key from pendingIndex on shows the new subject; the cut itself
  // lies halfway between the last sample before the switch began and the
  // first one with it.
  void cutRetroactively(size_t from, double centre) {
    const double p = keyValue(centre);
    for (size_t i = from; i < keys.size(); ++i) keys[i].x = p;
    // A hold of 0 ms switches within one sample, before any key of the new subject exists, so
    // there is nothing to rewrite.
    if (from == 0 || from >= keys.size()) return;
    const CropKeyframe before = keys[from - 1];
    const int64_t after = keys[from].time;
    const int64_t mid = (before.time + after) / 2;
    // With the old key at 1000 and the first new one at 1200, the old value is repeated at 1100
    // and the new one starts at 1101, which linear sampling shows as a cut. Keys too close
    // together leave no room for the pair.
    if (before.time < mid && mid + 1 < after) {
      keys.insert(keys.begin() + std::ptrdiff_t(from), {{mid, before.x}, {mid + 1, p}});
    }
  }

  // Handles one sample in three stages: settle which face is the subject, settle the target and
  // the speed, then move the centre and write its key. Samples must come in time order, as the
  // holds and the smoothing use the time since earlier ones.
  void step(const FaceTrackSample& sample) {
    const int64_t now = sample.tMs;
    const std::vector<FaceBox> faces = qualifyingFaces(params, sample);
    std::optional<size_t> largest;
    for (size_t i = 0; i < faces.size(); ++i) {
      if (!largest || areaOf(faces[i]) > areaOf(faces[*largest])) largest = i;
    }

    bool cut = false;
    bool sizeJump = false;
    bool seen = false;  // the subject is one of this sample's faces
    if (!subject) {
      if (largest) {
        subject = faces[*largest];
        seen = true;
      }
      pendingSince.reset();
      pendingIndex.reset();
    } else {
      std::optional<size_t> match;
      double best = 0;
      for (size_t i = 0; i < faces.size(); ++i) {
        const double d = std::abs(centreX(faces[i]) - centreX(*subject)) +
                         std::abs(centreY(faces[i]) - centreY(*subject));
        // The distance adds the sideways and the vertical offset, so a face 0.05 to the right and
        // 0.03 lower is 0.08 away. The nearest face within matchDistance is taken as the same
        // subject.
        if (d <= params.matchDistance && (!match || d < best)) {
          match = i;
          best = d;
        }
      }
      // How long a switch has to be wanted before it happens; none means that the present subject
      // stays.
      std::optional<int64_t> hold;
      if (!match) {
        // Only another qualifying face starts the wait. In a sample without faces the wait is
        // dropped, but the subject is kept until holdLostMs has passed.
        if (largest) hold = params.lostFaceHoldMs;
      } else {
        sizeJump = areasJump(areaOf(*subject), areaOf(faces[*match]), params.sizeJumpRatio);
        subject = faces[*match];
        seen = true;
        // With a largerFaceRatio of 1.5, a subject of area 0.04 is challenged only by a face
        // larger than 0.06.
        if (largest && *largest != *match &&
            areaOf(faces[*largest]) > params.largerFaceRatio * areaOf(faces[*match])) {
          hold = params.largerFaceHoldMs;
        }
      }
      if (!hold) {
        pendingSince.reset();
        pendingIndex.reset();
      } else {
        // The wait goes on when its cause changes between a lost subject and a larger face; a
        // sample with no reason to switch ends it.
        if (!pendingSince) pendingSince = now;
        if (!pendingIndex) pendingIndex = keys.size();
        if (now - *pendingSince >= *hold) {
          subject = faces[*largest];
          seen = true;
          cut = *hold == params.lostFaceHoldMs || !params.panBetweenFaces;
          // Without a cut the earlier keys stay, and the smoothing below carries the centre to the
          // new face, which makes the pan, unless this sample also has a size jump.
          if (cut) cutRetroactively(*pendingIndex, centreX(*subject));
          pendingSince.reset();
          pendingIndex.reset();
        }
      }
    }
    if (seen) lastSeen = now;

    int64_t timeConstant = params.followSmoothingMs;
    if (subject && lastSeen && now - *lastSeen <= params.holdLostMs) {
      const double c = centreX(*subject);
      // Small moves leave the target alone: with a deadZone of 0.1 and w 0.3, the face has to be
      // more than 0.03 away from it.
      if (std::abs(c - target) > params.deadZone * w || !previousCentre || cut || sizeJump) {
        target = c;
      }
    } else {
      // With the subject dropped, the next qualifying face is taken at once, without a hold.
      subject.reset();
      if (!(lastSeen && now - *lastSeen <= params.holdLostMs)) {
        target = 0.5;
        timeConstant = params.recentreSmoothingMs;
      }
    }

    const int64_t rel = now - startMs;
    double centre = 0;
    if (!previousCentre || cut) {
      centre = target;
    } else if (sizeJump) {
      // keys is not empty here, because previousCentre is set only after a key has been written.
      // The jump becomes two keys 1 ms apart, halfway between the last key and this sample, so the
      // window cuts instead of sliding.
      const CropKeyframe last = keys.back();
      const int64_t mid = (last.time + rel) / 2;
      if (last.time < mid && mid + 1 < rel) {
        keys.push_back({mid, last.x});
        keys.push_back({mid + 1, keyValue(target)});
      }
      centre = target;
    } else {
      // A step of 200 ms with a time constant of 400 ms moves 0.393 of the way: from 0.5 towards
      // 0.7 the centre reaches 0.579.
      centre = *previousCentre +
               (target - *previousCentre) * smoothingStep(now - previousTime, timeConstant);
    }
    keys.push_back({rel, keyValue(centre)});
    previousCentre = centre;
    previousTime = now;
  }
};

// The deviation of key k from the line between keys i and j; equal times
// compare with key i's value.
double deviation(const std::vector<CropKeyframe>& keys, size_t i, size_t j, size_t k) {
  const CropKeyframe& a = keys[i];
  const CropKeyframe& b = keys[j];
  const int64_t span = b.time - a.time;
  // Keys of 0.2 at 0 and 0.6 at 1000 put the line at 0.3 at 250, so a key of 0.45 there deviates
  // by 0.15.
  const double line =
      span == 0 ? a.x : a.x + double(keys[k].time - a.time) / double(span) * (b.x - a.x);
  return std::abs(keys[k].x - line);
}

// The Ramer-Douglas-Peucker tree of the path, built once: for each key the
// largest tolerance below which that key is kept (the split points of one
// span do not depend on the tolerance; a key is kept when its own deviation
// and those of the split points above it all exceed the tolerance). The
// ends are always kept.
std::vector<double> keepThresholds(const std::vector<CropKeyframe>& keys) {
  constexpr double kAlways = std::numeric_limits<double>::infinity();
  std::vector<double> threshold(keys.size(), 0);
  // The path must not be empty; simplifyCropKeyframes passes three keys or more.
  threshold.front() = kAlways;
  threshold.back() = kAlways;
  struct Span {
    size_t i;
    size_t j;
    double bound;
  };
  std::vector<Span> spans{{0, keys.size() - 1, kAlways}};
  while (!spans.empty()) {
    const Span span = spans.back();
    spans.pop_back();
    if (span.j - span.i <= 1) continue;
    size_t worst = span.i + 1;
    double largest = -1;
    for (size_t k = span.i + 1; k < span.j; ++k) {
      const double d = deviation(keys, span.i, span.j, k);
      if (d > largest) {
        largest = d;
        worst = k;
      }
    }
    // Not kept at any positive tolerance, nor is anything inside the span.
    if (!(largest > 0)) continue;
    // A key is reached only through the split points above it, so their bound caps its own: a
    // deviation of 0.08 below a split point of 0.05 counts as 0.05.
    threshold[worst] = std::min(largest, span.bound);
    spans.push_back({worst, span.j, threshold[worst]});
    spans.push_back({span.i, worst, threshold[worst]});
  }
  return threshold;
}

// One panel of a split: the picked face of every pair (right or left).
struct PanelInput {
  const AutoReframeParams& params;
  const std::vector<FaceTrackSample>& samples;
  // Runs parallel to samples, as member does, with the left face first in each pair. A pair is
  // read only where member is true, which implies that it exists.
  const std::vector<std::optional<std::pair<FaceBox, FaceBox>>>& pairs;
  const std::vector<bool>& member;
  int64_t startMs;
  int64_t endMs;
  double panelAspect;
  double sourceAspect;
};

double medianOf(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // An even count takes the upper of the two middle values: 0.2, 0.3, 0.4 and 0.5 give 0.4.
  return values[values.size() / 2];
}

SplitPanel planSplitPanel(const PanelInput& in, bool right) {
  const auto picked = [&](size_t i) { return right ? in.pairs[i]->second : in.pairs[i]->first; };
  std::vector<double> heights;
  std::vector<double> centres;
  for (size_t i = 0; i < in.samples.size(); ++i) {
    if (!in.member[i]) continue;
    heights.push_back(picked(i).h);
    centres.push_back(centreY(picked(i)));
  }
  SplitPanel panel;
  // A median face height of 0.19 gives a panel half as high as the source, in which that face
  // fills 0.38; very small and very large faces stop at 0.4 and 1.
  const double heightFraction = std::clamp(medianOf(heights) / 0.38, 0.4, 1.0);
  panel.height = heightFraction;
  // The position in the spare height puts the median face centre 0.42 down the panel: centre 0.5
  // and height 0.5 give (0.5 - 0.21) / 0.5 = 0.58. A full-height panel has no spare height, and
  // the division would be by zero.
  panel.y = heightFraction >= 1
                ? 0.5
                : std::clamp((medianOf(centres) - 0.42 * heightFraction) / (1 - heightFraction),
                             0.0, 1.0);
  // A lower window must be narrower by the same factor to keep the panel's aspect: 1.125 in a 16:9
  // source takes 0.633 of the width at full height and 0.316 at half.
  const double g = cropWidthFraction(in.panelAspect * heightFraction, in.sourceAspect);

  std::vector<CropKeyframe> keys;
  // The smoothed face centre; no key is written before the first member sample sets it.
  std::optional<double> value;
  bool previousMember = false;
  int64_t previousRel = 0;
  int64_t memberRel = 0;
  double memberC = 0;
  double memberArea = 0;
  for (size_t i = 0; i < in.samples.size(); ++i) {
    const int64_t rel = in.samples[i].tMs - in.startMs;
    if (in.member[i]) {
      const FaceBox face = picked(i);
      const double c = centreX(face);
      const double area = areaOf(face);
      const bool sizeChange =
          previousMember && areasJump(area, memberArea, in.params.sizeJumpRatio);
      // The first member sample after a gap counts as a jump, and memberC and memberArea are not
      // compared then.
      const bool jump = !previousMember || std::abs(c - memberC) > in.params.matchDistance ||
                        areasJump(area, memberArea, in.params.sizeJumpRatio);
      if (!value) {
        // With panBetweenFaces a wide move is smoothed like a small one, while a size change or
        // the return after a gap still cuts.
        value = c;
      } else if (!jump || (in.params.panBetweenFaces && previousMember && !sizeChange)) {
        *value += (c - *value) * smoothingStep(rel - memberRel, in.params.followSmoothingMs);
      } else {
        // The cut lies halfway back to the previous sample: samples at 1000 and 1200 put the old
        // value at 1099 and the new one at 1100.
        const int64_t mid = (previousRel + rel) / 2;
        if (keys.back().time < mid - 1 && mid < rel) {
          const double last = keys.back().x;
          keys.push_back({mid - 1, last});
          keys.push_back({mid, cropPosition(c, g)});
        }
        value = c;
      }
      memberRel = rel;
      memberC = c;
      memberArea = area;
    }
    previousMember = in.member[i];
    previousRel = rel;
    // Samples that are not members repeat the last value, so the panel stands still across a gap.
    if (value) keys.push_back({rel, cropPosition(*value, g)});
  }
  addEndCopies(keys, in.endMs - in.startMs);
  panel.keyframes = simplifyCropKeyframes(keys, in.params);
  return panel;
}

}  // namespace

// The share of the source width that a full-height crop of the output aspect takes: 9:16 from 16:9
// gives 0.316. A wider output than the source is limited to 1, and an undefined ratio such as 0 /
// 0 gives 1 too.
double cropWidthFraction(double outputAspect, double sourceAspect) {
  const double w = outputAspect / sourceAspect;
  if (std::isnan(w)) return 1;
  return std::min(w, 1.0);
}

// Turns a face centre into the 0..1 position of a window that is w wide. With w 0.4, a centre of
// 0.65 gives (0.65 - 0.2) / 0.6 = 0.75, and one of 0.9 is clamped to 1, where the window touches
// the right edge. A window of full width cannot move, and 1 - w would be zero.
double cropPosition(double c, double w) {
  if (!(w < 1)) return 0.5;
  return std::clamp((c - w / 2) / (1 - w), 0.0, 1.0);
}

std::vector<CropKeyframe> planAutoReframe(const AutoReframeParams& params, int64_t startMs,
                                          int64_t endMs, const FaceTrackData& track,
                                          double outputAspect) {
  const double w = cropWidthFraction(outputAspect, track.aspect());
  if (w >= 1) return {{0, 0.5}};
  const std::vector<FaceTrackSample> samples = samplesWithin(track, startMs, endMs);
  if (samples.empty()) return {{0, 0.5}};
  Camera camera{.params = params, .startMs = startMs, .w = w};
  for (const FaceTrackSample& sample : samples) camera.step(sample);
  addEndCopies(camera.keys, endMs - startMs);
  return simplifyCropKeyframes(camera.keys, params);
}

std::vector<CropKeyframe> simplifyCropKeyframes(const std::vector<CropKeyframe>& keys,
                                                const AutoReframeParams& params) {
  // Too short to have an inner key; two equal keys therefore stay two.
  if (keys.size() < 3) return keys;
  double tolerance = params.simplifyTolerance;
  // A tolerance of 0 or below could not grow.
  if (!(tolerance > 0)) tolerance = 1e-6;
  const size_t limit = size_t(std::max(2, params.maxKeyframes));
  const std::vector<double> threshold = keepThresholds(keys);
  while (true) {
    std::vector<CropKeyframe> kept;
    for (size_t k = 0; k < keys.size(); ++k) {
      // Both end keys have an infinite threshold, so kept is not empty and front() below is valid
      // for a finite tolerance.
      if (threshold[k] > tolerance) kept.push_back(keys[k]);
    }
    const double first = kept.front().x;
    // A path that stays within the tolerance of its first kept value counts as still and shrinks
    // to one key at 0.
    if (std::all_of(kept.begin(), kept.end(),
                    [&](const CropKeyframe& k) { return std::abs(k.x - first) <= tolerance; })) {
      return {{0, first}};
    }
    if (kept.size() <= limit) return kept;
    // From 0.01 the tolerance goes to 0.015, then 0.0225. Once it passes every finite threshold
    // only the two ends are left, and the limit is at least 2, so the loop ends.
    tolerance *= 1.5;
  }
}

std::optional<SplitScreenLayout> planSplitScreen(const AutoReframeParams& params, int64_t startMs,
                                                 int64_t endMs, double panelAspect,
                                                 const FaceTrackData& track) {
  const std::vector<FaceTrackSample> samples = samplesWithin(track, startMs, endMs);
  if (samples.empty()) return std::nullopt;
  std::vector<std::optional<std::pair<FaceBox, FaceBox>>> pairs;
  std::vector<int64_t> times;
  std::vector<bool> paired;
  for (const FaceTrackSample& sample : samples) {
    std::vector<FaceBox> faces = qualifyingFaces(params, sample);
    std::stable_sort(faces.begin(), faces.end(),
                     [](const FaceBox& a, const FaceBox& b) { return areaOf(a) > areaOf(b); });
    std::optional<std::pair<FaceBox, FaceBox>> pair;
    // Beside a face of area 0.05 a second one of 0.02 makes a pair, one of 0.01 does not.
    if (faces.size() >= 2 && areaOf(faces[1]) >= 0.3 * areaOf(faces[0])) {
      // Ordered by side and not by size, so a face keeps its panel when the other one grows
      // larger.
      pair = centreX(faces[1]) < centreX(faces[0]) ? std::pair{faces[1], faces[0]}
                                                   : std::pair{faces[0], faces[1]};
    }
    pairs.push_back(pair);
    times.push_back(sample.tMs - startMs);
    paired.push_back(pair.has_value());
  }
  std::vector<std::pair<int64_t, int64_t>> ranges = splitRanges(times, paired, endMs - startMs);
  if (ranges.empty()) return std::nullopt;
  std::vector<bool> member(samples.size(), false);
  bool anyMember = false;
  for (size_t i = 0; i < samples.size(); ++i) {
    // splitRanges bridges short gaps and drops short pairings, so a range can hold samples without
    // a pair; a member needs both. The end of a range is exclusive.
    member[i] = paired[i] && std::any_of(ranges.begin(), ranges.end(), [&](const auto& r) {
                  return r.first <= times[i] && times[i] < r.second;
                });
    anyMember = anyMember || member[i];
  }
  // Without members there would be no face to take the panels' height and centre from.
  if (!anyMember) return std::nullopt;
  const PanelInput input{params,  samples, pairs,       member,
                         startMs, endMs,   panelAspect, track.aspect()};
  SplitScreenLayout layout;
  layout.ranges = std::move(ranges);
  // The left face goes to the top panel, the right one to the bottom.
  layout.top = planSplitPanel(input, false);
  layout.bottom = planSplitPanel(input, true);
  return layout;
}

std::vector<std::pair<int64_t, int64_t>> splitRanges(const std::vector<int64_t>& times,
                                                     const std::vector<bool>& paired,
                                                     int64_t durationMs) {
  // A stretch of neighbouring samples with the same pairing; first and last are both inclusive
  // sample indexes.
  struct Run {
    bool value;
    size_t first;
    size_t last;
  };
  const size_t n = std::min(times.size(), paired.size());
  if (n == 0) return {};
  std::vector<Run> runs;
  for (size_t i = 0; i < n; ++i) {
    if (!runs.empty() && runs.back().value == paired[i]) {
      runs.back().last = i;
    } else {
      runs.push_back({paired[i], i, i});
    }
  }
  // Runs meet halfway between samples, and the outer ones reach 0 and durationMs. With samples at
  // 0, 400 and 800, a run of the middle one alone covers 200..600.
  const auto from = [&](const Run& r) {
    return r.first == 0 ? int64_t{0} : (times[r.first - 1] + times[r.first]) / 2;
  };
  const auto to = [&](const Run& r) {
    return r.last == n - 1 ? durationMs : (times[r.last] + times[r.last + 1]) / 2;
  };
  // Each pass turns one run over and merges it with its neighbours, so the
  // number of runs falls every time.
  while (runs.size() >= 2) {
    std::optional<size_t> shortest;
    for (size_t i = 0; i < runs.size(); ++i) {
      const int64_t cover = to(runs[i]) - from(runs[i]);
      // Only runs under 1000 ms are candidates, and the earliest of equal ones wins. Paired 2000
      // ms, unpaired 400 and paired 3000 become one paired run of 5400, as turning the middle one
      // over joins its neighbours.
      if (cover < 1000 && (!shortest || cover < to(runs[*shortest]) - from(runs[*shortest]))) {
        shortest = i;
      }
    }
    if (!shortest) break;
    runs[*shortest].value = !runs[*shortest].value;
    std::vector<Run> merged;
    for (const Run& r : runs) {
      if (!merged.empty() && merged.back().value == r.value) {
        merged.back().last = r.last;
      } else {
        merged.push_back(r);
      }
    }
    runs = std::move(merged);
  }
  std::vector<std::pair<int64_t, int64_t>> out;
  // A single remaining run is taken at any length, so a span shorter than 1000 ms that is paired
  // throughout still gives a range.
  for (const Run& r : runs) {
    if (r.value) out.emplace_back(from(r), to(r));
  }
  return out;
}

std::vector<CropKeyframe> shiftCropKeyframes(const std::vector<CropKeyframe>& keys, int64_t ms) {
  std::vector<CropKeyframe> out = keys;
  // A negative ms moves the keys earlier; times are not clamped and may fall below 0.
  for (CropKeyframe& k : out) k.time += ms;
  return out;
}

// Moves the ranges and both panels' keys by the same amount, since all of them are read on one
// clock. The shared lists are copied to vectors, changed and assigned back whole, so the given
// layout stays as it was.
SplitScreenLayout shiftedBy(const SplitScreenLayout& layout, int64_t ms) {
  SplitScreenLayout out = layout;
  std::vector<std::pair<int64_t, int64_t>> ranges = layout.ranges.toVector();
  for (auto& [start, end] : ranges) {
    start += ms;
    end += ms;
  }
  out.ranges = std::move(ranges);
  out.top.keyframes = shiftCropKeyframes(layout.top.keyframes.toVector(), ms);
  out.bottom.keyframes = shiftCropKeyframes(layout.bottom.keyframes.toVector(), ms);
  return out;
}

}  // namespace tandrel
