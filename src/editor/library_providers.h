#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/db/row_records.h"
#include "core/listener_list.h"
#include "core/main_loop.h"
#include "core/media_kind.h"
#include "core/provider.h"
#include "core/subscription.h"
#include "timeline/reel_segment.h"

namespace Gtk {
class Widget;
}

namespace tandrel {

class Container;
class LibraryPanel;
class TimelineController;

// What the library panel's tabs and actions that other parts of the
// program build are made from. Every field is empty by default: a missing
// tab shows that it is not available yet, a missing action disables its
// control. The composition root fills what exists.
struct LibraryTabs {
  // The panel's time: the playhead an insertion uses.
  using Time = std::function<int64_t()>;
  std::function<Gtk::Widget*(Container&, TimelineController&, const std::string& projectId,
                             Time time)>
      audioTab;
  // The sticker tab of a library panel.
  std::function<Gtk::Widget*(LibraryPanel&)> stickerTab;
  // The grading tab of a library panel, following the panel's time; the
  // panel's openColour switches the editor to its colour page.
  std::function<Gtk::Widget*(LibraryPanel&)> gradeTab;
  // Measures and stores the stabilisation of a segment at a strength;
  // setBusy(true) at the start, setBusy(false) at the end while `alive`
  // lives.
  std::function<void(Gtk::Widget& context, Container&, TimelineController&,
                     const std::string& segmentId, double strength,
                     std::function<void(bool)> setBusy, std::weak_ptr<const void> alive)>
      runStabilizeAnalysis;
  // Measures and stores the automatic levels of a segment of its source.
  // Stores nothing once the controller is gone.
  std::function<void(Container&, const std::shared_ptr<TimelineController>& controller,
                     const ReelSegment& segment, const MediaAsset& asset,
                     std::function<void(Result<void>)> done)>
      autoLevelsForSegment;
  // The strip of a project's download jobs.
  std::function<Gtk::Widget*(Container&, const std::string& projectId)> downloadJobs;
};
extern const Provider<LibraryTabs> libraryTabsProvider;

// The kind of source the library's media tab shows (none: every kind). Held
// by the container for the application's run, so it survives the panel and
// the editor. Main thread only.
class MediaKindFilter {
 public:
  std::optional<MediaKind> value() const { return value_; }
  void set(std::optional<MediaKind> kind);
  [[nodiscard]] Subscription onChange(std::function<void()> f) {
    return changed_.add(std::move(f));
  }

 private:
  std::optional<MediaKind> value_;
  ListenerList changed_;
};
extern const Provider<std::shared_ptr<MediaKindFilter>> mediaKindFilterProvider;

}  // namespace tandrel
