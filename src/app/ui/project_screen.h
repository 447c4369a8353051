#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/project_screen_model.h"
#include "core/db/row_records.h"
#include "core/reel_summary.h"
#include "core/subscription.h"

namespace Gtk {
class Button;
class Notebook;
class Label;
class Spinner;
}  // namespace Gtk

namespace tandrel {

class Container;
class CountBadgeLabel;
class ProjectFirstStepsBanner;
class ProjectReelsTab;
class SourcesPanel;

// The page of one project: header with back, title and the project actions
// (Drive backup, clear cache, show folder), the first-steps banner while
// there is no reel, and the sources, reels and AI studio tabs.
class ProjectScreen : public Gtk::Box {
 public:
  ProjectScreen(tandrel::Container& container, std::string projectId,
                std::function<void(const std::string&)> navigate);
  ~ProjectScreen() override;

  // 0 sources, 1 reels, 2 AI studio; -1 while not built.
  int currentTab() const;
  void selectTab(int tab);
  // The page of a tab; null while not built.
  Gtk::Widget* tabPage(int tab) const;
  std::string tabBadge(int tab) const;
  bool notFoundShown() const { return notFound_; }
  bool headerActionsShown() const { return backup_ != nullptr; }
  ProjectReelsTab* reelsTab() { return reelsTab_; }
  SourcesPanel* sourcesPanel() { return sourcesPanel_; }
  ProjectFirstStepsBanner* banner() { return banner_; }

  // The header actions.
  void backUpToDrive();
  void clearCacheAndAnalyse();

 private:
  void update();
  void build();
  void onTranscribed();
  void startFrom(const MediaAsset& asset, bool fromTranscriptWatch = false);

  tandrel::Container& container_;
  std::string projectId_;
  std::function<void(const std::string&)> navigate_;
  std::optional<std::optional<Project>> project_;
  std::optional<std::vector<ReelSummary>> reels_;
  std::vector<MediaAsset> sources_;
  std::set<std::string> transcribed_;
  FreshTranscriptWatch freshTranscripts_;
  bool built_ = false;
  bool notFound_ = false;
  Gtk::Widget* body_ = nullptr;
  Gtk::Notebook* tabs_ = nullptr;
  CountBadgeLabel* sourcesLabel_ = nullptr;
  CountBadgeLabel* reelsLabel_ = nullptr;
  Gtk::Label* title_ = nullptr;
  Gtk::Button* backup_ = nullptr;
  ProjectFirstStepsBanner* banner_ = nullptr;
  ProjectReelsTab* reelsTab_ = nullptr;
  SourcesPanel* sourcesPanel_ = nullptr;
  Subscription projectSub_;
  Subscription reelsSub_;
  Subscription sourcesSub_;
  Subscription transcribedSub_;
};

}  // namespace tandrel
