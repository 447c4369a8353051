#include "timeline/repository_reel_store.h"

#include "core/json_read.h"
#include "core/reel_repository.h"
#include "timeline/reel.h"
#include "timeline/reel_composition.h"
#include "timeline/reel_records.h"

namespace tandrel {

void RepositoryReelStore::loadComposition(const std::string& reelId,
                                          std::function<void(Result<ReelComposition>)> done) {
  repository_->loadComposition(reelId).then(
      [done = std::move(done)](Result<StoredComposition> stored) {
        if (!stored.ok()) return done(Result<ReelComposition>::failure(stored.error()));
        try {
          const std::string& text = stored.value();
          done(Result<ReelComposition>::success(
              decodeReelComposition(text.empty() ? std::nullopt : std::optional(text))));
        } catch (...) {
          done(Result<ReelComposition>::failure(std::current_exception()));
        }
      });
}

void RepositoryReelStore::saveReel(const Reel& reel, const ReelComposition& composition,
                                   Done done) {
  repository_->saveReel(reelToSave(reel), encode(composition)).then(std::move(done));
}

void RepositoryReelStore::saveSharedReel(std::shared_ptr<const Reel> reel,
                                         std::shared_ptr<const ReelComposition> composition,
                                         Done done) {
  repository_
      ->saveReelMadeBy([reel = std::move(reel), composition = std::move(composition)] {
        return ReelWrite{reelToSave(*reel), encode(*composition)};
      })
      .then(std::move(done));
}

}  // namespace tandrel
