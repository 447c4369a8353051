/*
 * Passes reel loads and saves to the repository, turning a ReelComposition into its stored form
 * and back, and hands each outcome to the caller's callback.
 */
#include "timeline/repository_reel_store.h"

#include "core/json_read.h"
#include "core/reel_repository.h"
#include "timeline/reel.h"
#include "timeline/reel_composition.h"
#include "timeline/reel_records.h"

namespace tandrel {

void RepositoryReelStore::loadComposition(const std::string& reelId,
                                          std::function<void(Result<ReelComposition>)> done) {
  // Decoded on the database's thread, in the same job as the read.
  repository_->loadComposition(reelId)
      .map([](const StoredComposition& text) {
        // Empty text is handed on as nullopt, so the decoder can tell an absent composition from
        // text that has to parse.
        return decodeReelComposition(text.empty() ? std::nullopt : std::optional(text));
      })
      .then(std::move(done));
}

void RepositoryReelStore::saveReel(const Reel& reel, const ReelComposition& composition,
                                   Done done) {
  repository_->saveReel(reelToSave(reel), encode(composition)).then(std::move(done));
}

void RepositoryReelStore::saveSharedReel(std::shared_ptr<const Reel> reel,
                                         std::shared_ptr<const ReelComposition> composition,
                                         Done done) {
  // The lambda owns both shared pointers, so the reel and composition stay alive until the
  // repository runs it and the encoding happens there.
  repository_
      ->saveReelMadeBy([reel = std::move(reel), composition = std::move(composition)] {
        return ReelWrite{reelToSave(*reel), encode(*composition)};
      })
      .then(std::move(done));
}

}  // namespace tandrel
