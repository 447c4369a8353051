#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/timeline/timeline_lanes.h"
#include "editor/timeline/trim_tool.h"
#include "timeline/ops/library_items.h"
#include "timeline/selected_item.h"

namespace tandrel {

class TimelineController;
struct MediaAsset;
struct TimelineHandle;
struct WaveformData;

using WaveformsByPath = std::map<std::string, std::shared_ptr<const WaveformData>>;

// What the editor screen hands the timeline view on every change: values
// and plain functions, never the screen itself. The playhead is set apart
// (TimelineView::setPlayhead), as it changes many times a second.
struct TimelineViewConfig {
  TimelineController* controller = nullptr;
  std::shared_ptr<const std::map<std::string, MediaAsset>> assetsById;
  // The caption lines placed on the timeline; the same object while they
  // do not change.
  std::shared_ptr<const CaptionCueList> captionCues;
  // Loaded waveforms of the media in use; the map must outlive the view's
  // next configuration.
  const WaveformsByPath* waveformsByPath = nullptr;
  TimelineHandle* handle = nullptr;

  TrimTool tool = TrimTool::select;
  std::function<void(TrimTool)> setTool;
  bool snapping = true;
  std::function<void(bool)> setSnapping;
  bool mainMagnet = true;
  std::function<void(bool)> setMainMagnet;
  bool linkage = true;
  std::function<void(bool)> setLinkage;
  bool skimming = false;
  std::function<void(bool)> setSkimming;
  bool loopOn = false;
  std::function<void(bool)> setLoop;

  // Moves the playhead and the preview.
  std::function<void(int64_t ms)> seek;
  // Shows the frame at a time without moving the playhead; none ends it.
  std::function<void(std::optional<int64_t> ms)> skimTo;
  std::function<void(const SelectedItem& item, int64_t ms)> blade;
  // none: split at the playhead; false / true: delete left / right of it.
  std::function<void(std::optional<bool> mode)> splitAtPlayhead;
  std::function<void()> recordVoiceOver;
  // Files dropped from the desktop at a time on a track (none: the model's
  // choice).
  std::function<void(const std::vector<std::string>& paths, int64_t ms,
                     const std::optional<std::string>& trackId)>
      importFiles;
  std::function<void(const LibraryDropItem& item, int64_t ms,
                     const std::optional<std::string>& trackId)>
      dropLibraryItem;
  // The selection's context menu at a position on the screen.
  std::function<void(double rootX, double rootY)> showContextMenu;
};

}  // namespace tandrel
