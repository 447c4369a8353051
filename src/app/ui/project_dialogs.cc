/*
 * Asks how to rename or delete a project and then runs the change through the repository. Both
 * prompts capture a weak reference to their context, a shared repository and the project's id, so
 * an answer may come after the calling widget or the Project object is gone. The change then goes
 * through runAnswered, which decides whether an error can be shown; a cancelled prompt returns
 * before that and leaves onDone uncalled.
 */
#include "app/ui/project_dialogs.h"

#include <gtkmm.h>

#include "controls/guarded_action.h"
#include "controls/ui/run_with_error_snack_bar.h"
#include "controls/ui/text_input_dialog.h"
#include "controls/ui/weak_widget.h"
#include "core/project_repository.h"
#include "l10n/app_localizations.h"

namespace tandrel {
namespace {

// The user answered, so the action runs even when the context went away
// meanwhile; only its error then has nowhere to show.
void runAnswered(const WeakWidget& context, const AsyncAction& action,
                 std::function<void(bool)> onDone) {
  if (auto* widget = context.get()) {
    // onDone is moved away here, so this branch has to return before the second call uses it.
    runWithErrorSnackBar(*widget, action, std::move(onDone));
    return;
  }
  runGuardedAction(action, {.isMounted = [] { return false; },
                            .showError = [](const std::string&) {},
                            .onDone = std::move(onDone)});
}

}  // namespace

// The base class is constructed before the members, which is what allows addSecondaryButton to be
// called in the initialiser of keepFiles_.
DeleteProjectDialog::DeleteProjectDialog(Gtk::Widget& context, const Project& project,
                                         std::function<void(std::optional<bool>)> onResult)
    : SharedDialog(context, AppLocalizations::of(context).deleteProjectQuestion(project.name),
                   AppLocalizations::of(context).deleteProjectWithFiles(), true),
      keepFiles_(&addSecondaryButton(AppLocalizations::of(context).deleteProjectKeepFiles())),
      onResult_(std::move(onResult)) {
  auto* text =
      Gtk::manage(new Gtk::Label(AppLocalizations::of(context).deleteProjectDescription()));
  text->get_style_context()->add_class("dialog-body");
  text->set_xalign(0);
  text->set_line_wrap(true);
  text->set_max_width_chars(56);
  body().pack_start(*text, Gtk::PACK_SHRINK);
}

// Called here because onResult_ and this class's answered() no longer exist once the base
// destructor runs.
DeleteProjectDialog::~DeleteProjectDialog() { answerIfOpen(); }

// Turns two inputs into three answers: confirm gives true, the secondary button gives false, and
// neither gives no value.
void DeleteProjectDialog::answered(bool confirmed) {
  if (!onResult_) return;
  if (confirmed) {
    onResult_(true);
  } else if (secondaryChosen()) {
    onResult_(false);
  } else {
    onResult_(std::nullopt);
  }
}

TextInputDialog* promptRenameProject(Gtk::Widget& context,
                                     std::shared_ptr<const ProjectRepository> repository,
                                     const Project& project, std::function<void(bool)> onDone) {
  TextInputOptions options;
  options.initialText = project.name;
  return showTextInputDialog(
      context, AppLocalizations::of(context).renameProjectTitle(),
      [weak = WeakWidget(context), repository, id = project.id,
       onDone = std::move(onDone)](std::optional<std::string> name) {
        // A missing or empty name ends the flow before runAnswered. The new name isn't compared
        // with the old one here.
        if (!name || name->empty()) return;
        runAnswered(
            weak,
            [repository, id, name = *name](std::function<void(Result<void>)> done) {
              repository->renameProject(id, name).then(std::move(done));
            },
            onDone);
      },
      options);
}

DeleteProjectDialog* confirmDeleteProject(Gtk::Widget& context,
                                          std::shared_ptr<const ProjectRepository> repository,
                                          const Project& project,
                                          std::function<void(bool)> onDone) {
  auto* dialog = new DeleteProjectDialog(
      context, project,
      [weak = WeakWidget(context), repository, id = project.id,
       onDone = std::move(onDone)](std::optional<bool> deleteFolder) {
        // Tests whether there is an answer, not what it is: "keep files" arrives as a false inside
        // the optional and has to go on to the deletion.
        if (!deleteFolder) return;
        // The work outlives this callback and runs on another thread, so it holds its own copies
        // of the repository pointer, the id and the flag.
        runAnswered(weak, backgroundAction([repository, id, flag = *deleteFolder] {
                      repository->deleteProject(id, flag);
                    }),
                    onDone);
      });
  dialog->show_all();
  dialog->present();
  return dialog;
}

}  // namespace tandrel
