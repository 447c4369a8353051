#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/db/row_records.h"
#include "core/media_kind.h"
#include "core/subscription.h"

namespace tandrel {

class AssetCard;
class LibraryPanel;
class VirtualTileGrid;
template <class T>
class ChoiceChips;

// The library's media tab: the import button, the kind chips with their
// counts, the project's download jobs, and the grid of the listed sources
// (cards only for the rows in view, updated in place) or an empty state.
class LibraryMediaTab : public Gtk::Box {
 public:
  explicit LibraryMediaTab(LibraryPanel& panel);
  ~LibraryMediaTab() override;

  // The listing again from the latest sources (a commit may hide or show a
  // pending removal).
  void refresh();
  void setImporting(bool importing);
  // Drops the decoded picture of a thumbnail file (its source was deleted),
  // so that a later file at that path is decoded anew.
  void forgetThumbnail(const std::string& path);
  bool hasThumbnail(const std::string& path) const { return thumbnails_.count(path) != 0; }

  Gtk::Button& importButton() { return *import_; }
  ChoiceChips<std::optional<MediaKind>>& kindChips() { return *chips_; }
  VirtualTileGrid& grid() { return *grid_; }
  // The card of a source while it is in view.
  AssetCard* cardOf(const std::string& assetId) const;
  const std::vector<MediaAsset>& listed() const { return listed_; }
  // Which empty state shows: none, "group" (nothing of the kind) or "none"
  // (no source at all).
  std::string emptyState() const { return emptyState_; }

 private:
  void showAssets();
  void bindCard(AssetCard& card, const MediaAsset& asset);
  void requestThumbnail(const std::string& path);

  LibraryPanel& panel_;
  Gtk::Button* import_;
  Gtk::Widget* chipsRow_;
  ChoiceChips<std::optional<MediaKind>>* chips_;
  Gtk::Widget* jobs_ = nullptr;
  Gtk::Box* body_;
  VirtualTileGrid* grid_;
  Gtk::Widget* emptyView_ = nullptr;
  std::string emptyState_;
  std::optional<std::vector<MediaAsset>> assets_;
  std::vector<MediaAsset> listed_;
  std::vector<MediaAsset> shown_;
  std::map<std::string, Glib::RefPtr<Gdk::Pixbuf>> thumbnails_;
  std::set<std::string> thumbnailsPending_;
  std::set<std::string> thumbnailsFailed_;
  Subscription assetsSub_;
  Subscription filterSub_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tandrel
