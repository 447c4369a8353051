#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/db/app_database.h"
#include "core/reel_repository.h"
#include "timeline/reel.h"

namespace tandrel {

struct ReelComposition;

struct NewReelOptions {
  ReelKind kind = ReelKind::reel;
  ReelAspect aspect = ReelAspect::portrait9x16;
  bool faceTracking = true;
};

// fitBlack for a video; else autoFace with face tracking, center without.
ReframeMode initialReframe(ReelKind kind, bool faceTracking);

// The reel of a row and its segment rows (ascending position). Names that
// match no value read as the first value: portrait9x16, center, hook, reel.
Reel reelFromRows(const ReelRow& row, const std::vector<ReelSegmentRow>& segments);
// The row values saveReel writes for a reel.
ReelToSave reelToSave(const Reel& reel);

// A new reel row (status "draft", no segments) and its reel.
DbCall<Reel> createReel(const ReelRepository& repository, std::string projectId, std::string title,
                        NewReelOptions options = {});
// The reel with its segments; none when no row has the id.
DbCall<std::optional<Reel>> loadReel(const ReelRepository& repository, std::string reelId);

// Every reference to a main segment id that `newIdOf` maps moves to the new
// id: per-segment settings, gaps and compound clips (entries under other ids
// are dropped) and the segment of caption lines.
ReelComposition withSegmentIdsReplaced(const ReelComposition& composition,
                                       const std::map<std::string, std::string>& newIdOf);

// A copy of the reel under a new id with " (copy)" after the title: same kind,
// aspect, reframe and face pan, segments under new ids in stored order, the
// composition with its segment references moved. Post texts and the render
// state are not copied. The copy's segments and composition are written in
// one transaction. Blocks: call it off the main loop and off the database
// worker (job bodies, background work). Fails with "Reel <id> not found".
Reel duplicateReel(const ReelRepository& repository, const std::string& reelId);
// The same on a worker; `done` runs on the main loop.
void duplicateReelInBackground(std::shared_ptr<const ReelRepository> repository, std::string reelId,
                               std::function<void(Result<Reel>)> done);

}  // namespace tandrel
