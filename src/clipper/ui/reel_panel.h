#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>
#include <gtkmm/togglebutton.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clipper/ui/option_chooser.h"
#include "clipper/ui/segment_list_row.h"
#include "core/db/row_records.h"
#include "core/reel_summary.h"
#include "l10n/app_localizations.h"
#include "timeline/platform_limit.h"
#include "timeline/reel_check.h"
#include "timeline/timeline_enums.h"

namespace tandrel {

class ClipperScreenModel;
class EmptyStateView;
class MaterialIcon;
class PreviewPlayer;
class QuickClipBox;
class ReframeStatusRow;

// Where the transcript panel's selected words go: type, start, end, text.
using ClipperTranscriptAdd =
    std::function<void(SegmentType type, int64_t startMs, int64_t endMs, const std::string&)>;

// Views of folders above this one that the panel shows (managed widgets);
// an empty builder leaves its place empty.
struct ReelPanelViews {
  // The source's transcript panel beside the screen's player.
  std::function<Gtk::Widget*(const MediaAsset& source, std::shared_ptr<PreviewPlayer> player,
                             ClipperTranscriptAdd onAdd)>
      transcriptPanel;
  // The jobs of an owner key (render and analysis of the reel).
  std::function<Gtk::Widget*(const std::string& ownerKey)> reelJobs;
};

// The right-hand pane of the clipping screen: the reel's settings, the
// switch between the source's transcript and the reel's segments (with the
// AI and quick clip box buttons, the box while open, and the list), the
// findings about the whole reel, the reel's jobs and its last render.
// Follows the screen's model and updates only the parts a change names;
// segment rows are kept by segment id and updated in place.
class ReelPanel : public Gtk::Box {
 public:
  ReelPanel(ClipperScreenModel& model, const AppLocalizations& texts, ReelPanelViews views);
  ~ReelPanel() override;

  void update(unsigned parts);

  OptionChooser<ReelAspect>& aspectChooser() { return *aspect_; }
  OptionChooser<ReframeMode>& reframeChooser() { return *reframe_; }
  OptionChooser<PlatformLimit>& limitChooser() { return *limit_; }
  Gtk::ToggleButton& snapChip() { return snap_; }
  Gtk::Button& subjectPositionButton() { return subjectPosition_; }
  ReframeStatusRow& reframeStatusRow() { return *reframeStatus_; }
  Gtk::RadioButton& transcriptTab() { return transcriptTab_; }
  Gtk::RadioButton& segmentsTab() { return segmentsTab_; }
  const Gtk::Label& segmentsTabLabel() const { return segmentsTabLabel_; }
  Gtk::Stack& tabs() { return tabs_; }
  // The rows in the list's order.
  std::vector<SegmentListRow*> rows();
  SegmentListRow* rowFor(const std::string& segmentId) const;
  EmptyStateView* emptyState() const { return empty_; }
  std::vector<std::string> wholeReelIssueTexts() const;
  Gtk::Widget& lastRenderEntry() { return lastRender_; }
  Gtk::Button& aiButton() { return aiButton_; }
  Gtk::Button& quickBoxToggle() { return quickToggle_; }
  const MaterialIcon& quickBoxToggleIcon() const { return *quickToggleIcon_; }
  // None while the box is closed.
  QuickClipBox* quickBox() const { return quickBox_; }
  // Rows are built a few at a time after the first ones; true once all are.
  bool rowsComplete() const;

 private:
  void buildSettings(Gtk::Box& top);
  void buildSegmentsPage();
  void buildQuickActions();
  void showQuickBox(unsigned parts);
  void openAi();
  void showSettings();
  void showTab();
  void showTranscript();
  void syncRows();
  void scheduleRows();
  void showWholeReelIssues();
  void showLastRender();
  void checkLastRender();
  void startDrag(SegmentListRow& row);

  ClipperScreenModel& model_;
  AppLocalizations texts_;
  ReelPanelViews views_;
  std::shared_ptr<SegmentRowActions> actions_;
  std::shared_ptr<bool> life_ = std::make_shared<bool>(true);
  bool updating_ = false;

  Gtk::FlowBox settings_;
  OptionChooser<ReelAspect>* aspect_;
  OptionChooser<ReframeMode>* reframe_;
  OptionChooser<PlatformLimit>* limit_;
  Gtk::ToggleButton snap_;
  Gtk::Box subjectPositionSlot_;
  Gtk::Button subjectPosition_;
  Gtk::Box reframeStatusSlot_;
  ReframeStatusRow* reframeStatus_ = nullptr;
  Gtk::Box tabSwitch_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::RadioButton transcriptTab_;
  Gtk::RadioButton segmentsTab_;
  Gtk::Label segmentsTabLabel_;
  Gtk::Stack tabs_;

  Gtk::Box transcriptPage_{Gtk::ORIENTATION_VERTICAL};
  std::optional<std::string> transcriptFor_;
  Gtk::Widget* transcriptPanel_ = nullptr;

  Gtk::ScrolledWindow segmentsScroll_;
  Gtk::Box segmentsPage_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Box quickActionsSlot_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Button aiButton_;
  Gtk::Button quickToggle_;
  MaterialIcon* quickToggleIcon_ = nullptr;
  Gtk::Box quickBoxSlot_{Gtk::ORIENTATION_VERTICAL};
  QuickClipBox* quickBox_ = nullptr;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 8};
  EmptyStateView* empty_ = nullptr;
  Gtk::Box wholeReelIssues_{Gtk::ORIENTATION_VERTICAL, 4};
  std::vector<ReelIssue> shownWholeReelIssues_;
  Gtk::Box jobs_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box lastRender_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Label lastRenderPath_;

  std::map<std::string, SegmentListRow*> rows_;
  bool rowsScheduled_ = false;
  std::optional<std::size_t> dragFrom_;
  // Whether a file exists, by path, as last checked off the main loop.
  std::map<std::string, bool> renderExists_;
  bool renderCheckRunning_ = false;
  bool renderCheckAgain_ = false;
};

}  // namespace tandrel
