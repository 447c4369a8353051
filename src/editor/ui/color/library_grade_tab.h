#pragma once

#include <functional>
#include <memory>

#include "core/db/row_records.h"
#include "core/main_loop.h"
#include "core/subscription.h"
#include "editor/ui/color/grade_wheels_panel.h"
#include "timeline/reel_segment.h"

namespace Gtk {
class Widget;
}

namespace tandrel {

class Container;
class LibraryPanel;

// The library panel's grading tab: the legacy grading panel on the
// editor's controller, following the panel's time (its scopes read the
// frame there) and opening the colour page through the panel.
class LibraryGradeTab : public GradeWheelsPanel {
 public:
  LibraryGradeTab(LibraryPanel& panel, std::shared_ptr<TimelineController> controller);

 private:
  Subscription time_;
};

// The tab for the panel; none while its editor has no reel open.
Gtk::Widget* buildLibraryGradeTab(LibraryPanel& panel);

// The library's automatic levels of a segment, from frames of its source
// grabbed with the container's FFmpeg.
void measureLibraryAutoLevels(Container& container,
                              const std::shared_ptr<TimelineController>& controller,
                              const ReelSegment& segment, const MediaAsset& asset,
                              std::function<void(Result<void>)> done);

}  // namespace tandrel
