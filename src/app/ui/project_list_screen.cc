/*
 * Shows the project list and starts what a user can do with it: search, sort, create, import,
 * rename, delete and restore. Results from the provider enter through projectsChanged, which keeps
 * the full list in all_. refreshBody derives shown_ from it with the query and the sort, picks the
 * welcome view, the no-match view or the grid, and showBody swaps a new view in; a changed query
 * or sort takes the same path without another read. Work that finishes later holds the screen by a
 * weak reference and looks it up again before touching it.
 */
#include "app/ui/project_list_screen.h"

#include <gtkmm.h>

#include "app/project_list_providers.h"
#include "app/routes.h"
#include "app/ui/project_backup_dialog.h"
#include "app/ui/project_card.h"
#include "app/ui/project_dialogs.h"
#include "app/ui/project_grid.h"
#include "app/ui/welcome_view.h"
#include "controls/guarded_action.h"
#include "controls/shortcut_commands.h"
#include "controls/ui/app_shortcuts_scope.h"
#include "controls/ui/async_value_view.h"
#include "controls/ui/confirm_dialog.h"
#include "controls/ui/empty_state_view.h"
#include "controls/ui/gradient_button.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/run_with_error_snack_bar.h"
#include "controls/ui/text_input_dialog.h"
#include "controls/ui/weak_widget.h"
#include "core/app_failure.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/file_picker.h"
#include "core/media_kind.h"
#include "core/project_repository.h"
#include "core/reveal_in_file_manager.h"
#include "core/shell_providers.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "media/media_import_service.h"
#include "media/media_providers.h"
#include "media/ui/import_source_dialog.h"

namespace tandrel {
namespace {

constexpr int kHeaderHeight = 72;
constexpr int kSearchWidth = 260;

// The screen behind a weak reference, while it is still shown.
ProjectListScreen* shownScreen(const WeakWidget& weak) {
  // A null result tells the caller to drop its answer. The lookup is repeated after each wait,
  // because a pointer obtained before it may dangle.
  if (!weak.mounted()) return nullptr;
  return dynamic_cast<ProjectListScreen*>(weak.get());
}

}  // namespace

ProjectListScreen::ProjectListScreen(tandrel::Container& container, NavigateTo navigate,
                                     std::optional<ProjectBackupGateway> backups)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      container_(container),
      navigate_(std::move(navigate)),
      backups_(std::move(backups)) {
  set_name("project-list-screen");
  const auto& texts = currentTexts();
  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);

  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  header->set_name("project-list-header");
  header->set_size_request(-1, kHeaderHeight);
  header->set_margin_start(24);
  header->set_margin_end(24);
  auto* title = Gtk::make_managed<Gtk::Label>(texts.navProjects());
  title->set_name("project-list-title");
  title->get_style_context()->add_class("page-title");
  title->set_xalign(0);
  header->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);

  controls_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  controls_->set_valign(Gtk::ALIGN_CENTER);
  search_ = Gtk::make_managed<Gtk::SearchEntry>();
  search_->set_name("project-search");
  search_->set_size_request(kSearchWidth, -1);
  search_->set_placeholder_text(texts.searchProjects());
  search_->signal_changed().connect([this] { setQuery(search_->get_text()); });
  controls_->pack_start(*search_, Gtk::PACK_SHRINK);

  sortButton_ = Gtk::make_managed<Gtk::MenuButton>();
  sortButton_->set_name("project-sort");
  sortButton_->get_style_context()->add_class("flat");
  sortButton_->add(*Gtk::make_managed<MaterialIcon>("sort", 20));
  nameIconButton(*sortButton_, texts.sortProjects());
  auto* sortMenu = Gtk::make_managed<Gtk::Menu>();
  Gtk::RadioMenuItem::Group group;
  const std::pair<ProjectSort, std::string> sorts[] = {
      {ProjectSort::updated, texts.sortByLastModified()},
      {ProjectSort::name, texts.sortByName()},
      {ProjectSort::created, texts.sortByDateCreated()}};
  for (const auto& [sort, label] : sorts) {
    auto* item = Gtk::make_managed<Gtk::RadioMenuItem>(group, label);
    // The name doubles as the key by which setSort finds the item to activate.
    item->set_name(textOf(sort));
    // Set before the handler is connected, so building the menu doesn't call setSort.
    item->set_active(sort == sort_);
    item->signal_toggled().connect([this, item, sort = sort] {
      // A switch within the group toggles two items, the one turned off and the one turned on;
      // only the second carries the new sort.
      if (item->get_active()) setSort(sort);
    });
    sortMenu->append(*item);
    sortItems_.push_back(item);
  }
  sortMenu->show_all();
  sortButton_->set_popup(*sortMenu);
  controls_->pack_start(*sortButton_, Gtk::PACK_SHRINK);

  restore_ = Gtk::make_managed<Gtk::Button>();
  restore_->set_name("project-restore");
  restore_->get_style_context()->add_class("flat");
  auto* restoreRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  restoreRow->pack_start(*Gtk::make_managed<MaterialIcon>("cloud_download", 18), Gtk::PACK_SHRINK);
  restoreRow->pack_start(*Gtk::make_managed<Gtk::Label>(texts.restoreProject()), Gtk::PACK_SHRINK);
  restore_->add(*restoreRow);
  restore_->set_tooltip_text(texts.restoreProjectFromDrive());
  restore_->signal_clicked().connect([this] { restoreFromDrive(); });
  controls_->pack_start(*restore_, Gtk::PACK_SHRINK);

  newProject_ = Gtk::make_managed<GradientButton>(texts.newProject(), "add",
                                                  [this] { createEmptyProject(); });
  newProject_->set_name("project-new");
  controls_->pack_start(*newProject_, Gtk::PACK_SHRINK);
  // The order matters: the children are made visible first, then the flag keeps the screen's own
  // show_all() from revealing the box, and hide() leaves it out of sight until projectsChanged
  // finds at least one project.
  controls_->show_all();
  controls_->set_no_show_all(true);
  controls_->hide();
  header->pack_end(*controls_, Gtk::PACK_SHRINK);
  content->pack_start(*header, Gtk::PACK_SHRINK);

  if (const auto& banner = container_.read(announcementStripProvider)) {
    // The strip is optional twice over: there may be no callback, or the callback may return no
    // widget.
    if (auto* view = banner(container_)) content->pack_start(*view, Gtk::PACK_SHRINK);
  }
  frame_ = Gtk::make_managed<AsyncValueFrame>();
  frame_->showLoading();
  content->pack_start(*frame_, Gtk::PACK_EXPAND_WIDGET);

  // The search shortcut has a predicate because the search entry is hidden while the list is
  // missing or empty, and there would be nothing visible to focus.
  scope_ = Gtk::make_managed<AppShortcutsScope>(
      ShortcutScope::projects,
      std::map<std::string, AppShortcutsScope::Action>{
          {"projects.new", [this] { createEmptyProject(); }},
          {"projects.search", [this] { search_->grab_focus(); }}},
      std::map<std::string, AppShortcutsScope::Predicate>{
          {"projects.search", [this] { return all_ && !all_->empty(); }}});
  scope_->add(*content);
  pack_start(*scope_, Gtk::PACK_EXPAND_WIDGET);
  show_all();

  // Subscribed last, since the listener uses the controls and the frame built above.
  projects_ = container_.read(projectsProvider)
                  ->listen([this](const Result<std::vector<Project>>& projects) {
                    projectsChanged(projects);
                  });
}

// The listener captures this, so the subscription ends before the other members are destroyed.
ProjectListScreen::~ProjectListScreen() { projects_ = {}; }

void ProjectListScreen::projectsChanged(const Result<std::vector<Project>>& projects) {
  if (!projects.ok()) {
    // The error replaces the view, so the pointers into it are cleared. With all_ empty, a change
    // of query or sort finds nothing to refresh, and since Body::error matches none of the bodies
    // refreshBody compares with, the next good result builds its view anew.
    all_.reset();
    grid_ = nullptr;
    welcome_ = nullptr;
    body_ = Body::error;
    controls_->hide();
    frame_->showError(projects.error());
    return;
  }
  all_ = projects.value();
  // Without projects the header controls go, and the welcome view's own actions for creating and
  // restoring take their place.
  controls_->set_visible(!all_->empty());
  refreshBody();
}

void ProjectListScreen::setQuery(const std::string& query) {
  if (query == query_) return;
  // Stored before set_text, whose changed signal leads back into this method: the nested call
  // finds an equal query and returns at once.
  query_ = query;
  if (search_->get_text() != query) search_->set_text(query);
  refreshBody();
}

void ProjectListScreen::setSort(ProjectSort sort) {
  if (sort == sort_) return;
  sort_ = sort;
  for (auto* item : sortItems_) {
    // Activating the item calls setSort again through its handler; sort_ already has the new
    // value, so that call ends at the first test.
    if (item->get_name() == textOf(sort) && !item->get_active()) item->set_active(true);
  }
  refreshBody();
}

void ProjectListScreen::refreshBody() {
  if (!all_) return;
  if (all_->empty()) {
    shown_.clear();
    // A further empty list keeps the welcome view that is already up instead of building a second
    // one.
    if (body_ == Body::welcome) return;
    welcome_ = Gtk::make_managed<WelcomeView>(
        container_,
        WelcomeView::Actions{
            .filesDropped =
                [this](const std::vector<std::string>& paths) { createProjectFromPaths(paths); },
            .pickFiles = [this] { pickFilesForNewProject(); },
            .importLink =
                [this] {
                  // The follow-up gets the project once it exists, and the done it passes to the
                  // import is what lets createNamedProject finish and navigate.
                  createNamedProject([this](Gtk::Widget& screen, const Project& project,
                                            std::function<void()> done) {
                    openUrlImport(screen, container_, project, std::move(done));
                  });
                },
            .importDrive =
                [this] {
                  createNamedProject([this](Gtk::Widget& screen, const Project& project,
                                            std::function<void()> done) {
                    openDriveImport(screen, container_, project, std::move(done));
                  });
                },
            .newProject = [this] { createEmptyProject(); },
            .restore = [this] { restoreFromDrive(); },
        });
    showBody(Body::welcome, welcome_);
    return;
  }
  shown_ = filterAndSortProjects(*all_, query_, sort_);
  // all_ isn't empty at this point, so an empty result comes from the query and gets the no-match
  // view, not the welcome.
  if (shown_.empty()) {
    if (body_ == Body::noMatch) return;
    auto* empty = Gtk::make_managed<EmptyStateView>(
        "search_off", AppLocalizations::of(*this).noMatchingProjects(), std::string());
    empty->set_name("project-list-no-match");
    showBody(Body::noMatch, empty);
    return;
  }
  // The column is built only when another body was showing. If typing narrows the list from five
  // projects to two, the same grid stays and just receives the shorter list below.
  if (body_ != Body::grid) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    column->set_margin_start(24);
    column->set_margin_end(24);
    if (const auto& summary = container_.read(scheduleSummaryProvider)) {
      if (auto* view = summary(container_)) column->pack_start(*view, Gtk::PACK_SHRINK);
    }
    auto* grid = Gtk::make_managed<ProjectGrid>([this] { return makeCard(); });
    column->pack_start(*grid, Gtk::PACK_EXPAND_WIDGET);
    column->show_all();
    showBody(Body::grid, column);
    // Set after showBody, which clears grid_ on each swap; the other way round setProjects below
    // would be called on a null pointer.
    grid_ = grid;
  }
  grid_->setProjects(shown_);
}

// Puts a new view in the frame and forgets the pointers into the one it replaces. welcome_ is kept
// for Body::welcome, because refreshBody assigns it just before the call.
void ProjectListScreen::showBody(Body body, Gtk::Widget* view) {
  grid_ = nullptr;
  if (body != Body::welcome) welcome_ = nullptr;
  body_ = body;
  view->show_all();
  frame_->showData(view);
}

ProjectCard* ProjectListScreen::makeCard() {
  return Gtk::make_managed<ProjectCard>(ProjectCard::Actions{
      .open =
          [this](const Project& project) {
            // The screen goes away with the navigation, so it runs after the click.
            Glib::signal_idle().connect_once(
                [navigate = navigate_, location = projectRoutePath(project.id)] {
                  // navigate and the route are copies, so this call needs neither the screen nor
                  // the card to exist any more.
                  if (navigate) navigate(location);
                });
          },
      .menu = [this](const std::string& item, const Project& project) { cardMenu(item, project); },
  });
}

void ProjectListScreen::cardMenu(const std::string& item, const Project& project) {
  auto repository = container_.read(projectRepositoryProvider);
  // The strings are the ids ProjectCard gives its menu items; another id has no effect. Neither
  // dialog gets an onDone, since a changed list reaches the screen through its projects listener.
  if (item == "rename") {
    promptRenameProject(*this, repository, project);
  } else if (item == "delete") {
    confirmDeleteProject(*this, repository, project);
  } else if (item == "reveal") {
    // The path is copied into the action, which runs in the background and can't rely on the
    // card's project staying the same.
    runWithErrorSnackBar(
        *this, backgroundAction([path = project.rootPath] { revealInFileManager(path); }));
  }
}

// With an empty follow-up the flow goes from creation straight to the navigation.
void ProjectListScreen::createEmptyProject() { createNamedProject({}); }

// Runs in steps: the name dialog, the creation in the background, the follow-up if there is one,
// then the navigation to the new project. The screen may go away between them, so each step looks
// it up again. A project that has been created stays even then; just the follow-up and the
// navigation are left out.
void ProjectListScreen::createNamedProject(FollowUp followUp) {
  const auto texts = AppLocalizations::of(*this);
  const WeakWidget weak(*this);
  showTextInputDialog(
      *this, texts.newProject(),
      [weak, followUp = std::move(followUp)](const std::optional<std::string>& name) {
        auto* screen = shownScreen(weak);
        if (!name || name->empty() || screen == nullptr) return;
        // The repository and the folder are fetched here and copied into the action, so the
        // background work doesn't touch the screen or the container.
        auto repository = screen->container_.read(projectRepositoryProvider);
        const std::string workFolder = screen->container_.read(settingsProvider).workDir;
        // The completion callback learns only a bool, so the project travels in this shared slot:
        // the action fills it and the callback reads it.
        auto created = std::make_shared<std::optional<Project>>();
        AsyncAction action = [weak, repository, workFolder, created, followUp,
                              name = *name](std::function<void(Result<void>)> done) {
          runInBackground([repository, name,
                           workFolder] { return repository->createProject(name, workFolder); },
                          [weak, created, followUp, done](Result<Project> project) {
                            // Each path from here calls done or hands it to the follow-up; one
                            // that did neither would leave the action unfinished.
                            if (!project.ok()) {
                              done(Result<void>::failure(project.error()));
                              return;
                            }
                            *created = project.value();
                            auto* shown = shownScreen(weak);
                            // A screen that has gone counts as success, because the project itself
                            // was created.
                            if (!followUp || shown == nullptr) {
                              done(Result<void>::success());
                              return;
                            }
                            // Success is reported when the follow-up calls back, so the navigation
                            // waits for it.
                            followUp(*shown, **created, [done] { done(Result<void>::success()); });
                          });
        };
        runWithErrorSnackBar(*screen, action, [weak, created](bool ok) {
          auto* shown = shownScreen(weak);
          if (!ok || shown == nullptr || !*created) return;
          if (shown->navigate_) shown->navigate_(projectRoutePath((*created)->id));
        });
      },
      TextInputOptions{.label = texts.projectName(), .confirmLabel = texts.create()});
}

void ProjectListScreen::pickFilesForNewProject() {
  // pickFiles returns its result directly, and the screen may be gone by then. After that call the
  // code uses the pointer it looked up again, not this.
  const WeakWidget weak(*this);
  Messenger* messenger = container_.read(messengerProvider);
  const auto picked =
      pickFiles(*messenger, {{AppLocalizations::of(*this).videoAndAudio(), mediaExtensions()}});
  auto* screen = shownScreen(weak);
  if (picked.empty() || screen == nullptr) return;
  std::vector<std::string> paths;
  paths.reserve(picked.size());
  for (const auto& file : picked) paths.push_back(file.path);
  screen->createProjectFromPaths(paths);
}

void ProjectListScreen::createProjectFromPaths(const std::vector<std::string>& paths) {
  const auto kept = supportedMediaPaths(paths);
  // Unsupported paths are dropped without a message as long as one is left: of three dropped files
  // with one supported, that one is imported. The message appears when none remains.
  if (kept.empty()) {
    if (WeakWidget(*this).mounted()) {
      showMessageSnackBar(*this, AppLocalizations::of(*this).fileFormatNotSupported(), true);
    }
    return;
  }
  const WeakWidget weak(*this);
  auto repository = container_.read(projectRepositoryProvider);
  const auto& settings = container_.read(settingsProvider);
  auto created = std::make_shared<std::optional<Project>>();
  // The container is captured by itself, apart from the screen, so the import can go on after the
  // screen is gone; the container has to outlive the action. The settings are copied, which keeps
  // a change made meanwhile out of this import.
  AsyncAction action = [&container = container_, repository, kept, created,
                        workFolder = settings.workDir, copy = settings.copyImports,
                        autoTranscribe =
                            settings.autoTranscribe](std::function<void(Result<void>)> done) {
    // kept has at least one path here, so front() is valid; the first file gives the project its
    // name.
    const std::string name = projectNameFromPath(kept.front());
    runInBackground(
        [repository, name, workFolder] { return repository->createProject(name, workFolder); },
        [&container, kept, created, copy, autoTranscribe, done](Result<Project> project) {
          if (!project.ok()) {
            done(Result<void>::failure(project.error()));
            return;
          }
          // An exception from the import becomes a failure, so done is still called. *created is
          // assigned after the import, so it stays empty when that fails.
          try {
            (void)container.read(mediaImportServiceProvider)
                ->importLocalFiles(project.value(), kept, copy, false, autoTranscribe);
          } catch (...) {
            done(Result<void>::failure(std::current_exception()));
            return;
          }
          *created = project.value();
          done(Result<void>::success());
        });
  };
  runWithErrorSnackBar(*this, action, [weak, created](bool ok) {
    auto* shown = shownScreen(weak);
    if (!ok || shown == nullptr || !*created) return;
    if (shown->navigate_) shown->navigate_(projectRoutePath((*created)->id));
  });
}

ProjectBackupGateway ProjectListScreen::backupGateway() {
  // A gateway given to the constructor takes precedence; otherwise one is obtained from the
  // container on each call.
  if (backups_) return *backups_;
  return projectBackupGatewayOf(container_);
}

void ProjectListScreen::restoreFromDrive() {
  const auto gateway = backupGateway();
  const auto texts = AppLocalizations::of(*this);
  // Asked before the listing, so the user is told to sign in first instead of seeing a failed
  // request.
  if (!gateway.connected()) {
    showMessageSnackBar(*this, texts.exportDriveSignInFirst(), true);
    return;
  }
  const WeakWidget weak(*this);
  gateway.list([weak](Result<std::vector<ProjectBackupEntry>> backups) {
    auto* screen = shownScreen(weak);
    if (screen == nullptr) return;
    if (!backups.ok()) {
      showMessageSnackBar(*screen, userMessageOf(backups.error()), true);
      return;
    }
    // Having no backups isn't a failure, so this message goes out without the flag that the
    // failure messages pass.
    if (backups.value().empty()) {
      showMessageSnackBar(*screen, AppLocalizations::of(*screen).noBackupsOnDrive());
      return;
    }
    // The dialog deletes itself once answered, so the pointer isn't kept.
    new ProjectBackupDialog(*screen, backups.value(), [weak](std::optional<std::string> id) {
      auto* shown = shownScreen(weak);
      if (!id || shown == nullptr) return;
      shown->restoreBackup(*id);
    });
  });
}

void ProjectListScreen::restoreBackup(const std::string& id) {
  const auto gateway = backupGateway();
  // The connection may have ended while the dialog was open, so it is checked again.
  if (!gateway.connected()) return;
  const WeakWidget weak(*this);
  // The first attempt passes false. If it fails because the local project is newer, the user is
  // asked, and a yes repeats the restore with true; other failures are just shown. The callbacks
  // hold their own copies of the gateway and the id, since both attempts may finish after this
  // method has returned.
  gateway.restore(id, false, [weak, gateway, id](Result<std::string> restored) {
    auto* screen = shownScreen(weak);
    if (screen == nullptr) return;
    const auto texts = AppLocalizations::of(*screen);
    if (restored.ok()) {
      showMessageSnackBar(*screen, texts.projectRestored(restored.value()));
      return;
    }
    // This one failure has a way forward, so its message becomes part of the question below
    // instead of an error message.
    if (!isNewerThanBackup(restored.error())) {
      showMessageSnackBar(*screen, userMessageOf(restored.error()), true);
      return;
    }
    showConfirmDialog(
        *screen, texts.restoreVersionConflict(),
        texts.restoreReplaceLocalQuestion(userMessageOf(restored.error())),
        texts.restoreReplaceConfirm(),
        [weak, gateway, id](bool confirmed) {
          auto* shown = shownScreen(weak);
          if (!confirmed || shown == nullptr) return;
          // The restore yields the project's name, but done takes a result without a value. The
          // name goes through this shared string, written before done reports success and read by
          // the completion callback.
          auto name = std::make_shared<std::string>();
          runWithErrorSnackBar(
              *shown,
              [gateway, id, name](std::function<void(Result<void>)> done) {
                gateway.restore(id, true, [name, done](Result<std::string> result) {
                  if (!result.ok()) {
                    done(Result<void>::failure(result.error()));
                    return;
                  }
                  *name = result.value();
                  done(Result<void>::success());
                });
              },
              [weak, name](bool ok) {
                // Looked up once more, since the second restore is another wait in which the
                // screen can go away.
                auto* again = shownScreen(weak);
                if (!ok || again == nullptr) return;
                showMessageSnackBar(*again, AppLocalizations::of(*again).projectRestored(*name));
              });
        },
        true);
  });
}

}  // namespace tandrel
