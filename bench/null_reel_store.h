#pragma once

#include "timeline/reel_composition.h"
#include "timeline/reel_store.h"

namespace tandrel {

// A reel store that loads the default composition and saves nothing, so a
// benchmark measures the controller, not a database.
class NullReelStore final : public ReelStore {
 public:
  void loadComposition(const std::string&,
                       std::function<void(Result<ReelComposition>)> done) override {
    done(Result<ReelComposition>::success({}));
  }
  void saveReel(const Reel&, const ReelComposition&, Done done) override {
    done(Result<void>::success());
  }
};

}  // namespace tandrel
