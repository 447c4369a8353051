#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/db/row_records.h"
#include "timeline/ops/library_items.h"

namespace tandrel {

class Container;
class TimelineController;
struct Transcript;

// What the imports, merges and deletions started from an editor (its
// timeline, preview or library panel) need of the screen that hosts them.
// Main thread only; every step after a wait first asks hostShown().
class EditorImportHost {
 public:
  virtual ~EditorImportHost() = default;

  // False once the hosting screen is gone.
  virtual bool hostShown() const = 0;
  // Expires when the host object is destroyed: a wait that outlives the
  // host checks it before asking hostShown().
  virtual std::weak_ptr<bool> hostToken() const = 0;
  virtual Container& hostContainer() = 0;
  virtual const std::string& hostProjectId() const = 0;
  // The open reel's controller; none while loading or once closed.
  virtual TimelineController* hostController() const = 0;
  // The same controller as a shared handle the host owns: weak handles taken
  // from it expire when the host goes. None while loading or once closed.
  virtual std::shared_ptr<TimelineController> hostSharedController() const = 0;
  // A media source of the project as the editor knows it; none when unknown.
  virtual std::optional<MediaAsset> hostAsset(const std::string& assetId) const = 0;
  // Adds or replaces a media source in the editor's map of sources.
  virtual void addHostAsset(const MediaAsset& asset) = 0;
  // Adds or replaces a source's transcript in the editor's map and hands the
  // map to the controller.
  virtual void addHostTranscript(const std::string& assetId,
                                 std::shared_ptr<const Transcript> transcript) = 0;
  // A new source and its transcript (none: without one) in one change:
  // both maps are updated before anyone is told.
  virtual void addHostSource(const MediaAsset& asset,
                             std::shared_ptr<const Transcript> transcript) {
    addHostAsset(asset);
    if (transcript) addHostTranscript(asset.id, std::move(transcript));
  }
  // Inserts a library item at a time (the playhead when none) on a track
  // (the model's choice when none) and selects it.
  virtual void insertHostItem(const LibraryDropItem& item, std::optional<int64_t> timeMs,
                              std::optional<std::string> trackId) = 0;
  // A message in the editor's message bar, in the error style when `error`.
  virtual void showHostMessage(const std::string& text, bool error) = 0;
};

}  // namespace tandrel
