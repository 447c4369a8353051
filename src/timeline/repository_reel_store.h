#pragma once

#include <memory>

#include "timeline/reel_store.h"

namespace tandrel {

class ReelRepository;

// The editor's reel store over the database's reel repository: the
// repository keeps the composition as JSON text, this layer turns it into a
// ReelComposition (strict read; a stored text that does not read fails the
// load instead of opening an empty reel that the next save would write over).
// A save makes its rows and encodes the composition on the database's
// worker, never on the calling thread; saves land in the order asked.
class RepositoryReelStore final : public ReelStore {
 public:
  explicit RepositoryReelStore(std::shared_ptr<const ReelRepository> repository)
      : repository_(std::move(repository)) {}

  void loadComposition(const std::string& reelId,
                       std::function<void(Result<ReelComposition>)> done) override;
  void saveReel(const Reel& reel, const ReelComposition& composition, Done done) override;
  void saveSharedReel(std::shared_ptr<const Reel> reel,
                      std::shared_ptr<const ReelComposition> composition, Done done) override;

 private:
  std::shared_ptr<const ReelRepository> repository_;
};

}  // namespace tandrel
