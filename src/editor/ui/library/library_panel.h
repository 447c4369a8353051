#pragma once

#include <gtkmm/box.h>
#include <gtkmm/stack.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/db/row_records.h"
#include "core/listener_list.h"
#include "core/subscription.h"
#include "editor/library_panel_model.h"
#include "timeline/library_drop_item.h"

namespace Gtk {
class Overlay;
}

namespace tandrel {

class Container;
class EditorImportHost;
class LibraryAdjustTab;
class LibraryMediaTab;
class LibraryTabBar;
class LibraryTileList;
class LutCard;
class StickerLibrary;
class TimelineController;

// The editor's library pane: the category bar, a divider and the current
// category's content, which also takes files dropped from the desktop (they
// are imported into the project). Categories are built when first shown and
// kept; a commit of the controller updates what they show in place. Items
// reach the reel through `insert`, by drag onto the timeline, or, for looks,
// effects and transitions, first as a preview on the program monitor.
class LibraryPanel : public Gtk::Box {
 public:
  using Time = std::function<int64_t()>;
  using Insert = std::function<void(const LibraryDropItem&)>;

  LibraryPanel(tandrel::Container& container, EditorImportHost& host,
               TimelineController& controller, std::string projectId, Time time, Insert insert,
               std::function<void()> autoCaptions, std::function<void()> openColour);
  ~LibraryPanel() override;

  LibraryTab currentTab() const { return current_; }
  // Clears a preview when the tab changes, then shows the tab.
  void showTab(LibraryTab tab);

  // The panel's time moved: what depends on the clip at the time follows.
  void timeChanged();

  bool matchesPreview(const LibraryDropItem& item) const;
  // Removes the item's preview, or shows it at the panel's time; a
  // transition without a join to go on says so.
  void togglePreview(const LibraryDropItem& item);
  std::optional<std::string> adjustTarget() const;

  // Imports files into the project; importFiles asks for them first.
  void importPaths(const std::vector<std::string>& paths);
  void importFiles();
  // The sticker tab's import: asks for image files, copies each into the
  // sticker library, adds the copies to the reel as stickers and calls
  // `added`.
  void importStickerFiles(std::shared_ptr<StickerLibrary> stickers, std::function<void()> added);
  // The import sources; nothing while an import is being chosen.
  void openImportMenu();
  void deleteMediaAsset(const MediaAsset& asset);
  // The automatic levels of a segment of the main sequence, reporting a
  // failure in the message bar.
  void autoLevelsForSegment(const std::string& segmentId);

  bool importing() const { return importing_; }
  void setImporting(bool importing);
  bool stabilizing() const { return stabilizing_; }
  void setStabilizing(bool stabilizing);
  bool dragOver() const { return dragOver_; }
  void setDragOver(bool over);
  // Files dropped on the panel, as URIs in the order received.
  void dropUris(const std::vector<std::string>& uris);

  tandrel::Container& container() { return container_; }
  EditorImportHost& host() { return host_; }
  TimelineController& controller() { return controller_; }
  const std::string& projectId() const { return projectId_; }
  int64_t time() const;
  void insert(const LibraryDropItem& item);
  const std::function<void()>& autoCaptions() const { return autoCaptions_; }
  const std::function<void()>& openColour() const { return openColour_; }
  // Called whenever the panel's time moves.
  [[nodiscard]] Subscription onTimeChanged(std::function<void()> f) {
    return timeChanged_.add(std::move(f));
  }
  // Life token for completions that outlive the panel.
  std::weak_ptr<const void> lifeToken() const { return life_; }

  LibraryTabBar& tabBar() { return *tabBar_; }
  Gtk::Widget& dropVeil() { return *dropVeil_; }
  // The category's content once built, else null.
  Gtk::Widget* tabContent(LibraryTab tab) const;
  LibraryMediaTab* mediaTab() const { return media_; }
  LibraryAdjustTab* adjustTab() const { return adjust_; }
  LibraryTileList* tileList(LibraryTab tab) const;

 private:
  Gtk::Widget* buildTab(LibraryTab tab);
  Gtk::Widget* providedTab(LibraryTab tab);
  void onControllerChanged();

  tandrel::Container& container_;
  EditorImportHost& host_;
  TimelineController& controller_;
  std::string projectId_;
  Time time_;
  Insert insert_;
  std::function<void()> autoCaptions_;
  std::function<void()> openColour_;
  LibraryTab current_ = LibraryTab::media;
  bool importing_ = false;
  bool stabilizing_ = false;
  bool dragOver_ = false;
  LibraryTabBar* tabBar_;
  Gtk::Overlay* dropZone_;
  Gtk::Stack* stack_;
  Gtk::Widget* dropVeil_;
  std::map<LibraryTab, Gtk::Widget*> built_;
  LibraryMediaTab* media_ = nullptr;
  LibraryAdjustTab* adjust_ = nullptr;
  LutCard* lutCard_ = nullptr;
  std::map<LibraryTab, LibraryTileList*> lists_;
  uint64_t listener_ = 0;
  std::optional<std::string> timeTarget_;
  ListenerList timeChanged_;
  std::shared_ptr<bool> life_ = std::make_shared<bool>(true);
};

}  // namespace tandrel
