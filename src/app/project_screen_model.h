#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/db/row_records.h"

namespace tandrel {

// The first source (creation order) with a duration that has a transcript
// or no sound: where cutting starts.
std::optional<MediaAsset> readySource(const std::vector<MediaAsset>& sources,
                                      const std::set<std::string>& transcribed);

// Watches the project's transcribed ids and answers the source whose first
// transcript should open the start dialog: the first source (creation
// order) among the ids new since the previous value, while the project has
// no reels and no dialog from here is open. Values arriving while one is
// open are taken in but open nothing.
class FreshTranscriptWatch {
 public:
  std::optional<MediaAsset> onTranscribed(const std::set<std::string>& ids,
                                          const std::optional<int>& reelCount,
                                          const std::vector<MediaAsset>& sources);
  void dialogClosed() { dialogOpen_ = false; }
  bool dialogOpen() const { return dialogOpen_; }

 private:
  std::optional<std::set<std::string>> previous_;
  bool dialogOpen_ = false;
};

}  // namespace tandrel
