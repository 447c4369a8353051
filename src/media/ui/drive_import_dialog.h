#pragma once

#include <gtkmm/dialog.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "controls/ui/weak_widget.h"
#include "core/cancel_token.h"
#include "core/db/row_records.h"
#include "core/subscription.h"

namespace Gtk {
class Box;
class Button;
class Label;
class Spinner;
}  // namespace Gtk

namespace tandrel {

class Container;
class EmptyStateView;
class MaterialIcon;

// Brings Google Drive files into a project: signs the user in when needed,
// then lets them pick files in the browser (DrivePicker) and queues one
// download job per file. The content follows the Drive client: loading,
// failed, signed out (the sign-in button) or signed in (the pick button);
// the last error shows under the explanation. Closing it ends a running
// sign-in or pick, which then imports nothing. Deletes itself when closed;
// onClosed follows. Main thread.
class DriveImportDialog : public Gtk::Dialog {
 public:
  enum class View { loading, failed, signedOut, signedIn };

  DriveImportDialog(Gtk::Widget& context, tandrel::Container& container, Project project,
                    std::function<void()> onClosed = {});
  ~DriveImportDialog() override;

  View view() const { return view_; }
  const std::optional<std::string>& errorText() const { return error_; }
  bool signingIn() const { return signingIn_; }
  bool picking() const { return pickCancel_.has_value(); }
  // The sign-in or pick button of the current view; null while loading or
  // failed.
  Gtk::Button* actionButton() const { return action_; }
  Gtk::Button& closeButton() { return *close_; }

  void signIn();
  void pick();
  void close();

 private:
  void showClient();
  void buildView(View view, const std::string& failure);
  void refreshAction();
  void setError(std::optional<std::string> error);

  tandrel::Container& container_;
  Project project_;
  std::function<void()> onClosed_;
  WeakWidget context_;
  // The language of the dialog's texts and of the picker page.
  std::string language_;
  // Ended on close: a running sign-in gives up.
  CancelToken signInCancel_;
  // The running pick's cancel signal; none while no pick runs.
  std::optional<CancelToken> pickCancel_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  Subscription clientWatch_;
  View view_ = View::loading;
  std::optional<std::string> error_;
  bool signingIn_ = false;
  bool open_ = true;

  Gtk::Box* slot_ = nullptr;
  EmptyStateView* state_ = nullptr;
  Gtk::Button* action_ = nullptr;
  MaterialIcon* actionIcon_ = nullptr;
  Gtk::Spinner* actionRing_ = nullptr;
  Gtk::Label* actionLabel_ = nullptr;
  Gtk::Button* close_ = nullptr;
};

// Opens the Drive import dialog for the project; done follows when it
// closes. The program's Drive import (driveImportOpenerProvider).
void openDriveImportDialog(Gtk::Widget& context, tandrel::Container& container,
                           const Project& project, std::function<void()> done);

}  // namespace tandrel
