#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fx/auto_zoom_options.h"
#include "transcribe/progress_task.h"

namespace tandrel {

class Container;
class TimelineController;
struct MediaAsset;

// What an auto-zoom run shows and asks of the user; the editor fills it
// from its widgets, tests pass fakes. Every answer comes on the main loop.
struct AutoZoomRunUi {
  // The options dialog: initial options, whether a clip was given, whether
  // every candidate has a transcript; none when cancelled.
  std::function<void(const AutoZoomOptions& initial, bool hasSelection, bool allTranscribed,
                     std::function<void(std::optional<AutoZoomChoice>)> answer)>
      askOptions;
  // Has the assets transcribed (ensureTranscribed); false when it stopped.
  std::function<void(std::vector<MediaAsset> assets, std::function<void(bool)> done)>
      ensureTranscribed;
  ProgressDialogRunner runProgressDialog;
  std::function<void(const std::string& text, bool error)> showMessage;
};

// Cuts main-sequence clips of the controller's reel into pieces and gives
// them zoom moves: the given clip (or, when the user chooses so or none is
// given, every clip with a picture) at sentence starts, scene changes or a
// fixed interval, aimed at the faces when asked. Missing transcripts are
// made first for sentence cuts. The result is one undo step and a message
// with the clip counts; an error shows its message and changes nothing.
// After every wait the run goes on only while `editor` lives, and else ends
// without a word. The options confirmed become the container's last
// options. Main thread only.
void runAutoZoomWith(const AutoZoomRunUi& ui, Container& container, TimelineController& controller,
                     std::optional<std::string> segmentId, std::weak_ptr<const void> editor);

}  // namespace tandrel
