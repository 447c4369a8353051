/*
 * Converts between database rows and reels, and copies a stored reel under new ids. createReel and
 * loadReel attach the row conversion to the repository's pending call, so their callers get a Reel
 * rather than rows. duplicateReel ties the rest together: it waits for the original and its
 * composition, creates a row for the copy, gives the segments new ids while recording old to new,
 * and saves them with a composition whose references follow that record.
 */
#include "timeline/reel_records.h"

#include <stdexcept>

#include "core/main_loop.h"
#include "timeline/reel_composition.h"

namespace tandrel {
namespace {

// The fallback is whatever stands first in the name table, so reordering the table changes how
// unknown names read. The table must not be empty, because front() needs an element.
template <class E>
E namedOrFirst(std::string_view name) {
  const auto names = enumNames(E{});
  for (const auto& [value, text] : names) {
    if (text == name) return value;
  }
  return names.front().first;
}

ReelSegment segmentFromRow(const ReelSegmentRow& row) {
  return ReelSegment{.id = row.id,
                     .assetId = row.assetId,
                     .type = namedOrFirst<SegmentType>(row.type),
                     .startMs = row.startMs,
                     .endMs = row.endMs,
                     .label = row.label,
                     .cropX = row.cropX,
                     .cropY = row.cropY,
                     .manualCrop = row.manualCrop};
}

// Entries are copied under their mapped key: with a mapped to x, {a: 1, b: 2} becomes {x: 1}. If
// two old ids shared a new one, emplace would keep the entry visited first.
template <class V>
SharedMap<std::string, V> rekeyed(const SharedMap<std::string, V>& map,
                                  const std::map<std::string, std::string>& newIdOf) {
  std::map<std::string, V> out;
  for (const auto& [key, value] : map) {
    if (const auto to = newIdOf.find(key); to != newIdOf.end()) out.emplace(to->second, value);
  }
  return SharedMap<std::string, V>(std::move(out));
}

}  // namespace

ReframeMode initialReframe(ReelKind kind, bool faceTracking) {
  if (kind == ReelKind::video) return ReframeMode::fitBlack;
  return faceTracking ? ReframeMode::autoFace : ReframeMode::center;
}

Reel reelFromRows(const ReelRow& row, const std::vector<ReelSegmentRow>& segments) {
  Reel reel;
  // Kind and aspect name their fallbacks here, while reframe takes the first table entry through
  // namedOrFirst.
  reel.kind = reelKindNamed(row.kind).value_or(ReelKind::reel);
  reel.id = row.id;
  reel.projectId = row.projectId;
  reel.title = row.title;
  reel.aspectRatio = reelAspectNamed(row.aspectRatio).value_or(ReelAspect::portrait9x16);
  reel.reframe = namedOrFirst<ReframeMode>(row.reframe);
  reel.facePan = row.facePan;
  std::vector<ReelSegment> list;
  list.reserve(segments.size());
  for (const auto& s : segments) list.push_back(segmentFromRow(s));
  reel.segments = SharedList<ReelSegment>(std::move(list));
  return reel;
}

// Project id and kind are not among the values, and no position is given, so the vector's order is
// what carries the segment sequence.
ReelToSave reelToSave(const Reel& reel) {
  ReelToSave out;
  out.id = reel.id;
  out.title = reel.title;
  out.aspectRatio = reel.aspectRatio;
  out.reframe = std::string(nameOf(reel.reframe));
  out.facePan = reel.facePan;
  out.segments.reserve(reel.segments.size());
  for (const ReelSegment& s : reel.segments) {
    out.segments.push_back(ReelSegmentValues{s.id, s.assetId, std::string(nameOf(s.type)),
                                             s.startMs, s.endMs, s.label, s.cropX, s.cropY,
                                             s.manualCrop});
  }
  return out;
}

DbCall<Reel> createReel(const ReelRepository& repository, std::string projectId, std::string title,
                        NewReelOptions options) {
  NewReelRow values{std::move(projectId), std::move(title), options.kind, options.aspect,
                    std::string(nameOf(initialReframe(options.kind, options.faceTracking)))};
  return repository.insertReel(std::move(values)).map([](ReelRow row) {
    return reelFromRows(row, {});
  });
}

DbCall<std::optional<Reel>> loadReel(const ReelRepository& repository, std::string reelId) {
  return repository.loadStoredReel(std::move(reelId))
      .map([](std::optional<StoredReel> stored) -> std::optional<Reel> {
        if (!stored) return std::nullopt;
        return reelFromRows(stored->row, stored->segments);
      });
}

ReelComposition withSegmentIdsReplaced(const ReelComposition& composition,
                                       const std::map<std::string, std::string>& newIdOf) {
  ReelComposition out = composition;
  out.settingsBySegment = rekeyed(composition.settingsBySegment, newIdOf);
  out.gaps = rekeyed(composition.gaps, newIdOf);
  // Only the keys change: segments inside a compound clip keep their own ids.
  out.compoundClips = rekeyed(composition.compoundClips, newIdOf);
  if (composition.captions.lines) {
    std::vector<CaptionLine> lines;
    lines.reserve(composition.captions.lines->size());
    bool changed = false;
    for (const CaptionLine& line : *composition.captions.lines) {
      CaptionLine copy = line;
      if (line.segmentId) {
        if (const auto to = newIdOf.find(*line.segmentId); to != newIdOf.end()) {
          copy.segmentId = to->second;
          changed = true;
        }
      }
      lines.push_back(std::move(copy));
    }
    // The rebuilt list replaces the copied one only if some line moved. Lines whose segment is not
    // mapped, or that have none, stay as they were.
    if (changed) out.captions.lines = SharedList<CaptionLine>(std::move(lines));
  }
  return out;
}

Reel duplicateReel(const ReelRepository& repository, const std::string& reelId) {
  const auto original = loadReel(repository, reelId).get();
  // Thrown before createReel, so a missing original leaves no new row behind.
  if (!original) throw std::runtime_error("Reel " + reelId + " not found");
  const StoredComposition storedText = repository.loadComposition(reelId).get();
  const ReelComposition composition =
      decodeReelComposition(storedText.empty() ? std::nullopt : std::optional(storedText));

  // Only the kind is passed; the aspect and reframe mode chosen at creation are overwritten below
  // with the original's values.
  Reel copy = createReel(repository, original->projectId, original->title + " (copy)",
                         NewReelOptions{.kind = original->kind})
                  .get();
  std::map<std::string, std::string> newIdOf;
  std::vector<ReelSegment> segments;
  segments.reserve(original->segments.size());
  for (const ReelSegment& s : original->segments) {
    // withId also turns manualCrop off, so the copy keeps the crop position but not the flag.
    ReelSegment renamed = s.withId(newId());
    // Must come before the push_back, which moves renamed and its id away.
    newIdOf.emplace(s.id, renamed.id);
    segments.push_back(std::move(renamed));
  }
  copy = copy.withSegments(std::move(segments));
  copy.facePan = original->facePan;
  copy.reframe = original->reframe;
  copy.aspectRatio = original->aspectRatio;
  repository.saveReel(reelToSave(copy), encode(withSegmentIdsReplaced(composition, newIdOf))).get();
  return copy;
}

void duplicateReelInBackground(std::shared_ptr<const ReelRepository> repository, std::string reelId,
                               std::function<void(Result<Reel>)> done) {
  // The job owns the repository pointer and the id, so both outlive this call.
  runInBackground([repository = std::move(repository),
                   reelId = std::move(reelId)] { return duplicateReel(*repository, reelId); },
                  std::move(done));
}

}  // namespace tandrel
