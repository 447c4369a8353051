#pragma once

#include <functional>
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
  // The reel's row and its segment rows in one transaction.
  virtual void saveReel(const Reel& reel, Done done) = 0;
  // The composition's text, status "draft" and the time of the change.
  virtual void saveComposition(const std::string& reelId, const ReelComposition& composition,
                               Done done) = 0;
};

}  // namespace tandrel
