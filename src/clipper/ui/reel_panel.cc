/*
 * Builds the reel's settings chips above two tabs, transcript and segments, and keeps them in step
 * with the screen model. The widgets' handlers call the model, and update redraws what the given
 * parts touch, with updating_ set so that the toggles it switches are not taken for clicks.
 * Segment rows are kept by segment id and reused; new ones are built in small batches on idle
 * turns. Idle and background callbacks that use the panel hold a weak pointer to life_ and do
 * nothing once it is gone.
 */
#include "clipper/ui/reel_panel.h"

#include <glibmm/main.h>

#include <filesystem>
#include <set>
#include <utility>

#include "clipper/clipper_screen_model.h"
#include "clipper/quick_clip_text.h"
#include "clipper/ui/ai_clipping_page.h"
#include "clipper/ui/quick_clip_box.h"
#include "clipper/ui/reframe_status_row.h"
#include "controls/brand_colors.h"
#include "controls/ui/empty_state_view.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/text_style.h"
#include "core/logging.h"
#include "core/main_loop.h"
#include "core/reveal_in_file_manager.h"

namespace tandrel {

namespace {

constexpr Rgba kWarningColor = rgbHex(0xFF9F0A);
// About the rows a pane shows: the first frame comes before the others.
constexpr std::size_t kRowsPerTurn = 10;
// The handles offer this drag type and the rows accept it; both sides must use the same name for a
// drop to work.
const char* const kRowTarget = "tandrel/clipper-segment-row";

// The label is only referenced: it is a member of the panel or a managed widget, and the returned
// box is managed by the container it is added to.
Gtk::Widget* iconLabel(const char* icon, Gtk::Label& label) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  box->pack_start(*Gtk::make_managed<MaterialIcon>(icon, 18), Gtk::PACK_SHRINK);
  box->pack_start(label, Gtk::PACK_SHRINK);
  return box;
}

// The menu's entries in order, each with the output size in pixels after the label; the chip
// itself shows the label alone.
std::vector<std::pair<ReelAspect, std::string>> aspectOptions() {
  std::vector<std::pair<ReelAspect, std::string>> options;
  for (ReelAspect aspect : {ReelAspect::portrait9x16, ReelAspect::square1x1,
                            ReelAspect::portrait4x5, ReelAspect::landscape16x9}) {
    options.emplace_back(aspect, std::string(reelAspectLabel(aspect)) + "  (" +
                                     std::to_string(reelAspectWidth(aspect)) + "x" +
                                     std::to_string(reelAspectHeight(aspect)) + ")");
  }
  return options;
}

// The order here is the menu's. A mode left out could not be chosen, and as the current one it
// would leave the first entry ticked, since setOptions falls back to index 0.
std::vector<std::pair<ReframeMode, std::string>> reframeOptions() {
  std::vector<std::pair<ReframeMode, std::string>> options;
  for (ReframeMode mode :
       {ReframeMode::center, ReframeMode::manual, ReframeMode::fitBlur, ReframeMode::fitBlack,
        ReframeMode::autoFace, ReframeMode::autoFaceMulti}) {
    options.emplace_back(mode, reframeModeLabel(mode));
  }
  return options;
}

std::vector<std::pair<PlatformLimit, std::string>> limitOptions() {
  std::vector<std::pair<PlatformLimit, std::string>> options;
  for (PlatformLimit limit :
       {PlatformLimit::shorts, PlatformLimit::reels, PlatformLimit::tiktok,
        PlatformLimit::classic60, PlatformLimit::classic90, PlatformLimit::unlimited}) {
    options.emplace_back(limit, platformLimitLabelWithSeconds(limit));
  }
  return options;
}

}  // namespace

ReelPanel::ReelPanel(ClipperScreenModel& model, const AppLocalizations& texts, ReelPanelViews views)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      model_(model),
      texts_(texts),
      views_(std::move(views)),
      actions_(std::make_shared<SegmentRowActions>()) {
  set_name("reel-panel");
  get_style_context()->add_class("reel-panel");
  set_border_width(8);

  // One set of actions is shared by all the rows, which pass their segment's id, so a row needs no
  // knowledge of the model.
  actions_->onTap = [this](const std::string& id) { model_.selectSegment(id); };
  actions_->replace = [this](const ReelSegment& segment) { model_.replaceSegment(segment); };
  actions_->onPlay = [this](const std::string& id) { model_.playSegment(id); };
  actions_->onSetStart = [this](const std::string& id) { model_.setStartAtPlayhead(id); };
  actions_->onSetEnd = [this](const std::string& id) { model_.setEndAtPlayhead(id); };
  actions_->onDuplicate = [this](const std::string& id) { model_.duplicateSegment(id); };
  actions_->onDelete = [this](const std::string& id) { model_.deleteSegment(id); };
  actions_->move = [this](std::size_t from, std::size_t to) {
    // Looked up before the reorder, after which the same place can belong to another row. A place
    // out of range only skips the focus; the model is still called.
    const auto* moved = from < rows().size() ? rows()[from] : nullptr;
    model_.reorder(from, to);
    // The moved row keeps the focus where the keyboard is.
    if (moved) {
      if (auto* row = rowFor(moved->props().segment.id)) row->handle().grab_focus();
    }
  };

  buildSettings(*this);

  tabSwitch_.get_style_context()->add_class("linked");
  tabSwitch_.set_homogeneous(true);
  // Without the indicator the radio buttons look like linked toggle buttons, while the group still
  // keeps just one of them active.
  transcriptTab_.set_mode(false);
  transcriptTab_.set_name("clipper-tab-transcript");
  auto* transcriptLabel = Gtk::make_managed<Gtk::Label>(texts_.transcript());
  transcriptTab_.add(*iconLabel("subtitles", *transcriptLabel));
  segmentsTab_.set_mode(false);
  segmentsTab_.set_name("clipper-tab-segments");
  segmentsTab_.join_group(transcriptTab_);
  segmentsTab_.add(*iconLabel("list", segmentsTabLabel_));
  tabSwitch_.pack_start(transcriptTab_);
  tabSwitch_.pack_start(segmentsTab_);
  // A switch toggles both buttons, the one turned off as well as the one turned on. Only the
  // active one reports: going from transcript to segments calls setPanelTab(1) and nothing else.
  transcriptTab_.signal_toggled().connect([this] {
    if (!updating_ && transcriptTab_.get_active()) model_.setPanelTab(0);
  });
  segmentsTab_.signal_toggled().connect([this] {
    if (!updating_ && segmentsTab_.get_active()) model_.setPanelTab(1);
  });
  pack_start(tabSwitch_, Gtk::PACK_SHRINK);

  buildSegmentsPage();
  tabs_.add(transcriptPage_, "transcript");
  tabs_.add(segmentsScroll_, "segments");
  pack_start(tabs_, Gtk::PACK_EXPAND_WIDGET);
  // Must come before update: show_all would reveal the list and the empty state together, and a
  // stack switches only to a child that is visible.
  show_all();
  update(clipper_parts::all);
}

// Expires the weak pointers in pending callbacks before any member is destroyed.
ReelPanel::~ReelPanel() { life_.reset(); }

void ReelPanel::buildSettings(Gtk::Box& top) {
  settings_.set_selection_mode(Gtk::SELECTION_NONE);
  settings_.set_column_spacing(6);
  settings_.set_row_spacing(6);
  settings_.set_homogeneous(false);
  settings_.set_max_children_per_line(8);
  aspect_ = Gtk::make_managed<OptionChooser<ReelAspect>>(
      "crop", texts_.aspectRatio(), [this](const ReelAspect& aspect) { model_.setAspect(aspect); });
  aspect_->set_name("clipper-aspect");
  reframe_ = Gtk::make_managed<OptionChooser<ReframeMode>>(
      "center_focus_strong", texts_.reframe(),
      [this](const ReframeMode& mode) { model_.changeReframe(mode); });
  reframe_->set_name("clipper-reframe");
  limit_ = Gtk::make_managed<OptionChooser<PlatformLimit>>(
      "timer", texts_.durationLimit(),
      [this](const PlatformLimit& limit) { model_.setPlatformLimit(limit); });
  limit_->set_name("clipper-limit");
  snap_.set_name("clipper-snap");
  snap_.get_style_context()->add_class("option-chip");
  auto* snapLabel = Gtk::make_managed<Gtk::Label>(texts_.snapToWords());
  snap_.add(*iconLabel("text_fields", *snapLabel));
  // showSettings switches this button off when there is no transcript; the check on updating_
  // keeps that from overwriting the model's own setting.
  snap_.signal_toggled().connect([this] {
    if (!updating_) model_.setSnapToWords(snap_.get_active());
  });
  // The subject-position action of manual reframing.
  subjectPositionSlot_.set_name("subject-position-slot");
  subjectPosition_.set_name("clipper-subject-position");
  subjectPosition_.set_relief(Gtk::RELIEF_NONE);
  subjectPosition_.add(*Gtk::make_managed<MaterialIcon>("center_focus_strong", 18));
  subjectPosition_.set_tooltip_text(texts_.aiPlaceCrop());
  subjectPosition_.signal_clicked().connect([this] { model_.detectSubjectPositions(); });
  // The button shows only in manual mode, which update decides. Since show_all skips it together
  // with its content, the icon is shown by hand below.
  subjectPosition_.set_no_show_all(true);
  subjectPosition_.get_child()->show();
  subjectPositionSlot_.pack_start(subjectPosition_, Gtk::PACK_SHRINK);
  // The slot is added instead of the button, so the action keeps its place in the row of chips
  // while it is hidden.
  for (Gtk::Widget* chip :
       std::vector<Gtk::Widget*>{aspect_, reframe_, limit_, &snap_, &subjectPositionSlot_}) {
    settings_.add(*chip);
  }
  top.pack_start(settings_, Gtk::PACK_SHRINK);
  // The reframe status row of the automatic modes has its place here.
  reframeStatusSlot_.set_name("reframe-status-slot");
  reframeStatus_ = Gtk::make_managed<ReframeStatusRow>(model_, texts_);
  reframeStatusSlot_.pack_start(*reframeStatus_, Gtk::PACK_EXPAND_WIDGET);
  top.pack_start(reframeStatusSlot_, Gtk::PACK_SHRINK);
}

// The order of packing is the order on the page: quick actions, rows, empty state, issues of the
// whole reel, jobs, last render.
void ReelPanel::buildSegmentsPage() {
  // With no horizontal scrolling the page takes the width of the panel, so long texts have to wrap
  // or be shortened.
  segmentsScroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  segmentsScroll_.add(segmentsPage_);
  buildQuickActions();

  list_.set_name("segment-list");
  segmentsPage_.pack_start(list_, Gtk::PACK_SHRINK);

  auto* toTranscript = Gtk::make_managed<Gtk::Button>();
  toTranscript->set_name("clipper-to-transcript");
  auto* toTranscriptLabel = Gtk::make_managed<Gtk::Label>(texts_.transcript());
  toTranscript->add(*iconLabel("subtitles", *toTranscriptLabel));
  toTranscript->set_halign(Gtk::ALIGN_CENTER);
  toTranscript->signal_clicked().connect([this] { model_.setPanelTab(0); });
  empty_ = Gtk::make_managed<EmptyStateView>("playlist_play", texts_.reelHasNoClips(),
                                             texts_.clippingEmptyHint(), toTranscript);
  empty_->set_name("segment-list-empty");
  segmentsPage_.pack_start(*empty_, Gtk::PACK_SHRINK);

  wholeReelIssues_.set_name("whole-reel-issues");
  wholeReelIssues_.set_margin_start(12);
  wholeReelIssues_.set_margin_end(12);
  wholeReelIssues_.set_margin_top(4);
  wholeReelIssues_.set_margin_bottom(4);
  segmentsPage_.pack_start(wholeReelIssues_, Gtk::PACK_SHRINK);

  // Both the factory and the widget it returns are optional. It is called once, with the reel id
  // the model has while the panel is built.
  if (views_.reelJobs) {
    if (Gtk::Widget* jobs = views_.reelJobs(model_.reelId())) jobs_.pack_start(*jobs);
  }
  segmentsPage_.pack_start(jobs_, Gtk::PACK_SHRINK);

  lastRender_.set_name("last-render");
  lastRender_.set_no_show_all(true);
  lastRender_.pack_start(*Gtk::make_managed<MaterialIcon>("check_circle", 20, rgbHex(0x34C759)),
                         Gtk::PACK_SHRINK);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  auto* title = Gtk::make_managed<Gtk::Label>(texts_.lastRender());
  title->set_xalign(0);
  styleLabel(*title, {.size = 13, .weight = 600});
  texts->pack_start(*title, Gtk::PACK_SHRINK);
  lastRenderPath_.set_xalign(0);
  lastRenderPath_.set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
  styleLabel(lastRenderPath_, {.size = 12, .color = kSecondaryColor});
  texts->pack_start(lastRenderPath_, Gtk::PACK_SHRINK);
  lastRender_.pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  auto* reveal = Gtk::make_managed<Gtk::Button>();
  reveal->get_style_context()->add_class("flat");
  reveal->add(*Gtk::make_managed<MaterialIcon>("folder_open", 18));
  nameIconButton(*reveal, texts_.showInFileManager());
  reveal->signal_clicked().connect([this] {
    // Read at the click, so the button follows the newest render without being connected again.
    const auto path = model_.lastRenderPath();
    if (!path) return;
    // Both callbacks use only a copy of the path and the logger, not the panel, so they may finish
    // after it is gone.
    runInBackground([path = *path] { revealInFileManager(path); },
                    [](const Result<void>& result) {
                      if (!result.ok()) {
                        logger("Clipper").warning("Could not show the render", result.error());
                      }
                    });
  });
  lastRender_.pack_start(*reveal, Gtk::PACK_SHRINK);
  // The box itself is skipped by show_all, so its children are shown here; showLastRender then
  // only has to switch the box.
  for (Gtk::Widget* child : lastRender_.get_children()) child->show_all();
  segmentsPage_.pack_start(lastRender_, Gtk::PACK_SHRINK);
}

void ReelPanel::buildQuickActions() {
  // The AI and quick clip box buttons, then the box while it is open.
  quickActionsSlot_.set_name("quick-actions-slot");
  quickActionsSlot_.set_halign(Gtk::ALIGN_END);
  aiButton_.set_name("clipper-ai");
  aiButton_.set_relief(Gtk::RELIEF_NONE);
  auto* aiLabel = Gtk::make_managed<Gtk::Label>(texts_.workflowStepAi());
  aiButton_.add(*iconLabel("auto_awesome", *aiLabel));
  aiButton_.signal_clicked().connect([this] { openAi(); });
  quickActionsSlot_.pack_start(aiButton_, Gtk::PACK_SHRINK);
  quickToggle_.set_name("clipper-quick-toggle");
  quickToggle_.set_relief(Gtk::RELIEF_NONE);
  auto* toggleBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  quickToggleIcon_ = Gtk::make_managed<MaterialIcon>("keyboard", 18);
  toggleBox->pack_start(*quickToggleIcon_, Gtk::PACK_SHRINK);
  toggleBox->pack_start(*Gtk::make_managed<Gtk::Label>(texts_.quickEntry()), Gtk::PACK_SHRINK);
  quickToggle_.add(*toggleBox);
  quickToggle_.signal_clicked().connect([this] { model_.toggleQuickBox(); });
  quickActionsSlot_.pack_start(quickToggle_, Gtk::PACK_SHRINK);
  segmentsPage_.pack_start(quickActionsSlot_, Gtk::PACK_SHRINK);
  quickBoxSlot_.set_name("quick-box-slot");
  segmentsPage_.pack_start(quickBoxSlot_, Gtk::PACK_SHRINK);
}

// The box exists only while it is open. Closing deletes it, and opening builds a new one that
// reads its text back from the model.
void ReelPanel::showQuickBox(unsigned parts) {
  // The AI page hands its suggestion to the open reel: offered only while
  // one is loaded.
  aiButton_.set_sensitive(model_.reel().has_value());
  const bool open = model_.quickBoxOpen();
  quickToggleIcon_->setName(open ? "expand_less" : "keyboard");
  if (open && !quickBox_) {
    quickBox_ = Gtk::make_managed<QuickClipBox>(model_, texts_);
    quickBoxSlot_.pack_start(*quickBox_, Gtk::PACK_SHRINK);
    quickBox_->show();
    // The new box has already run a full update in its constructor.
    return;
  }
  if (!open && quickBox_) {
    quickBoxSlot_.remove(*quickBox_);
    // Removal alone does not free a managed widget in gtkmm, so it is deleted by hand.
    delete quickBox_;
    quickBox_ = nullptr;
    return;
  }
  if (quickBox_) quickBox_->update(parts);
}

void ReelPanel::openAi() {
  if (!model_.reel()) return;
  // The page's answer can come after the panel is gone. The callback therefore captures the weak
  // pointer and the model instead of the panel, and touches the model only while the panel lives.
  const std::weak_ptr<bool> alive = life_;
  ClipperScreenModel* model = &model_;
  openAiClipping(
      *this, model_.container(), model_.projectId(), model_.sourceAssetId(),
      [alive, model](const MediaAsset& asset, const ReelSuggestion& suggestion, bool replace) {
        if (!alive.expired()) model->useSuggestion(asset, suggestion, replace);
      },
      {});
}

// Each block lists the parts its widgets depend on, so something new that is drawn from the model
// needs its part added to the right mask. The status row and the quick clip box get the parts
// passed on and choose for themselves.
void ReelPanel::update(unsigned parts) {
  // Stays set for the whole call, since several of the steps below switch toggle buttons.
  updating_ = true;
  if (parts & (clipper_parts::reel | clipper_parts::options | clipper_parts::transcript |
               clipper_parts::sources)) {
    showSettings();
  }
  if (parts & (clipper_parts::reel | clipper_parts::reframe)) {
    const auto& reel = model_.reel();
    subjectPosition_.set_visible(reel && reel->reframe == ReframeMode::manual);
    subjectPosition_.set_sensitive(!model_.detectingSubjects());
  }
  reframeStatus_->update(parts);
  if (parts & (clipper_parts::tab | clipper_parts::reel)) showTab();
  if (parts & (clipper_parts::sources | clipper_parts::tab | clipper_parts::view)) {
    showTranscript();
  }
  if (parts & (clipper_parts::reel | clipper_parts::selection | clipper_parts::issues |
               clipper_parts::sources)) {
    syncRows();
  }
  if (parts & (clipper_parts::issues | clipper_parts::reel)) showWholeReelIssues();
  if (parts & (clipper_parts::quickBox | clipper_parts::sources | clipper_parts::reel |
               clipper_parts::view)) {
    showQuickBox(parts);
  }
  // Runs for any parts, so a render file that has appeared or been removed is noticed at the next
  // update of whatever kind.
  checkLastRender();
  updating_ = false;
}

void ReelPanel::showSettings() {
  const auto& reel = model_.reel();
  // Without a reel the chips keep what they last showed.
  if (!reel) return;
  aspect_->setOptions(aspectOptions(), reel->aspectRatio,
                      std::string(reelAspectLabel(reel->aspectRatio)));
  reframe_->setOptions(reframeOptions(), reel->reframe, reframeModeLabel(reel->reframe));
  limit_->setOptions(limitOptions(), model_.platformLimit(),
                     platformLimitLabelWithSeconds(model_.platformLimit()));
  const bool canSnap = model_.canSnap();
  snap_.set_sensitive(canSnap);
  // Shown off while snapping is impossible, although the model may still have it on; it shows on
  // again when a source with a transcript is current.
  snap_.set_active(canSnap && model_.snapToWords());
  snap_.set_tooltip_text(canSnap ? texts_.snapToWordsHint() : texts_.videoHasNoTranscript());
}

void ReelPanel::showTab() {
  const int tab = model_.panelTab();
  const std::size_t count = model_.reel() ? model_.reel()->segments.size() : 0;
  segmentsTabLabel_.set_text(texts_.segmentsHeading(static_cast<int>(count)));
  // Activating one button of the group turns the other off. This relies on updating_ being set by
  // update, or the tab would be written back to the model.
  if (tab == 0) {
    transcriptTab_.set_active(true);
  } else {
    segmentsTab_.set_active(true);
  }
  tabs_.set_visible_child(tab == 0 ? "transcript" : "segments");
  showTranscript();
}

void ReelPanel::showTranscript() {
  // Built when the transcript tab shows, once per source.
  if (model_.panelTab() != 0) return;
  const MediaAsset* source = model_.currentSource();
  const std::optional<std::string> id =
      source ? std::optional<std::string>(source->id) : std::nullopt;
  if (id == transcriptFor_) return;
  // Remembered before the panel is built, so a source for which the factory gives no panel is not
  // asked for again at each update.
  transcriptFor_ = id;
  if (transcriptPanel_) {
    transcriptPage_.remove(*transcriptPanel_);
    delete transcriptPanel_;
    transcriptPanel_ = nullptr;
  }
  if (!source || !views_.transcriptPanel) return;
  transcriptPanel_ = views_.transcriptPanel(
      *source, model_.sharedPlayer(),
      [this](SegmentType type, int64_t startMs, int64_t endMs, const std::string& text) {
        model_.addFromTranscript(type, startMs, endMs, text);
      });
  if (!transcriptPanel_) return;
  transcriptPage_.pack_start(*transcriptPanel_, Gtk::PACK_EXPAND_WIDGET);
  transcriptPanel_->show_all();
}

// The rows in their order on screen. The cast holds because syncRows is what fills list_, and it
// adds nothing but SegmentListRow.
std::vector<SegmentListRow*> ReelPanel::rows() {
  std::vector<SegmentListRow*> out;
  for (Gtk::Widget* child : list_.get_children()) {
    out.push_back(static_cast<SegmentListRow*>(child));
  }
  return out;
}

// Null for an unknown id and also for a segment whose row is still waiting for an idle turn.
SegmentListRow* ReelPanel::rowFor(const std::string& segmentId) const {
  const auto it = rows_.find(segmentId);
  return it == rows_.end() ? nullptr : it->second;
}

// False as long as a further batch of rows is due.
bool ReelPanel::rowsComplete() const {
  return model_.reel() && rows_.size() == model_.reel()->segments.size() && !rowsScheduled_;
}

// Brings the rows in line with the model's segments in three steps: delete the rows of segments
// that are gone, update or build the others in order, then choose between the list and the empty
// state. Rows are matched by id, so a reordered segment keeps its widget. It can be run at any
// time, since it reads everything anew from the model.
void ReelPanel::syncRows() {
  const auto& reel = model_.reel();
  const std::vector<ReelSegment> ordered =
      reel ? orderedSegments(reel->segments.items()) : std::vector<ReelSegment>{};
  const auto numbers = clipNumbers(ordered);
  std::map<std::string, std::vector<ReelIssue>> issuesOf;
  // Issues without a segment id are left to showWholeReelIssues.
  for (const ReelIssue& issue : model_.issues()) {
    if (issue.segmentId) issuesOf[*issue.segmentId].push_back(issue);
  }
  const bool manySources = model_.sources().size() > 1;

  // Rows of segments that are gone.
  std::set<std::string> ids;
  for (const ReelSegment& segment : ordered) ids.insert(segment.id);
  for (auto it = rows_.begin(); it != rows_.end();) {
    if (ids.contains(it->first)) {
      ++it;
      continue;
    }
    list_.remove(*it->second);
    delete it->second;
    // erase gives the next valid iterator; the widget is deleted first, while the entry still
    // points to it.
    it = rows_.erase(it);
  }

  // A copy of the list's order, kept in step below, so that checking a row's place does not need
  // to ask the container each time.
  std::vector<Gtk::Widget*> shown = list_.get_children();
  std::size_t built = 0;
  // Counts only rows that exist, unlike i: if the second of three segments has no row yet, the
  // third has index 2 but place 1.
  std::size_t place = 0;
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    const ReelSegment& segment = ordered[i];
    SegmentRowProps props;
    props.index = i;
    props.segment = segment;
    props.clipNumber = numbers[i];
    if (manySources) props.sourceLabel = sourceLabel(model_.sources(), segment.assetId);
    props.selected = model_.selectedSegmentId() == segment.id;
    if (const auto found = issuesOf.find(segment.id); found != issuesOf.end()) {
      props.issues = found->second;
    }
    SegmentListRow* row = rowFor(segment.id);
    if (!row) {
      // The first rows come at once, the others on the next turns.
      if (built >= kRowsPerTurn) {
        // With 25 new segments this pass builds 10, the next 10 and the last 5. The loop goes on
        // instead of stopping, so existing rows further down are still updated and placed.
        scheduleRows();
        continue;
      }
      ++built;
      row = Gtk::make_managed<SegmentListRow>(texts_, std::move(props), actions_);
      rows_.emplace(segment.id, row);
      list_.pack_start(*row, Gtk::PACK_SHRINK);
      startDrag(*row);
      // pack_start has put the row at the end; the copy gets it at the place where reorder_child
      // moves it.
      shown.insert(shown.begin() + static_cast<std::ptrdiff_t>(std::min(place, shown.size())), row);
      list_.reorder_child(*row, static_cast<int>(place));
    } else {
      row->update(props);
      // Moved only when it is not in its place already.
      if (place >= shown.size() || shown[place] != row) {
        list_.reorder_child(*row, static_cast<int>(place));
        shown = list_.get_children();
      }
    }
    ++place;
  }
  // Taken from the segments and not from the rows, so the empty state does not appear while rows
  // are still waiting to be built.
  const bool any = !ordered.empty();
  list_.set_visible(any);
  empty_->set_visible(!any);
}

// At most one turn is pending, however many rows ask for it. The low priority lets input and
// drawing go first.
void ReelPanel::scheduleRows() {
  if (rowsScheduled_) return;
  rowsScheduled_ = true;
  Glib::signal_idle().connect_once(
      [this, alive = std::weak_ptr<bool>(life_)] {
        if (alive.expired()) return;
        // Cleared before syncRows, which may need to schedule the next batch; otherwise that
        // request would be ignored and the remaining rows would not follow.
        rowsScheduled_ = false;
        syncRows();
      },
      Glib::PRIORITY_LOW);
}

// The handle starts the drag and the whole row accepts the drop. No data is transferred: dragFrom_
// holds the place the drag started from, within this panel.
void ReelPanel::startDrag(SegmentListRow& row) {
  const std::vector<Gtk::TargetEntry> targets{
      Gtk::TargetEntry(kRowTarget, Gtk::TARGET_SAME_APP, 0)};
  row.handle().drag_source_set(targets, Gdk::BUTTON1_MASK, Gdk::ACTION_MOVE);
  // The index is read when the drag begins, since the row may have changed its place after it was
  // connected.
  row.handle().signal_drag_begin().connect(
      [this, &row](const Glib::RefPtr<Gdk::DragContext>&) { dragFrom_ = row.props().index; });
  row.handle().signal_drag_end().connect(
      [this](const Glib::RefPtr<Gdk::DragContext>&) { dragFrom_.reset(); });
  // The default drop handling is left out, so the handler below has to finish the drag itself.
  row.drag_dest_set(targets, Gtk::DEST_DEFAULT_MOTION | Gtk::DEST_DEFAULT_HIGHLIGHT,
                    Gdk::ACTION_MOVE);
  row.signal_drag_drop().connect(
      [this, &row](const Glib::RefPtr<Gdk::DragContext>& context, int, int, guint time) {
        // Copied first, because the end of the drag resets dragFrom_. Without a start in this
        // panel the drop is reported as failed; dropping row 0 on row 2 calls reorder(0, 2).
        const auto from = dragFrom_;
        context->drag_finish(from.has_value(), false, time);
        if (from) model_.reorder(*from, row.props().index);
        // Tells GTK that the drop was handled here; the false below connects the handler before
        // the default one.
        return true;
      },
      false);
}

void ReelPanel::showWholeReelIssues() {
  std::vector<ReelIssue> whole;
  for (const ReelIssue& issue : model_.issues()) {
    if (!issue.segmentId) whole.push_back(issue);
  }
  // update comes here at every change of the reel, and mostly equal lists leave the lines as they
  // are.
  if (whole == shownWholeReelIssues_) return;
  shownWholeReelIssues_ = whole;
  for (Gtk::Widget* child : wholeReelIssues_.get_children()) {
    wholeReelIssues_.remove(*child);
    delete child;
  }
  for (const ReelIssue& issue : whole) {
    const bool error = issue.level == IssueLevel::error;
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    line->pack_start(*Gtk::make_managed<MaterialIcon>(error ? "error" : "warning", 16,
                                                      error ? kErrorColor : kWarningColor),
                     Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Label>(issue.message);
    text->set_xalign(0);
    text->set_line_wrap(true);
    styleLabel(*text, {.size = 12});
    line->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    wholeReelIssues_.pack_start(*line, Gtk::PACK_SHRINK);
    line->show_all();
  }
}

std::vector<std::string> ReelPanel::wholeReelIssueTexts() const {
  std::vector<std::string> out;
  for (const ReelIssue& issue : shownWholeReelIssues_) out.push_back(issue.message);
  return out;
}

// Uses only the remembered answers and does not touch the disk. A path that has not been checked
// yet counts as missing, so the row stays hidden until the check has found the file.
void ReelPanel::showLastRender() {
  const auto path = model_.lastRenderPath();
  const auto known = path ? renderExists_.find(*path) : renderExists_.end();
  const bool shown = known != renderExists_.end() && known->second;
  if (shown) lastRenderPath_.set_text(*path);
  lastRender_.set_visible(shown);
}

// Shows the last known answer at once, then looks for the file in the background and shows the
// result. Only one check runs at a time: three calls during a check lead to a single further one,
// which uses the path the model has by then.
void ReelPanel::checkLastRender() {
  showLastRender();
  const auto path = model_.lastRenderPath();
  if (!path) return;
  if (renderCheckRunning_) {
    renderCheckAgain_ = true;
    return;
  }
  renderCheckRunning_ = true;
  runInBackground(
      [path = *path] {
        // With an error code a path that cannot be read gives false instead of an exception.
        std::error_code error;
        return std::filesystem::is_regular_file(path, error);
      },
      [this, alive = std::weak_ptr<bool>(life_), path = *path](const Result<bool>& exists) {
        if (alive.expired()) return;
        renderCheckRunning_ = false;
        // Stored under the path that was checked, so an answer arriving after the model has a
        // newer path is not mistaken for that one's.
        renderExists_[path] = exists.ok() && exists.value();
        showLastRender();
        // The flag is cleared before the new check, so it does not repeat by itself.
        if (std::exchange(renderCheckAgain_, false)) checkLastRender();
      });
}

}  // namespace tandrel
