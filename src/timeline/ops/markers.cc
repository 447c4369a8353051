/*
 * Edits the timeline's markers and its in and out marks, and finds the edit points around a time.
 * A marker change copies the composition's list, alters the copy and hands it to one helper that
 * sorts and commits it, while the marks go to the controller through setMarks without a commit.
 * Edit points are gathered anew from the layout and the overlay lists on each request, so there is
 * no stored list to keep in step with edits.
 */
#include "timeline/ops/markers.h"

#include <algorithm>

#include "timeline/model_helpers.h"
#include "timeline/time_math.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"

namespace tandrel {
namespace {

// Takes the whole new list, not a difference. Sorting here lets the callers append in any order.
void commitMarkers(TimelineController& controller, std::vector<int64_t> markers) {
  std::sort(markers.begin(), markers.end());
  ReelComposition next = controller.composition();
  next.markers = SharedList<int64_t>(std::move(markers));
  controller.commit(std::move(next));
}

bool nearAny(const std::vector<int64_t>& markers, int64_t time) {
  return std::any_of(markers.begin(), markers.end(),
                     [time](int64_t m) { return isNearTime(m, time); });
}

template <class List>
void addSpans(std::vector<int64_t>& points, const List& items) {
  for (const auto& item : items) {
    points.push_back(item.start);
    // Some item types have their end as a method and others as a field; the check picks the form
    // at compile time for each list.
    if constexpr (requires { item.end(); }) {
      points.push_back(item.end());
    } else {
      points.push_back(item.end);
    }
  }
}

}  // namespace

void toggleMarkerAt(TimelineController& controller, int64_t timeMs) {
  std::vector<int64_t> markers = controller.composition().markers.toVector();
  if (nearAny(markers, timeMs)) {
    std::erase_if(markers, [timeMs](int64_t m) { return isNearTime(m, timeMs); });
  } else {
    markers.push_back(timeMs);
  }
  commitMarkers(controller, std::move(markers));
}

int addMarkers(TimelineController& controller, const std::vector<int64_t>& timesMs) {
  std::vector<int64_t> markers = controller.composition().markers.toVector();
  int added = 0;
  for (int64_t time : timesMs) {
    // The list already holds the times added earlier in this loop, so with no marker near, 1000
    // and 1030 add only 1000.
    if (time < 0 || nearAny(markers, time)) continue;
    markers.push_back(time);
    ++added;
  }
  if (added > 0) commitMarkers(controller, std::move(markers));
  return added;
}

std::vector<int64_t> editPoints(const TimelineController& controller) {
  const TimelineLayout& layout = controller.layout();
  const ReelComposition& c = controller.composition();
  std::vector<int64_t> points{0, layout.layerEndMs()};
  for (const auto& p : layout.placements) {
    points.push_back(p.startMs);
    points.push_back(p.endMs());
  }
  addSpans(points, c.videos);
  addSpans(points, c.audioClips);
  addSpans(points, c.effects);
  addSpans(points, c.images);
  addSpans(points, c.texts);
  // std::unique drops only neighbouring repeats, so the sort has to come first. Two segments that
  // meet at 2000 then give that point once.
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return points;
}

std::optional<int64_t> adjacentEditPoint(const TimelineController& controller, int64_t timeMs,
                                         bool backwards) {
  const auto points = editPoints(controller);
  if (backwards) {
    // The bound is the first point at or after timeMs - 1, so the one before it is more than 1 ms
    // back: from 2000, points at 1999 and 2000 are passed over and 1998 is taken. This lets
    // repeated jumps move on instead of sticking to the point they stand on.
    auto it = std::lower_bound(points.begin(), points.end(), timeMs - 1);
    if (it == points.begin()) return std::nullopt;
    return *std::prev(it);
  }
  auto it = std::upper_bound(points.begin(), points.end(), timeMs + 1);
  if (it == points.end()) return std::nullopt;
  return *it;
}

void setMarkIn(TimelineController& controller, int64_t timeMs) {
  std::optional<int64_t> out = controller.markOut();
  if (out && timeMs >= *out) out.reset();
  controller.setMarks(timeMs, out);
}

void setMarkOut(TimelineController& controller, int64_t timeMs) {
  std::optional<int64_t> in = controller.markIn();
  if (in && *in >= timeMs) in.reset();
  controller.setMarks(in, timeMs);
}

void clearMarks(TimelineController& controller) {
  if (controller.markIn() || controller.markOut()) controller.setMarks(std::nullopt, std::nullopt);
}

std::optional<std::pair<int64_t, int64_t>> markedRange(const TimelineController& controller) {
  const auto in = controller.markIn();
  const auto out = controller.markOut();
  if (!in && !out) return std::nullopt;
  const int64_t length = controller.layout().layerEndMs();
  // A missing mark stands for that end of the timeline. With a length of 5000, an out mark at 8000
  // alone gives 0 to 5000; an in mark at 6000 is clamped to 5000, which leaves an empty span and
  // so no range.
  const int64_t start = clampTo<int64_t>(in.value_or(0), 0, length);
  const int64_t end = clampTo<int64_t>(out.value_or(length), 0, length);
  if (end - start <= 0) return std::nullopt;
  return std::pair(start, end);
}

}  // namespace tandrel
