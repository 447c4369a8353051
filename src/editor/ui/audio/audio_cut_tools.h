#pragma once

#include <functional>
#include <memory>

namespace Gtk {
class Widget;
}

namespace tandrel {

class Container;
class TimelineController;

// Where a running cut tool reports, on the main loop: the share done (0..1)
// and, once, the end (true when it ended without an error, also when the
// user declined).
struct CutToolProgress {
  std::function<void(double)> onProgress{};
  std::function<void(bool)> onDone{};
};

// Asks, then cuts every segment of the open reel around the silences of its
// source sound (FFmpeg on a worker, one segment at a time) and commits the
// pieces as one undo step; shows the segment count before and after. The
// cut applies to the reel as it is when the analysis ends: a segment still
// as it was is replaced by its pieces, edits made meanwhile stay. Errors
// become the context's error message and change nothing. Main thread.
void confirmAndRemoveSilences(Gtk::Widget& context, Container& container,
                              std::shared_ptr<TimelineController> controller,
                              CutToolProgress progress = {});

// Cuts the filler words of the segments' transcripts out of the open reel
// (transcripts read on a worker) as one undo step and shows how many were
// cut, or that none was found (nothing is committed then). Errors become the
// context's error message and change nothing. Main thread.
void removeFillerWords(Gtk::Widget& context, Container& container,
                       std::shared_ptr<TimelineController> controller,
                       CutToolProgress progress = {});

}  // namespace tandrel
