/*
 * Fills the LibraryTabs table of callbacks with this build's widgets and actions, so the library
 * panel reaches them through the table alone. Widgets made here are managed, which leaves their
 * deletion to the container they are added to.
 */
#include "app/ui/library_tab_seams.h"

#include <set>

#include "app/startup_providers.h"
#include "app/ui/job_views.h"
#include "core/container.h"
#include "editor/ui/audio/audio_hosts.h"
#include "editor/ui/color/library_grade_tab.h"
#include "editor/ui/library/library_panel.h"
#include "editor/ui/library/sticker_panel.h"
#include "fx/ui/stabilize_analysis.h"

namespace tandrel {

LibraryTabs libraryTabs() {
  LibraryTabs tabs;
  tabs.audioTab = buildAudioTab;
  tabs.runStabilizeAnalysis = [](Gtk::Widget& context, Container& container,
                                 TimelineController& controller, const std::string& segmentId,
                                 double strength, std::function<void(bool)> setBusy,
                                 std::weak_ptr<const void> alive) {
    runStabilizeAnalysis(context, container, controller, segmentId, strength, std::move(setBusy),
                         std::move(alive));
  };
  tabs.stickerTab = [](LibraryPanel& panel) -> Gtk::Widget* {
    return Gtk::make_managed<StickerPanel>(panel, panel.container().read(stickerLibraryProvider));
  };
  tabs.gradeTab = buildLibraryGradeTab;
  tabs.autoLevelsForSegment = measureLibraryAutoLevels;
  // The project id serves as the strip's owner key, and the one-element set limits it to
  // downloads; leaving the set out would pass nullopt, the parameter's default, instead of a
  // filter.
  tabs.downloadJobs = [](Container& container, const std::string& projectId) -> Gtk::Widget* {
    return Gtk::make_managed<JobStrip>(container, projectId, std::set<JobKind>{JobKind::download});
  };
  return tabs;
}

}  // namespace tandrel
