#include "timeline/repository_reel_store.h"

#include "core/json_read.h"
#include "core/reel_repository.h"
#include "timeline/reel.h"
#include "timeline/reel_composition.h"
#include "timeline/reel_records.h"

namespace tandrel {
namespace {

void deliver(DbCall<void>&& call, ReelStore::Done done) { std::move(call).then(std::move(done)); }

}  // namespace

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

void RepositoryReelStore::saveReel(const Reel& reel, Done done) {
  deliver(repository_->saveReel(reelToSave(reel)), std::move(done));
}

void RepositoryReelStore::saveComposition(const std::string& reelId,
                                          const ReelComposition& composition, Done done) {
  repository_->saveComposition(reelId, encode(composition))
      .then([done = std::move(done)](Result<int64_t> written) {
        done(written.ok() ? Result<void>::success() : Result<void>::failure(written.error()));
      });
}

}  // namespace tandrel
