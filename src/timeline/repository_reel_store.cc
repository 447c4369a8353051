#include "timeline/repository_reel_store.h"

#include <memory>
#include <optional>
#include <string>

#include "core/json_read.h"
#include "core/main_loop.h"
#include "core/reel_repository.h"
#include "timeline/reel.h"
#include "timeline/reel_composition.h"
#include "timeline/reel_records.h"

namespace tandrel {

void RepositoryReelStore::loadComposition(const std::string& reelId,
                                          std::function<void(Result<ReelComposition>)> done) {
  repository_->loadComposition(reelId).then(
      [done = std::move(done)](Result<StoredComposition> stored) mutable {
        if (!stored.ok()) return done(Result<ReelComposition>::failure(stored.error()));
        // A long reel's text takes a while to decode: not on the main loop.
        auto text = std::make_shared<const std::string>(std::move(stored).value());
        runInBackground(
            [text] {
              return decodeReelComposition(text->empty() ? std::nullopt
                                                         : std::optional<std::string>(*text));
            },
            std::move(done));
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
