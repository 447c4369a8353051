#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/file_picker.h"

namespace tandrel {

class TimelineController;

// Asks for one file of the groups; none when cancelled.
using PickOneFile = std::function<std::optional<std::string>(const std::vector<FileTypeGroup>&)>;

// The file types offered to replace an item's file: "Video" with mp4, mov,
// mkv, webm and m4v for a video clip, else the image group.
std::vector<FileTypeGroup> replacementFileGroups(bool videoClip);

// Whether the primary selection is a video clip or an image, whose file can
// be replaced.
bool canReplaceSelectedMedia(const TimelineController& controller);

// Replaces the file of the selected video clip or image: asks for one file
// of its kind and points the item at it as one undo step. A cancelled
// chooser, or a selection of another kind, changes nothing. The chooser
// runs the main loop: `pick` answers none when the controller went away
// meanwhile, and the controller is not touched after that.
void replaceSelectedMedia(TimelineController& controller, const PickOneFile& pick);

}  // namespace tandrel
