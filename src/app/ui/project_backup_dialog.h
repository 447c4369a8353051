#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/project_restore.h"
#include "controls/ui/shared_dialog.h"

namespace tandrel {

// The choice of a backup to restore: one row per backup in the given order
// (icon, "project.json", its time or nothing); a row answers the backup's
// id, cancel and dismissal answer none. Deletes itself once answered.
class ProjectBackupDialog : public SharedDialog {
 public:
  ProjectBackupDialog(Gtk::Widget& context, const std::vector<ProjectBackupEntry>& backups,
                      std::function<void(std::optional<std::string>)> onResult);
  ~ProjectBackupDialog() override;

  const std::vector<Gtk::Button*>& options() const { return options_; }

 protected:
  void answered(bool confirmed) override;

 private:
  std::vector<Gtk::Button*> options_;
  std::optional<std::string> chosen_;
  std::function<void(std::optional<std::string>)> onResult_;
};

}  // namespace tandrel
