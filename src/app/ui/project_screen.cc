/*
 * Shows one project: a spinner until its data is known, then a not-found view or a page with a
 * header, a first-steps banner and three tabs. Four subscriptions each store their latest value
 * and call update(), which swaps the body, builds the page once and then pushes the stored values
 * into it. A new transcript can also start the clipping flow by itself through onTranscribed().
 * The page's widgets are held as raw pointers that are valid only while body_ is that page.
 */
#include "app/ui/project_screen.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/notebook.h>
#include <gtkmm/spinner.h>

#include "app/ui/add_source_files.h"
#include "app/ui/job_views.h"
#include "app/ui/project_reels_tab.h"
#include "app/ui/route_pages.h"
#include "app/ui/sources_panel.h"
#include "app/ui/start_from_source.h"
#include "app/ui/transcription_ui_context.h"
#include "controls/ui/confirm_dialog.h"
#include "controls/ui/count_badge_label.h"
#include "controls/ui/empty_state_view.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/run_with_error_snack_bar.h"
#include "controls/ui/weak_widget.h"
#include "core/app_failure.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/formatting.h"
#include "core/job_queue.h"
#include "core/main_loop.h"
#include "core/project_repository.h"
#include "core/reveal_in_file_manager.h"
#include "core/shell_providers.h"
#include "l10n/app_localizations.h"
#include "media/media_import_service.h"
#include "media/media_providers.h"
#include "media/project_providers.h"
#include "media/transcription_triggers.h"

namespace tandrel {

namespace {

Gtk::Button* headerIconButton(const std::string& icon, const std::string& tooltip) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->set_relief(Gtk::RELIEF_NONE);
  button->add(*Gtk::make_managed<MaterialIcon>(icon, 20));
  nameIconButton(*button, tooltip);
  return button;
}

Gtk::Widget* tabLabel(const std::string& icon, Gtk::Widget* label) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  box->pack_start(*Gtk::make_managed<MaterialIcon>(icon, 16), Gtk::PACK_SHRINK);
  box->pack_start(*label, Gtk::PACK_SHRINK);
  box->show_all();
  return box;
}

}  // namespace

ProjectScreen::ProjectScreen(tandrel::Container& container, std::string projectId,
                             std::function<void(const std::string&)> navigate)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      container_(container),
      projectId_(std::move(projectId)),
      navigate_(std::move(navigate)) {
  set_name("project-screen");
  auto* spinner = Gtk::make_managed<Gtk::Spinner>();
  spinner->start();
  spinner->set_halign(Gtk::ALIGN_CENTER);
  spinner->set_valign(Gtk::ALIGN_CENTER);
  // body_ has to be set before the subscriptions start, because update() removes and deletes
  // whatever it points at.
  body_ = spinner;
  pack_start(*spinner, Gtk::PACK_EXPAND_WIDGET);
  // project_ is an optional inside an optional: the outer one is empty until the first report, the
  // inner one when there is no such project. A failed read also empties the inner one and so leads
  // to the not-found view.
  projectSub_ = container_.read(projectProvider(projectId_))
                    ->listen([this](const Result<std::optional<Project>>& project) {
                      project_ = project.ok() ? project.value() : std::nullopt;
                      update();
                    });
  reelsSub_ = container_.read(reelSummariesProvider(projectId_))
                  ->listen([this](const Result<std::vector<ReelSummary>>& reels) {
                    // A failure counts as an empty list, which still fills the optional and lets
                    // update() build the page.
                    reels_ = reels.ok() ? reels.value() : std::vector<ReelSummary>();
                    update();
                  });
  sourcesSub_ = container_.read(projectAssetsProvider(projectId_))
                    ->listen([this](const Result<std::vector<MediaAsset>>& sources) {
                      sources_ = sources.ok() ? sources.value() : std::vector<MediaAsset>();
                      update();
                    });
  transcribedSub_ = container_.read(transcribedAssetIdsProvider(projectId_))
                        ->listen([this](const Result<std::set<std::string>>& ids) {
                          transcribed_ = ids.ok() ? ids.value() : std::set<std::string>();
                          // The page is brought up to date before onTranscribed() may start a flow
                          // over it; both read the transcribed_ just stored.
                          update();
                          onTranscribed();
                        });
  show_all();
}

ProjectScreen::~ProjectScreen() = default;

int ProjectScreen::currentTab() const { return tabs_ ? tabs_->get_current_page() : -1; }

Gtk::Widget* ProjectScreen::tabPage(int tab) const {
  return tabs_ ? tabs_->get_nth_page(tab) : nullptr;
}

void ProjectScreen::selectTab(int tab) {
  if (tabs_) tabs_->set_current_page(tab);
}

// Only the sources tab (0) and the reels tab (1) have a badge; another index, or a page that is
// not built, gives an empty string.
std::string ProjectScreen::tabBadge(int tab) const {
  if (tab == 0 && sourcesLabel_) return sourcesLabel_->badgeText();
  if (tab == 1 && reelsLabel_) return reelsLabel_->badgeText();
  return std::string();
}

void ProjectScreen::update() {
  if (!project_) return;
  if (!*project_) {
    if (notFound_) return;
    notFound_ = true;
    // Clearing built_ gives a project that appears again a fresh page.
    built_ = false;
    remove(*body_);
    delete body_;
    // These widgets were deleted with the old body. With the pointers null, currentTab(),
    // tabPage() and tabBadge() answer that there is no page.
    tabs_ = nullptr;
    sourcesLabel_ = reelsLabel_ = nullptr;
    backup_ = nullptr;
    banner_ = nullptr;
    reelsTab_ = nullptr;
    sourcesPanel_ = nullptr;
    auto* empty = Gtk::make_managed<EmptyStateView>(
        "folder_off", AppLocalizations::of(*this).projectNotFound(), std::string());
    empty->set_name("project-not-found");
    body_ = empty;
    pack_start(*empty, Gtk::PACK_EXPAND_WIDGET);
    empty->show_all();
    return;
  }
  // Reels must be known before building, since build() picks the first tab from them. Sources and
  // transcripts are not waited for and fill in on a later update.
  if (!reels_) return;
  if (!built_) build();
  const int reelCount = static_cast<int>(reels_->size());
  title_->set_text((*project_)->name);
  sourcesLabel_->setCount(static_cast<int>(sources_.size()));
  reelsLabel_->setCount(reelCount);
  // Has to follow build(), whose show_all() makes the banner visible whatever the reel count.
  banner_->set_visible(reelCount == 0);
  banner_->setProject(FirstStepsInput{.loading = false,
                                      .hasReel = reelCount > 0,
                                      .sources = sources_,
                                      .transcribedAssetIds = transcribed_});
  // Reels go first, because setSources() looks at the tab's reel list to decide whether the empty
  // view needs rebuilding.
  reelsTab_->setReels(*reels_);
  reelsTab_->setSources(sources_, readySource(sources_, transcribed_));
}

void ProjectScreen::build() {
  const auto texts = AppLocalizations::of(*this);
  built_ = true;
  notFound_ = false;
  // The old body is the spinner or, for a project that came back, the not-found view.
  remove(*body_);
  delete body_;
  auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  body_ = page;

  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
  header->set_border_width(8);
  auto* back = headerIconButton("arrow_back", texts.onboardingBack());
  back->signal_clicked().connect([this] { navigate_("/projects"); });
  header->pack_start(*back, Gtk::PACK_SHRINK);
  title_ = Gtk::make_managed<Gtk::Label>();
  title_->set_xalign(0);
  title_->set_ellipsize(Pango::ELLIPSIZE_END);
  title_->get_style_context()->add_class("title-medium");
  header->pack_start(*title_, Gtk::PACK_EXPAND_WIDGET);
  backup_ = headerIconButton("cloud_upload", texts.backupProjectToDrive());
  backup_->set_name("project-backup");
  backup_->signal_clicked().connect([this] { backUpToDrive(); });
  auto* clean = headerIconButton("cleaning_services", texts.clearCacheMenu());
  clean->set_name("project-clear-cache");
  clean->signal_clicked().connect([this] { clearCacheAndAnalyse(); });
  auto* folder = headerIconButton("folder_open", texts.openFolderInFileManager());
  folder->signal_clicked().connect([this] {
    // The project is looked up at click time, as it may have changed or gone since the page was
    // built. Its path is copied for the background task, whose outcome is ignored.
    if (!project_ || !*project_) return;
    runInBackground([path = (*project_)->rootPath] { revealInFileManager(path); },
                    [](const Result<void>&) {});
  });
  header->pack_start(*backup_, Gtk::PACK_SHRINK);
  header->pack_start(*clean, Gtk::PACK_SHRINK);
  header->pack_start(*folder, Gtk::PACK_SHRINK);
  header->set_margin_end(8);
  page->pack_start(*header, Gtk::PACK_SHRINK);

  banner_ = Gtk::make_managed<ProjectFirstStepsBanner>(
      container_,
      ProjectFirstStepsBanner::Actions{
          .importVideo =
              [this] {
                if (!project_ || !*project_) return;
                addSourceFiles(*this, container_, *container_.read(messengerProvider), **project_);
              },
          .transcribe =
              [this](const std::vector<MediaAsset>& sources) {
                // Starts one transcription at most, for the first source with a positive duration.
                // With durations 0, 5000 and 8000 that is the second; with no positive one nothing
                // happens.
                for (const auto& source : sources) {
                  if (source.durationMs > 0) {
                    autoTranscribeAsset(transcriptionUiContextOf(*this), container_, source);
                    return;
                  }
                }
              },
          .makeClips =
              [this](const MediaAsset&) {
                // The source passed in is ignored; readySource() picks again from the current
                // lists, as update() does for the reels tab.
                if (auto ready = readySource(sources_, transcribed_)) startFrom(*ready);
              }});
  page->pack_start(*banner_, Gtk::PACK_SHRINK);

  tabs_ = Gtk::make_managed<Gtk::Notebook>();
  tabs_->set_scrollable(true);
  sourcesPanel_ = Gtk::make_managed<SourcesPanel>(container_, projectId_, navigate_);
  sourcesLabel_ = Gtk::make_managed<CountBadgeLabel>(texts.sources(), 0);
  tabs_->append_page(*sourcesPanel_, *tabLabel("movie", sourcesLabel_));
  reelsTab_ = Gtk::make_managed<ProjectReelsTab>(container_, projectId_, navigate_);
  reelsLabel_ = Gtk::make_managed<CountBadgeLabel>(texts.reelsOption(), 0);
  tabs_->append_page(*reelsTab_, *tabLabel("content_cut", reelsLabel_));
  Gtk::Widget* studio = nullptr;
  if (auto builder = container_.read(aiStudioPanelProvider))
    studio = builder(container_, projectId_);
  // Covers both a missing builder and one that returns null, so the third tab exists either way.
  if (studio == nullptr) studio = buildPlaceholderPage("AI Studio", "projectId = " + projectId_);
  tabs_->append_page(*studio,
                     *tabLabel("auto_awesome", Gtk::make_managed<Gtk::Label>("AI Studio")));
  page->pack_start(*tabs_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(*page, Gtk::PACK_EXPAND_WIDGET);
  page->show_all();
  // Comes after show_all(), as GtkNotebook does not switch to a page whose child is hidden. With
  // reels the reels tab (1) opens, otherwise sources (0); later updates leave the user's choice
  // alone.
  tabs_->set_current_page(reels_ && !reels_->empty() ? 1 : 0);
}

// An empty count means the reels are not loaded yet, as distinct from zero reels. A returned asset
// starts the flow marked as coming from the watch, so that its end is reported back.
void ProjectScreen::onTranscribed() {
  const std::optional<int> reelCount =
      reels_ ? std::optional<int>(static_cast<int>(reels_->size())) : std::nullopt;
  if (auto fresh = freshTranscripts_.onTranscribed(transcribed_, reelCount, sources_)) {
    startFrom(*fresh, true);
  }
}

void ProjectScreen::startFrom(const MediaAsset& asset, bool fromTranscriptWatch) {
  // Outside a window get_toplevel() returns the topmost widget rather than null, hence the second
  // test. The watch is told here that the dialog is closed, because no closing callback will
  // follow.
  if (!get_toplevel() || !get_toplevel()->get_is_toplevel()) {
    if (fromTranscriptWatch) freshTranscripts_.dialogClosed();
    return;
  }
  const WeakWidget weak(*this);
  startFromSource(*this, container_, asset, navigate_, [this, weak, fromTranscriptWatch] {
    // freshTranscripts_ is a member, so the screen must still exist when the flow reports its end.
    if (fromTranscriptWatch && weak.get() != nullptr) freshTranscripts_.dialogClosed();
  });
}

void ProjectScreen::backUpToDrive() {
  if (!project_ || !*project_) return;
  const auto backup = container_.read(driveProjectBackupProvider);
  const WeakWidget weak(*this);
  // Copied now, because the message is built after the backup ends, when project_ may have
  // changed.
  const std::string name = (*project_)->name;
  // Without a backup function, an action that fails at once takes its place, so both cases report
  // errors the same way.
  AsyncAction action = backup.backUp
                           ? backup.backUp(projectId_)
                           : AsyncAction([texts = AppLocalizations::of(*this)](const auto& done) {
                               done(Result<void>::failure(std::make_exception_ptr(
                                   ValidationFailure(texts.driveSignInRequired()))));
                             });
  runWithErrorSnackBar(*this, action, [weak, name](bool ok) {
    Gtk::Widget* shown = weak.get();
    if (!ok || shown == nullptr || !weak.mounted()) return;
    showMessageSnackBar(*shown, AppLocalizations::of(*shown).backupSavedToDrive("Quorvel/" + name +
                                                                                "/project.json"));
  });
}

void ProjectScreen::clearCacheAndAnalyse() {
  const auto texts = AppLocalizations::of(*this);
  const WeakWidget weak(*this);
  showConfirmDialog(
      *this, texts.clearProjectCacheQuestion(), texts.clearProjectCacheDescription(),
      texts.clearCacheConfirm(), [this, weak](bool confirmed) {
        if (!confirmed || weak.get() == nullptr) return;
        auto repository = container_.read(projectRepositoryProvider);
        // Shared by the worker, which writes it, and the completion callback, which reads it; both
        // run on after this handler has returned.
        auto freed = std::make_shared<int64_t>(0);
        runWithErrorSnackBar(
            *this, backgroundAction([repository, id = projectId_, freed] {
              *freed = repository->clearCache(id);
            }),
            [this, weak, freed](bool ok) {
              if (!ok || weak.get() == nullptr) return;
              auto service = container_.read(mediaImportServiceProvider);
              // Reached only once clearing has succeeded, with the sources known at that moment.
              // The screen only has to exist for the analysis to start; the message also needs it
              // mounted.
              for (const auto& source : sources_) (void)service->analyzeAsset(source);
              if (weak.mounted()) {
                showMessageSnackBar(
                    *this, AppLocalizations::of(*this).cacheClearedRebuilding(formatBytes(*freed)));
              }
            });
      });
}

}  // namespace tandrel
