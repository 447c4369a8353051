#pragma once

#include "editor/ui/color/color_frame_services.h"
#include "editor/ui/color/photo_match_panel.h"

namespace tandrel {

class EditorImportHost;

// What the colour panels opened in an editor read frames with: the editor's
// sources and the container's FFmpeg. The host must outlive the panels.
ColorFrameServices editorColorFrameServices(EditorImportHost& host);
// The same, with the messenger, the project's folder for reference photos
// and the wall clock of a photo match.
PhotoMatchServices editorPhotoMatchServices(EditorImportHost& host);

}  // namespace tandrel
