#pragma once

#include "core/tool.h"

// The set-up and settings actions that ask the user for a program file or a
// folder and store the choice. Main thread only; each blocks while its
// chooser is open.

namespace tandrel {

class Container;
class Messenger;

// Asks for a program file and stores it as the tool's override. For ffmpeg,
// an "ffprobe" beside the chosen file becomes ffprobe's override too, and
// the FFmpeg probe runs again. A cancelled chooser stores nothing.
void chooseToolBinary(Container& container, Messenger& messenger, Tool tool);

// Asks for the work folder, starting in the current one; a choice is
// stored in "work_dir".
void changeWorkFolder(Container& container, Messenger& messenger);
// Asks for the export folder, starting in it when one is set and in the
// work folder otherwise; a choice is stored in "export_dir".
void changeExportFolder(Container& container, Messenger& messenger);
// Stores "export_dir" as the empty text: no export folder.
void resetExportFolder(Container& container);

}  // namespace tandrel
