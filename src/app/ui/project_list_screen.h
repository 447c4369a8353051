#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/project_list.h"
#include "app/project_restore.h"
#include "core/db/row_records.h"
#include "core/listener_list.h"

namespace Gtk {
class Button;
class Label;
class MenuButton;
class RadioMenuItem;
class SearchEntry;
}  // namespace Gtk

namespace tandrel {

class AppShortcutsScope;
class AsyncValueFrame;
class Container;
class ProjectCard;
class ProjectGrid;
class WelcomeView;

// The start page ("/projects"): every project as a card with search and
// sort, creation of a project (empty, from files, a link or Drive) and the
// restore of a Drive backup; the welcome view while no project exists.
// Query and sort start empty and "updated" with every new screen. Every
// asynchronous step checks that the screen is still shown before it
// navigates or shows a message. Main thread.
class ProjectListScreen : public Gtk::Box {
 public:
  using NavigateTo = std::function<void(const std::string& location)>;
  // The Drive backups come from the container unless a gateway is given.
  ProjectListScreen(tandrel::Container& container, NavigateTo navigate,
                    std::optional<ProjectBackupGateway> backups = std::nullopt);
  ~ProjectListScreen() override;

  // What the body shows.
  enum class Body { loading, error, welcome, noMatch, grid };
  Body body() const { return body_; }

  void setQuery(const std::string& query);
  void setSort(ProjectSort sort);
  const std::string& query() const { return query_; }
  ProjectSort sort() const { return sort_; }
  // The projects of the grid, in their order.
  const std::vector<Project>& shownProjects() const { return shown_; }

  // The flows, as their buttons, keys and the welcome view start them.
  void createEmptyProject();
  void createProjectFromPaths(const std::vector<std::string>& paths);
  void pickFilesForNewProject();
  void restoreFromDrive();

  AppShortcutsScope& scope() { return *scope_; }
  Gtk::SearchEntry& searchField() { return *search_; }
  Gtk::Widget& headerControls() { return *controls_; }
  ProjectGrid* grid() { return grid_; }
  WelcomeView* welcome() { return welcome_; }
  Gtk::Button& restoreButton() { return *restore_; }
  Gtk::Widget& newProjectButton() { return *newProject_; }

 private:
  void projectsChanged(const Result<std::vector<Project>>& projects);
  void refreshBody();
  void showBody(Body body, Gtk::Widget* view);
  ProjectCard* makeCard();
  void cardMenu(const std::string& item, const Project& project);
  // Creates a project with the name, then runs the follow-up with it
  // (finishing with done) and goes to its page.
  using FollowUp =
      std::function<void(Gtk::Widget& screen, const Project& project, std::function<void()> done)>;
  void createNamedProject(FollowUp followUp);
  void restoreBackup(const std::string& id);
  ProjectBackupGateway backupGateway();

  tandrel::Container& container_;
  NavigateTo navigate_;
  std::optional<ProjectBackupGateway> backups_;
  std::string query_;
  ProjectSort sort_ = ProjectSort::updated;
  std::optional<std::vector<Project>> all_;
  std::vector<Project> shown_;
  Body body_ = Body::loading;

  AppShortcutsScope* scope_ = nullptr;
  Gtk::Box* controls_ = nullptr;
  Gtk::SearchEntry* search_ = nullptr;
  Gtk::MenuButton* sortButton_ = nullptr;
  std::vector<Gtk::RadioMenuItem*> sortItems_;
  Gtk::Button* restore_ = nullptr;
  Gtk::Widget* newProject_ = nullptr;
  AsyncValueFrame* frame_ = nullptr;
  ProjectGrid* grid_ = nullptr;
  WelcomeView* welcome_ = nullptr;
  Subscription projects_;
};

}  // namespace tandrel
