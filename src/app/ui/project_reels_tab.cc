/*
 * Shows the reels of one project: a toolbar to create, bulk-clip and export them above a column
 * holding either one card per reel or an empty-state view. The owner pushes data in through
 * setReels() and setSources(), and rebuildList() brings the column in line, reusing cards by
 * position. Each card redraws itself from its summary and has its render file looked up in the
 * background, drawing again when the answer comes. Dialogs and actions can finish after their
 * widget is gone, so callbacks that return to it test a WeakWidget or a shared alive flag first.
 */
#include "app/ui/project_reels_tab.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/scrolledwindow.h>
#include <sys/stat.h>

#include <tuple>
#include <utility>

#include "app/reel_actions.h"
#include "app/routes.h"
#include "app/ui/reel_card_menu.h"
#include "app/ui/reel_start_dialogs.h"
#include "app/ui/start_from_source.h"
#include "controls/brand_colors.h"
#include "controls/ui/accent_button.h"
#include "controls/ui/empty_state_view.h"
#include "controls/ui/gradient_button.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/option_tile.h"
#include "controls/ui/run_with_error_snack_bar.h"
#include "controls/ui/status_badge.h"
#include "controls/ui/weak_widget.h"
#include "core/container.h"
#include "core/formatting.h"
#include "core/main_loop.h"
#include "core/reel_repository.h"
#include "core/shell_providers.h"
#include "l10n/app_localizations.h"
#include "media/project_providers.h"
#include "render/ui/export_dialog.h"
#include "timeline/reel.h"
#include "timeline/reel_records.h"

namespace tandrel {

namespace {

constexpr Rgba kRenderedGreen = rgbHex(0x34C759);

// get_children() returns a separate vector, so removing inside the loop does not disturb the
// iteration. The children are deleted, not just detached, so a caller must reset the pointers it
// kept to them.
void clearChildren(Gtk::Container& box) {
  for (Gtk::Widget* child : box.get_children()) {
    box.remove(*child);
    delete child;
  }
}

// No path, an empty path, a failed stat and anything but a regular file, such as a directory,
// count as no render. The && chain keeps S_ISREG from reading info before stat has filled it.
bool renderFileExists(const std::optional<std::string>& path) {
  struct stat info {};
  return path && !path->empty() && ::stat(path->c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The bulk clipping choice: with AI or by hand. Options whose dialog is not
// available are disabled and say so.
class BulkModeChoiceDialog : public SharedDialog {
 public:
  BulkModeChoiceDialog(Gtk::Widget& context, bool aiAvailable, bool manualAvailable,
                       std::function<void(std::optional<bool>)> onResult)
      : SharedDialog(context, AppLocalizations::of(context).bulkClip(), std::string(), false),
        onResult_(std::move(onResult)) {
    set_name("bulk-mode-choice-dialog");
    if (auto* actions = get_action_area()) actions->hide();
    const auto texts = AppLocalizations::of(context);
    for (auto [icon, title, subtitle, available, answer] :
         {std::tuple{"auto_awesome", texts.clipModeWithAi(), texts.aiBulkClipDescription(),
                     aiAvailable, true},
          std::tuple{"notes", texts.manualBulkClip(), texts.manualBulkClipDescription(),
                     manualAvailable, false}}) {
      // The structured binding is copied by an init-capture because C++17 lambdas cannot capture
      // it directly. The choice is stored before accept(), since answered() passes answer_ on.
      auto* tile = Gtk::make_managed<OptionTile>(icon, title, subtitle, [this, answer = answer] {
        answer_ = answer;
        accept();
      });
      // A way whose dialog is missing cannot be taken.
      tile->set_sensitive(available);
      if (!available) tile->set_tooltip_text(texts.featureNotAvailableYet());
      body().pack_start(*tile, Gtk::PACK_SHRINK);
    }
    body().show_all();
  }
  // Done while this class is still intact; from the base destructor a call to answered() would no
  // longer reach the override below.
  ~BulkModeChoiceDialog() override { answerIfOpen(); }

 protected:
  // The callback is swapped for null before it runs, so the result is delivered at most once.
  // Leaving without a choice gives nullopt, as opposed to false for clipping by hand.
  void answered(bool confirmed) override {
    if (auto done = std::exchange(onResult_, nullptr)) done(confirmed ? answer_ : std::nullopt);
  }

 private:
  std::optional<bool> answer_;
  std::function<void(std::optional<bool>)> onResult_;
};

}  // namespace

ReelListRow::ReelListRow(tandrel::Container& container, std::string projectId, ReelSummary summary,
                         Navigate navigate)
    : container_(container),
      projectId_(std::move(projectId)),
      summary_(std::move(summary)),
      navigate_(std::move(navigate)) {
  get_style_context()->add_class("action-card");
  get_style_context()->add_class("reel-list-row");
  row_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  row_->set_border_width(12);
  add(*row_);
  // rendered_ is still empty here, so the row starts with the draft badge until checkRender()
  // finds the file.
  rebuild();
  checkRender();
}

// A pending check shares ownership of the flag and can read it after the row has been freed.
ReelListRow::~ReelListRow() { *alive_ = false; }

// An equal summary costs no redraw, and a new title alone keeps the known render state. On a
// rendered reel whose path goes from a.mp4 to b.mp4, rendered_ is reset, the row shows draft, and
// the rendered badge returns once b.mp4 is found.
void ReelListRow::setSummary(const ReelSummary& summary) {
  if (summary == summary_) return;
  const bool renderChanged =
      summary.status != summary_.status || summary.lastRenderPath != summary_.lastRenderPath;
  summary_ = summary;
  if (renderChanged) rendered_.reset();
  rebuild();
  if (renderChanged) checkRender();
}

// The early exit does not redraw: both callers have just run rebuild() with rendered_ empty, which
// draws the same draft badge as false.
void ReelListRow::checkRender() {
  if (summary_.status != "rendered") {
    rendered_ = false;
    return;
  }
  runInBackground(
      [path = summary_.lastRenderPath] { return renderFileExists(path); },
      [this, alive = alive_, path = summary_.lastRenderPath](const Result<bool>& exists) {
        // The flag has to be tested before any member is read. A different path means the row has
        // been given another summary since, so the late answer is dropped.
        if (!*alive || path != summary_.lastRenderPath) return;
        rendered_ = exists.ok() && exists.value();
        rebuild();
      });
}

// Deletes and recreates every widget inside row_, so a pointer such as revealButton() holds only
// until the next changed summary or finished check.
void ReelListRow::rebuild() {
  const auto texts = AppLocalizations::of(*this);
  clearChildren(*row_);
  reveal_ = nullptr;
  const bool video = summary_.kind == ReelKind::video;
  row_->pack_start(*Gtk::make_managed<MaterialIcon>(video ? "video_library" : "smart_display", 24),
                   Gtk::PACK_SHRINK);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  auto* title = Gtk::make_managed<Gtk::Label>(summary_.title);
  title->set_xalign(0);
  title->set_ellipsize(Pango::ELLIPSIZE_END);
  title->get_style_context()->add_class("title-small");
  auto* subtitle = Gtk::make_managed<Gtk::Label>(texts.reelSummaryLine(
      std::string(reelAspectLabel(summary_.aspect)), static_cast<int>(summary_.segmentCount),
      formatTimecode(summary_.totalMs, false)));
  subtitle->set_xalign(0);
  subtitle->get_style_context()->add_class("body-small");
  column->pack_start(*title, Gtk::PACK_SHRINK);
  column->pack_start(*subtitle, Gtk::PACK_SHRINK);
  row_->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
  if (video) {
    auto* badge = Gtk::make_managed<StatusBadge>(texts.video());
    badge->set_valign(Gtk::ALIGN_CENTER);
    badge->set_margin_end(6);
    row_->pack_start(*badge, Gtk::PACK_SHRINK);
  }
  // Empty, while the check is running, and false look the same: the draft badge and no reveal
  // button.
  if (rendered_.value_or(false)) {
    auto* badge = Gtk::make_managed<StatusBadge>(texts.rendered(), kRenderedGreen);
    badge->set_valign(Gtk::ALIGN_CENTER);
    row_->pack_start(*badge, Gtk::PACK_SHRINK);
    reveal_ = Gtk::make_managed<Gtk::Button>();
    reveal_->set_relief(Gtk::RELIEF_NONE);
    reveal_->add(*Gtk::make_managed<MaterialIcon>("folder_open", 18));
    nameIconButton(*reveal_, texts.showRenderedFile());
    reveal_->signal_clicked().connect([this] { revealReelRender(summary_); });
    row_->pack_start(*reveal_, Gtk::PACK_SHRINK);
  } else {
    auto* badge = Gtk::make_managed<StatusBadge>(texts.draft());
    badge->set_valign(Gtk::ALIGN_CENTER);
    row_->pack_start(*badge, Gtk::PACK_SHRINK);
  }
  auto* menuButton = Gtk::make_managed<Gtk::MenuButton>();
  menuButton->set_relief(Gtk::RELIEF_NONE);
  menuButton->add(*Gtk::make_managed<MaterialIcon>("more_vert", 18));
  auto* menu = Gtk::make_managed<Gtk::Menu>();
  for (const auto& item : reelCardMenuItems(*this, container_)) {
    auto* entry = Gtk::make_managed<Gtk::MenuItem>(item.label);
    entry->set_sensitive(item.enabled);
    if (!item.enabled) entry->set_tooltip_text(item.disabledReason);
    // The action is copied because the handler outlives the item list, while summary_ is read on
    // activation and so is the current one.
    entry->signal_activate().connect([this, action = item.action] {
      const WeakWidget weak(*this);
      handleReelMenuAction(summary_, *this, container_, action, [weak](Result<void> result) {
        // The action may report after the row is gone. The finished result is wrapped as an action
        // that completes at once, which lets runWithErrorSnackBar show its failure.
        Gtk::Widget* shown = weak.get();
        if (!result.ok() && shown != nullptr && weak.mounted()) {
          runWithErrorSnackBar(*shown, [result](const auto& done) { done(result); });
        }
      });
    });
    menu->append(*entry);
  }
  menu->show_all();
  menuButton->set_popup(*menu);
  trackMenu(*menu);
  row_->pack_start(*menuButton, Gtk::PACK_SHRINK);
  row_->show_all();
}

// Without a navigate callback the click is reported as not handled.
bool ReelListRow::onCardClicked() {
  if (!navigate_) return false;
  navigate_(summary_.kind == ReelKind::video ? reelEditRoute(projectId_, summary_.id)
                                             : reelRoute(projectId_, summary_.id));
  return true;
}

ProjectReelsTab::ProjectReelsTab(tandrel::Container& container, std::string projectId,
                                 Navigate navigate)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      container_(container),
      projectId_(std::move(projectId)),
      navigate_(std::move(navigate)) {
  set_name("project-reels-tab");
  set_border_width(16);
  const auto texts = AppLocalizations::of(*this);
  auto* toolbar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  newReel_ = Gtk::make_managed<AccentButton>(texts.newReel(), "add", [this] {
    // If the title is asked for after the tab is gone, the flow is answered with nullopt rather
    // than left waiting.
    const WeakWidget weak(*this);
    runWithErrorSnackBar(*this, createReelAndOpen(
                                    container_.read(reelRepositoryProvider), projectId_,
                                    static_cast<int>(reels_.size()),
                                    [weak](const std::string& title, auto answer) {
                                      Gtk::Widget* shown = weak.get();
                                      if (shown == nullptr) return answer(std::nullopt);
                                      showNewReelDialog(*shown, title, std::move(answer));
                                    },
                                    [weak] { return weak.mounted(); }, navigate_));
  });
  bulk_ = Gtk::make_managed<AccentButton>(
      texts.bulkClip(), "dynamic_feed", [this] { startBulkClipping(); }, false);
  exportAll_ = Gtk::make_managed<AccentButton>(
      texts.exportAllReels(), "share", [this] { exportAll(); }, false);
  exportAll_->set_sensitive(false);
  toolbar->pack_start(*newReel_, Gtk::PACK_SHRINK);
  toolbar->pack_start(*bulk_, Gtk::PACK_SHRINK);
  toolbar->pack_start(*exportAll_, Gtk::PACK_SHRINK);
  pack_start(*toolbar, Gtk::PACK_SHRINK);
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  list_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  scroller->add(*list_);
  pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
  show_all();
  rebuildList();
}

void ProjectReelsTab::setReels(const std::vector<ReelSummary>& reels) {
  reels_ = reels;
  exportAll_->set_sensitive(!reels_.empty());
  rebuildList();
}

void ProjectReelsTab::setSources(const std::vector<MediaAsset>& sources,
                                 std::optional<MediaAsset> readySource) {
  // Only the presence of a ready source alters the empty view, which has a start button or not.
  // Swapping source A for B needs no rebuild, because the button reads readySource_ when clicked.
  const bool readyChanged = readySource.has_value() != readySource_.has_value();
  sources_ = sources;
  readySource_ = std::move(readySource);
  if (reels_.empty() && readyChanged) {
    // rebuildList() returns early while the empty view is marked as shown; clearing the mark
    // forces a new one.
    emptyShown_ = false;
    rebuildList();
  }
}

void ProjectReelsTab::rebuildList() {
  if (reels_.empty()) {
    if (emptyShown_) return;
    clearChildren(*list_);
    // clearChildren() has just deleted the rows these pointers refer to.
    rows_.clear();
    const auto texts = AppLocalizations::of(*this);
    GradientButton* start = nullptr;
    if (readySource_) {
      start = Gtk::make_managed<GradientButton>(texts.makeClips(), "content_cut", [this] {
        if (readySource_) startFromSource(*this, container_, *readySource_, navigate_);
      });
      start->set_name("reels-start-cutting");
    }
    auto* empty = Gtk::make_managed<EmptyStateView>("content_cut", texts.noReelsYet(),
                                                    texts.reelsEmptyHint(), start);
    empty->set_name("reels-empty");
    list_->pack_start(*empty, Gtk::PACK_EXPAND_WIDGET);
    list_->show_all();
    emptyShown_ = true;
    return;
  }
  if (emptyShown_) {
    clearChildren(*list_);
    emptyShown_ = false;
  }
  // Rows are kept by position and updated in place.
  while (rows_.size() > reels_.size()) {
    // Surplus rows go from the end. With three rows and two reels left, row 2 is deleted and rows
    // 0 and 1 take the remaining summaries; if the first reel was the one removed, row 0 now shows
    // the former second. A row pointer therefore does not stand for a fixed reel.
    list_->remove(*rows_.back());
    delete rows_.back();
    rows_.pop_back();
  }
  for (std::size_t i = 0; i < reels_.size(); ++i) {
    if (i < rows_.size()) {
      rows_[i]->setSummary(reels_[i]);
    } else {
      auto* row = Gtk::make_managed<ReelListRow>(container_, projectId_, reels_[i], navigate_);
      rows_.push_back(row);
      list_->pack_start(*row, Gtk::PACK_SHRINK);
      row->show_all();
    }
  }
}

void ProjectReelsTab::exportAll() { exportProjectReels(*this, container_, reels_); }

SharedDialog* ProjectReelsTab::startBulkClipping() {
  // Both are read once, so the enabled tiles and the later call rest on the same values.
  const auto aiOpener = container_.read(aiClippingOpenerProvider);
  const auto bulkDialog = container_.read(bulkClippingDialogProvider);
  auto* dialog = new BulkModeChoiceDialog(
      *this, static_cast<bool>(aiOpener), static_cast<bool>(bulkDialog),
      [this, weak = WeakWidget(*this), aiOpener, bulkDialog](std::optional<bool> withAi) {
        // The tab may be gone when the choice arrives, so weak is tested before any member is
        // used.
        if (!withAi || !weak.mounted()) return;
        if (*withAi) {
          if (aiOpener) aiOpener(*this, projectId_, std::nullopt);
          return;
        }
        std::vector<MediaAsset> usable;
        // sources_ is read when the answer comes, not when the dialog opens. Durations below 1 ms
        // are left out: of 0, 1 and 4000 the last two stay. If none stays, a message takes the
        // place of the clipping dialog.
        for (const auto& source : sources_) {
          if (source.durationMs >= 1) usable.push_back(source);
        }
        if (usable.empty()) {
          showMessageSnackBar(*this, AppLocalizations::of(*this).importSourceVideoFirst(), true);
          return;
        }
        if (bulkDialog) bulkDialog(*this, projectId_, usable, static_cast<int>(reels_.size()));
      });
  dialog->show();
  return dialog;
}

}  // namespace tandrel
