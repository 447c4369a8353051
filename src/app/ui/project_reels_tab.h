#pragma once

#include <gtkmm/box.h>
#include "controls/ui/clickable_card.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/db/row_records.h"
#include "core/reel_summary.h"
#include "core/subscription.h"

namespace Gtk {
class Button;
}

namespace tandrel {

class Container;
class SharedDialog;

using Navigate = std::function<void(const std::string&)>;

// One reel of the reels tab: kind icon, title, summary line, render state
// (the rendered badge only while the render file exists, checked off the
// main loop) and the reel's menu. A click opens the reel.
class ReelListRow : public ClickableCard {
 public:
  ReelListRow(tandrel::Container& container, std::string projectId, ReelSummary summary,
              Navigate navigate);
  ~ReelListRow() override;

  void setSummary(const ReelSummary& summary);
  const ReelSummary& summary() const { return summary_; }
  // None while the render file is being checked.
  std::optional<bool> renderedShown() const { return rendered_; }
  Gtk::Button* revealButton() { return reveal_; }

 protected:
  bool onCardClicked() override;

 private:
  void rebuild();
  void checkRender();

  tandrel::Container& container_;
  std::string projectId_;
  ReelSummary summary_;
  Navigate navigate_;
  std::optional<bool> rendered_;
  Gtk::Box* row_;
  Gtk::Button* reveal_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The reels tab: new reel, bulk clipping and export-all, then the reels or,
// without any, an invitation to start cutting the ready source.
class ProjectReelsTab : public Gtk::Box {
 public:
  ProjectReelsTab(tandrel::Container& container, std::string projectId, Navigate navigate);

  void setReels(const std::vector<ReelSummary>& reels);
  void setSources(const std::vector<MediaAsset>& sources, std::optional<MediaAsset> readySource);

  Gtk::Button& newReelButton() { return *newReel_; }
  Gtk::Button& bulkButton() { return *bulk_; }
  Gtk::Button& exportAllButton() { return *exportAll_; }
  std::vector<ReelListRow*> rows() const { return rows_; }
  // The export dialog with the reels that have segments.
  void exportAll();
  SharedDialog* startBulkClipping();

 private:
  void rebuildList();

  tandrel::Container& container_;
  std::string projectId_;
  Navigate navigate_;
  std::vector<ReelSummary> reels_;
  std::vector<MediaAsset> sources_;
  std::optional<MediaAsset> readySource_;
  Gtk::Button* newReel_;
  Gtk::Button* bulk_;
  Gtk::Button* exportAll_;
  Gtk::Box* list_;
  std::vector<ReelListRow*> rows_;
  bool emptyShown_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tandrel
