/*
 * Copies, range-checks and orders reel segments and converts them to and from JSON, where the
 * reader's defaults match what the writer leaves out.
 */
#include "timeline/reel_segment.h"

#include "core/json_read.h"
#include "core/uuid.h"
#include "timeline/json_fields.h"

namespace tandrel {

ReelSegment ReelSegment::withId(std::string newId) const {
  ReelSegment copy = *this;
  copy.id = std::move(newId);
  copy.manualCrop = false;
  return copy;
}

bool rangeWithinSegment(const ReelSegment& segment, const MsRange& range) {
  return range.start >= segment.startMs && range.end <= segment.endMs;
}

// Two passes keep the list order inside both groups: clip A, hook B, clip C gives B, A, C. A type
// that is neither hook nor clip would be left out.
std::vector<ReelSegment> orderedSegments(const std::vector<ReelSegment>& segments) {
  std::vector<ReelSegment> ordered;
  ordered.reserve(segments.size());
  for (const auto& s : segments) {
    if (s.isHook()) ordered.push_back(s);
  }
  for (const auto& s : segments) {
    if (s.isClip()) ordered.push_back(s);
  }
  return ordered;
}

std::string newId() { return newUuidV4(); }

Json toJson(const ReelSegment& segment) {
  Json json = {{"id", segment.id},
               {"asset", segment.assetId},
               {"type", nameOf(segment.type)},
               {"s", segment.startMs},
               {"e", segment.endMs}};
  // An empty label, like a false manualCrop below, is left out because the reader fills in the
  // same value.
  if (!segment.label.empty()) json["label"] = segment.label;
  json["cx"] = segment.cropX;
  json["cy"] = segment.cropY;
  if (segment.manualCrop) json["mc"] = true;
  return json;
}

// Id, asset, type and both times are required; label, crop centre and flag have defaults.
ReelSegment reelSegmentFromJson(const Json& json) {
  requireObject(json, "segment");
  ReelSegment segment;
  segment.id = requireKey<std::string>(json, "id");
  segment.assetId = requireKey<std::string>(json, "asset");
  segment.type = strictEnum<SegmentType>(json, "type");
  segment.startMs = requireTruncated(json, "s");
  segment.endMs = requireTruncated(json, "e");
  segment.label = readOr<std::string>(json, "label", "");
  segment.cropX = readOr<double>(json, "cx", 0.5);
  segment.cropY = readOr<double>(json, "cy", 0.5);
  const Json* manual = findValue(json, "mc");
  // Only a JSON true sets the flag; a number or a text reads as false instead of failing.
  segment.manualCrop = manual && manual->is_boolean() && manual->get<bool>();
  return segment;
}

}  // namespace tandrel
