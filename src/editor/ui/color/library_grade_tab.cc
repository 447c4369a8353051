/*
 * Connects the grade wheels panel to the library panel, which supplies its controller, playhead
 * and photo match services, and starts auto level measurement with the container's ffmpeg service.
 */
#include "editor/ui/color/library_grade_tab.h"

#include <utility>

#include "core/container.h"
#include "core/setup_providers.h"
#include "editor/color/segment_levels.h"
#include "editor/editor_import_host.h"
#include "editor/ui/color/editor_color_services.h"
#include "editor/ui/library/library_panel.h"

namespace tandrel {

// The base is constructed before time_, so a time change reaches a finished panel. The callback
// keeps a reference to the library panel, which must outlive the subscription.
LibraryGradeTab::LibraryGradeTab(LibraryPanel& panel,
                                 std::shared_ptr<TimelineController> controller)
    : GradeWheelsPanel(std::move(controller), panel.time(), panel.openColour(),
                       editorPhotoMatchServices(panel.host())),
      time_(panel.onTimeChanged([this, &panel] { setPlayhead(panel.time()); })) {}

Gtk::Widget* buildLibraryGradeTab(LibraryPanel& panel) {
  auto controller = panel.host().hostSharedController();
  // Callers must handle null, returned when the host has no shared controller. Otherwise the tab
  // is managed and belongs to the container it is added to.
  if (!controller) return nullptr;
  return Gtk::make_managed<LibraryGradeTab>(panel, std::move(controller));
}

void measureLibraryAutoLevels(Container& container,
                              const std::shared_ptr<TimelineController>& controller,
                              const ReelSegment& segment, const MediaAsset& asset,
                              std::function<void(Result<void>)> done) {
  autoLevelsForSegment(controller, segment, asset, container.read(ffmpegServiceProvider),
                       std::move(done));
}

}  // namespace tandrel
