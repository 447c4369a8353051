#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/main_loop.h"

namespace tandrel {

struct Reel;
struct ReelComposition;

// Where the editor loads and saves one reel. Every call answers once, on the
// main loop, with success or the error of the write (the database layer's
// repository stands behind it in the application, a fake in tests).
class ReelStore {
 public:
  using Done = std::function<void(Result<void>)>;
  virtual ~ReelStore() = default;

  // The stored composition (the default one when none is stored).
  virtual void loadComposition(const std::string& reelId,
                               std::function<void(Result<ReelComposition>)> done) = 0;
  // In one transaction: the reel's row (status "draft", the time of the
  // change), its segment rows and the composition's text, so a reader or a
  // crash never finds the segments of one save with the composition of
  // another.
  virtual void saveReel(const Reel& reel, const ReelComposition& composition, Done done) = 0;
  // The same write of values nobody changes any more (an editor snapshot's),
  // so a store may read them on another thread. Writes made one after the
  // other reach the database in that order.
  virtual void saveSharedReel(std::shared_ptr<const Reel> reel,
                              std::shared_ptr<const ReelComposition> composition, Done done) {
    saveReel(*reel, *composition, std::move(done));
  }
};

}  // namespace tandrel
