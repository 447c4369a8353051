/*
 * Runs one import from the busy flag to its release: the project is looked up, the chooser opens,
 * and the final callback clears the flag. The panel may be destroyed while this waits, so later
 * steps reach it through a weak handle and check it again.
 */
#include "editor/ui/library/library_import_menu.h"

#include <exception>
#include <optional>
#include <utility>

#include "controls/ui/run_with_error_snack_bar.h"
#include "controls/ui/weak_widget.h"
#include "core/container.h"
#include "core/db/row_records.h"
#include "core/project_repository.h"
#include "core/shell_providers.h"
#include "editor/editor_import_host.h"
#include "editor/ui/library/library_panel.h"

namespace tandrel {

void openImportMenu(LibraryPanel& panel, const ImportSourceChooser& choose) {
  if (panel.importing()) return;
  panel.setImporting(true);
  const WeakWidget self(panel);
  const auto projects = panel.container().read(projectRepositoryProvider);
  runWithErrorSnackBar(
      panel,
      [self, projects, projectId = panel.projectId(),
       choose](std::function<void(Result<void>)> done) {
        projects->findProject(projectId).then(
            [self, choose, done](Result<std::optional<Project>> project) {
              auto* shown = dynamic_cast<LibraryPanel*>(self.get());
              if (!project.ok()) {
                done(Result<void>::failure(project.error()));
                return;
              }
              // A panel that is gone or hidden, or a missing project, ends as a success, so that
              // no error message appears.
              if (shown == nullptr || !project.value() || !shown->host().hostShown()) {
                done(Result<void>::success());
                return;
              }
              try {
                choose(
                    *shown, shown->container(), *project.value(),
                    [self] {
                      if (auto* p = dynamic_cast<LibraryPanel*>(self.get())) p->importFiles();
                    },
                    [done] { done(Result<void>::success()); });
              } catch (...) {
                // A chooser that throws before calling done would otherwise leave the import
                // without an end and the panel busy.
                done(Result<void>::failure(std::current_exception()));
              }
            });
      },
      [self](bool) {
        if (auto* p = dynamic_cast<LibraryPanel*>(self.get())) p->setImporting(false);
      });
}

}  // namespace tandrel
