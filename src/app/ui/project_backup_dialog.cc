/*
 * Lets the user pick a backup with a single click on its row, without a separate confirm button.
 * The click stores the row's id and accepts the dialog, and answered() turns the outcome into that
 * id or into no value for the callback.
 */
#include "app/ui/project_backup_dialog.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "controls/ui/material_icon.h"
#include "l10n/app_localizations.h"

namespace tandrel {

ProjectBackupDialog::ProjectBackupDialog(Gtk::Widget& context,
                                         const std::vector<ProjectBackupEntry>& backups,
                                         std::function<void(std::optional<std::string>)> onResult)
    : SharedDialog(context, AppLocalizations::of(context).restoreFromBackup(),
                   AppLocalizations::of(context).restoreProject(), false),
      onResult_(std::move(onResult)) {
  set_name("project-backup-dialog");
  confirmButton().hide();
  // Without this flag the show_all() at the end of the constructor would bring the hidden button
  // back.
  confirmButton().set_no_show_all(true);
  for (const auto& backup : backups) {
    auto* option = Gtk::make_managed<Gtk::Button>();
    option->set_name("backup-option");
    option->get_style_context()->add_class("flat");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    row->pack_start(*Gtk::make_managed<MaterialIcon>("backup", 22), Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* title = Gtk::make_managed<Gtk::Label>("project.json");
    title->set_xalign(0);
    text->pack_start(*title, Gtk::PACK_SHRINK);
    auto* subtitle = Gtk::make_managed<Gtk::Label>(backupTimeText(backup.modified));
    subtitle->set_name("backup-time");
    subtitle->get_style_context()->add_class("body-small");
    subtitle->set_xalign(0);
    text->pack_start(*subtitle, Gtk::PACK_SHRINK);
    row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    option->add(*row);
    // The id is copied because the caller's list may be gone by the time of the click. It is
    // stored before accept(), since answered() reads chosen_.
    option->signal_clicked().connect([this, id = backup.id] {
      chosen_ = id;
      accept();
    });
    body().pack_start(*option, Gtk::PACK_SHRINK);
    options_.push_back(option);
  }
  show_all();
}

// This has to happen here: once the base destructor runs, a virtual call no longer reaches this
// class's answered() and onResult_ is gone.
ProjectBackupDialog::~ProjectBackupDialog() { answerIfOpen(); }

void ProjectBackupDialog::answered(bool confirmed) {
  // The local keeps the callback alive while it runs, even if the call leads to the dialog's
  // destruction.
  auto onResult = std::move(onResult_);
  if (onResult) onResult(confirmed ? chosen_ : std::nullopt);
}

}  // namespace tandrel
