#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "controls/ui/shared_dialog.h"

namespace tandrel {

struct Project;
class ProjectRepository;
class TextInputDialog;

// The delete question of a project card with three answers: cancel (none),
// "keep files" (false: the project leaves the application, its folder stays)
// and the confirm button in the error colour (true: the folder goes too).
class DeleteProjectDialog : public SharedDialog {
 public:
  DeleteProjectDialog(Gtk::Widget& context, const Project& project,
                      std::function<void(std::optional<bool>)> onResult);
  ~DeleteProjectDialog() override;

  Gtk::Button& keepFilesButton() { return *keepFiles_; }

 protected:
  void answered(bool confirmed) override;

 private:
  Gtk::Button* keepFiles_;
  std::function<void(std::optional<bool>)> onResult_;
};

// Asks for the project's new name (filled with the current one); an answer
// that is neither cancelled nor empty renames the project. Errors show in
// the context's message bar. onDone follows a rename with its success; it is
// not called when nothing was renamed. Main thread only.
TextInputDialog* promptRenameProject(Gtk::Widget& context,
                                     std::shared_ptr<const ProjectRepository> repository,
                                     const Project& project, std::function<void(bool)> onDone = {});

// Asks how to delete the project and deletes it that way (the folder on a
// worker thread). Errors show in the context's message bar. onDone follows a
// deletion with its success; it is not called on cancel. Main thread only.
DeleteProjectDialog* confirmDeleteProject(Gtk::Widget& context,
                                          std::shared_ptr<const ProjectRepository> repository,
                                          const Project& project,
                                          std::function<void(bool)> onDone = {});

}  // namespace tandrel
