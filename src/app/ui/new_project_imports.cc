#include "app/ui/new_project_imports.h"

namespace tandrel {

// Seam: the link and Drive import dialogs plug in here; until they exist
// nothing opens and the flow goes on to the new project's page.
void openLinkImportForNewProject(Gtk::Widget& /*context*/, Container& /*container*/,
                                 const Project& /*project*/, std::function<void()> done) {
  if (done) done();
}

void openDriveImportForNewProject(Gtk::Widget& /*context*/, Container& /*container*/,
                                  const Project& /*project*/, std::function<void()> done) {
  if (done) done();
}

}  // namespace tandrel
