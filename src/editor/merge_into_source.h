#pragma once

namespace tandrel {

class EditorImportHost;

// Renders the selected run of main-sequence segments (two or more adjacent
// segments of one type; else nothing happens) into a new project source and
// puts one compound segment of it in their place:
// saves the reel, tells that the merge started, renders the run in a render
// job of the project (1080p, high quality, 30 fps, H.264) into
// "gabungan-<id>.mp4" in the project's "source" folder, adds the file as a
// copied source under that id with a transcript of the run's words, has it
// analysed and then folds the segments into the compound, which remembers
// them for unfolding. A failure (project gone, render failed or cancelled,
// no duration after the analysis) shows its message in the error style and
// changes nothing in the reel; segments changed or gone while the render ran
// give the changed-clips message and keep the new source. Every wait is on
// the main loop; after a wait nothing touches a host that is gone. Main
// thread.
void mergeSegmentsIntoSource(EditorImportHost& host);

}  // namespace tandrel
