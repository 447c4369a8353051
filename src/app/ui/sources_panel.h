#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/ui/project_source_card.h"
#include "controls/ui/virtual_tile_grid.h"
#include "core/db/row_records.h"
#include "core/subscription.h"

namespace Gtk {
class Box;
}  // namespace Gtk

namespace tandrel {

class Container;

// The sources as a grid of cards (columns at most 300 wide, 12 apart, cards
// 318 high) on the shared virtual grid: cards exist only for the rows in
// view and are updated in place; file checks and thumbnail decoding run on
// the worker pool and are kept per source.
class SourcesGrid : public VirtualTileGrid {
 public:
  SourcesGrid(tandrel::Container& container, ProjectSourceCard::Actions actions);
  ~SourcesGrid() override;

  void setSources(const std::vector<MediaAsset>& assets, const std::set<std::string>& transcribed);
  // The card of a source while it is in view.
  ProjectSourceCard* cardOf(const std::string& assetId);
  int builtCardCount() const { return static_cast<int>(shownTiles().size()); }
  int cardsBuiltSoFar() const { return tilesMade(); }

 private:
  struct FactsEntry {
    std::string localPath;
    std::optional<std::string> thumbnailPath;
    std::optional<SourceFileFacts> facts;  // none while checking
  };
  void updateCard(ProjectSourceCard& card, const MediaAsset& asset);
  std::optional<SourceFileFacts> factsFor(const MediaAsset& asset);
  // The message of the source's failed analysis while it has no duration.
  std::optional<std::string> analysisFailureFor(const MediaAsset& asset);
  void requestThumbnail(const MediaAsset& asset);

  tandrel::Container& container_;
  ProjectSourceCard::Actions actions_;
  std::vector<MediaAsset> assets_;
  std::set<std::string> transcribed_;
  std::map<std::string, FactsEntry> facts_;
  std::map<std::string, Glib::RefPtr<Gdk::Pixbuf>> thumbnails_;
  std::set<std::string> thumbnailsPending_;
  Subscription queueChanged_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The first tab of the project screen: add files, links and Drive files,
// the download and analysis jobs, and the sources; files dropped anywhere
// on it are imported.
class SourcesPanel : public Gtk::Overlay {
 public:
  SourcesPanel(tandrel::Container& container, std::string projectId,
               std::function<void(const std::string&)> navigate);
  ~SourcesPanel() override;

  // Imports the paths; `refused` entries of a drop count as skipped.
  void importPaths(const std::vector<std::string>& paths, int refused = 0);
  void dropUris(const std::vector<std::string>& uris);
  void setDragging(bool dragging);
  bool dragging() const { return dragging_; }
  SourcesGrid* grid() { return grid_; }

 private:
  void showSources();
  void pickAndImport();
  void onMenu(const MediaAsset& asset, const std::string& action);

  tandrel::Container& container_;
  std::string projectId_;
  std::function<void(const std::string&)> navigate_;
  std::optional<Project> project_;
  std::optional<std::vector<MediaAsset>> assets_;
  std::set<std::string> transcribed_;
  Gtk::Box* content_;
  Gtk::Widget* body_ = nullptr;
  SourcesGrid* grid_ = nullptr;
  Gtk::Widget* dropOverlay_;
  bool dragging_ = false;
  Subscription project_sub_;
  Subscription assets_sub_;
  Subscription transcribed_sub_;
};

}  // namespace tandrel
