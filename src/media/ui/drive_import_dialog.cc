/*
 * Lets the user connect a Google account, pick Drive files and queue their import into a project.
 * The state of the Drive client chooses the view: showClient reads it and buildView fills slot_,
 * while refreshAction alters only the button and message of a standing view. signIn and pick do
 * their waiting in background tasks, whose callbacks change the dialog only while alive_ holds
 * true. close() cancels those tasks, stops the client watch, calls onClosed_ and has the main loop
 * delete the dialog.
 */
#include "media/ui/drive_import_dialog.h"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <vector>

#include "controls/ui/empty_state_view.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/message_bar.h"
#include "core/app_failure.h"
#include "core/container.h"
#include "core/main_loop.h"
#include "core/shell_providers.h"
#include "l10n/app_localizations.h"
#include "media/drive_picker.h"
#include "media/google_providers.h"
#include "media/media_import_service.h"
#include "media/media_providers.h"
#include "media/ui/auto_transcribe_toggle.h"
#include "transcribe/transcription_providers.h"

namespace tandrel {
namespace {

constexpr int kDriveImportContentWidth = 480;
constexpr int kDriveImportRingSize = 16;

}  // namespace

DriveImportDialog::DriveImportDialog(Gtk::Widget& context, tandrel::Container& container,
                                     Project project, std::function<void()> onClosed)
    : container_(container),
      project_(std::move(project)),
      onClosed_(std::move(onClosed)),
      context_(context),
      language_(AppLocalizations::of(context).localeName()) {
  const auto texts = AppLocalizations::forLocale(language_);
  set_modal(true);
  set_title(texts.importFromGoogleDrive());
  get_style_context()->add_class("shared-dialog");
  get_style_context()->add_class("drive-import-dialog");
  // A widget outside a window is its own toplevel; the cast then gives null and the dialog stays
  // without a parent window.
  if (auto* window = dynamic_cast<Gtk::Window*>(context.get_toplevel())) {
    set_transient_for(*window);
  }
  property_destroy_with_parent() = true;
  set_resizable(false);

  auto* area = get_content_area();
  area->set_spacing(12);
  area->set_border_width(20);
  auto* title = Gtk::make_managed<Gtk::Label>(texts.importFromGoogleDrive());
  title->get_style_context()->add_class("dialog-title");
  title->set_xalign(0);
  area->pack_start(*title, Gtk::PACK_SHRINK);
  slot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  // A minimum width shared by the views, so that switching between them does not shrink the
  // dialog; -1 leaves the height to the content.
  slot_->set_size_request(kDriveImportContentWidth, -1);
  area->pack_start(*slot_, Gtk::PACK_EXPAND_WIDGET);

  // Actions: the auto-transcribe card at the start, Close at the end.
  auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  auto* toggle = Gtk::make_managed<AutoTranscribeToggle>(
      false, texts, container.notifier(settingsProvider)->sharedSettings(),
      container.read(whisperModelStoreProvider));
  actions->pack_start(*toggle, Gtk::PACK_EXPAND_WIDGET);
  close_ = Gtk::make_managed<Gtk::Button>(texts.close());
  close_->get_style_context()->add_class("flat");
  close_->set_valign(Gtk::ALIGN_CENTER);
  close_->signal_clicked().connect([this] { runGuarded([this] { close(); }); });
  actions->pack_end(*close_, Gtk::PACK_SHRINK);
  area->pack_end(*actions, Gtk::PACK_SHRINK);

  // Dismissing the dialog can raise both response and hide, and close() itself hides it; open_
  // lets only the first call through.
  signal_response().connect([this](int) { runGuarded([this] { close(); }); });
  signal_hide().connect([this] { runGuarded([this] { close(); }); });

  clientWatch_ = container_.listen(googleDriveClientProvider,
                                   [this] { runGuarded([this] { showClient(); }); });
  showClient();
}

// Repeats the cancelling of close() for a dialog destroyed without it, so that the task callbacks
// do not touch freed members.
DriveImportDialog::~DriveImportDialog() {
  *alive_ = false;
  signInCancel_.cancel();
  if (pickCancel_) pickCancel_->cancel();
}

void DriveImportDialog::showClient() {
  const auto client = container_.read(googleDriveClientProvider);
  if (client.isLoading()) {
    buildView(View::loading, {});
  } else if (client.hasError()) {
    buildView(View::failed, userMessageOf(client.error()));
  } else {
    // A client that loaded as null means that no account is connected.
    buildView(client.value() ? View::signedIn : View::signedOut, {});
  }
}

void DriveImportDialog::buildView(View view, const std::string& failure) {
  // The same view stays: only its button and message change in place.
  if (view == view_ && state_ != nullptr && view != View::failed) {
    refreshAction();
    return;
  }
  view_ = view;
  for (auto* child : slot_->get_children()) slot_->remove(*child);  // managed: destroyed
  // The old children are gone; refreshAction tells by these nulls that there is no button to
  // change.
  state_ = nullptr;
  action_ = nullptr;
  actionIcon_ = nullptr;
  actionRing_ = nullptr;
  actionLabel_ = nullptr;
  const auto texts = AppLocalizations::forLocale(language_);
  switch (view) {
    case View::loading: {
      auto* ring = Gtk::make_managed<Gtk::Spinner>();
      ring->set_size_request(32, 32);
      ring->set_halign(Gtk::ALIGN_CENTER);
      ring->set_margin_top(32);
      ring->set_margin_bottom(32);
      ring->start();
      slot_->pack_start(*ring, Gtk::PACK_SHRINK);
      break;
    }
    case View::failed:
      state_ = Gtk::make_managed<EmptyStateView>("cloud_off", texts.googleConnectFailed(), failure);
      slot_->pack_start(*state_, Gtk::PACK_SHRINK);
      break;
    case View::signedOut:
    case View::signedIn: {
      const bool signedIn = view == View::signedIn;
      action_ = Gtk::make_managed<Gtk::Button>();
      action_->get_style_context()->add_class("accent-button");
      action_->get_style_context()->add_class("primary");
      auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
      actionIcon_ = Gtk::make_managed<MaterialIcon>(signedIn ? "open_in_browser" : "login", 16);
      actionRing_ = Gtk::make_managed<Gtk::Spinner>();
      actionRing_->set_size_request(kDriveImportRingSize, kDriveImportRingSize);
      actionLabel_ = Gtk::make_managed<Gtk::Label>();
      row->pack_start(*actionIcon_, Gtk::PACK_SHRINK);
      row->pack_start(*actionRing_, Gtk::PACK_SHRINK);
      row->pack_start(*actionLabel_, Gtk::PACK_SHRINK);
      action_->add(*row);
      action_->signal_clicked().connect(
          [this, signedIn] { runGuarded([this, signedIn] { signedIn ? pick() : signIn(); }); });
      state_ = Gtk::make_managed<EmptyStateView>(
          "add_to_drive", signedIn ? texts.pickVideoFromDrive() : texts.connectGoogleAccount(),
          std::string(), action_);
      slot_->pack_start(*state_, Gtk::PACK_SHRINK);
      break;
    }
  }
  // show_all shows both the icon and the spinner, so refreshAction must come after it to hide one
  // of them. It also fills in the message left empty above.
  slot_->show_all();
  refreshAction();
}

void DriveImportDialog::refreshAction() {
  if (action_ == nullptr || state_ == nullptr) return;
  const auto texts = AppLocalizations::forLocale(language_);
  const bool signedIn = view_ == View::signedIn;
  // One flag drives icon, spinner, label and sensitivity, so the button cannot be pressed again
  // while its task runs.
  const bool waiting = signedIn ? picking() : signingIn_;
  std::string message = signedIn ? texts.drivePickerIntro() : texts.driveSignInIntro();
  if (error_) message += "\n\n" + *error_;
  state_->setMessage(message);
  actionIcon_->set_visible(!waiting);
  actionRing_->set_visible(waiting);
  if (waiting) {
    actionRing_->start();
  } else {
    actionRing_->stop();
  }
  actionLabel_->set_text(
      waiting ? (signedIn ? texts.drivePickerWaiting() : texts.waitingForBrowser())
              : (signedIn ? texts.pickFilesInGoogleDrive() : texts.signInWithGoogle()));
  action_->set_sensitive(!waiting);
}

void DriveImportDialog::setError(std::optional<std::string> error) {
  error_ = std::move(error);
  refreshAction();
}

void DriveImportDialog::signIn() {
  if (!open_ || signingIn_) return;
  signingIn_ = true;
  setError(std::nullopt);
  // The task holds its own auth and cancel token and does not touch the dialog, which may be
  // deleted while it runs.
  runInBackground([auth = container_.read(googleAuthProvider),
                   cancel = signInCancel_] { (void)auth->signIn(cancel); },
                  [this, alive = alive_](Result<void> result) {
                    // The flag is shared with the dialog and outlives it, so it is tested before
                    // any member is used.
                    if (!*alive) return;
                    // The client follows the account: the content switches by itself.
                    if (result.ok()) container_.refresh(googleDriveAccountProvider);
                    // Cleared before setError or refreshAction, which read it to choose between
                    // the waiting and the ready button.
                    signingIn_ = false;
                    if (!result.ok()) {
                      setError(userMessageOf(result.error()));
                    } else {
                      refreshAction();
                    }
                  });
}

void DriveImportDialog::pick() {
  if (!open_ || picking()) return;
  const auto client = container_.read(googleDriveClientProvider);
  const auto* drive = client.valueOrNull();
  // Captured at the start, so the files are imported with the client held when the pick began,
  // even if the account changes meanwhile.
  std::shared_ptr<const GoogleDriveClient> driveClient = drive ? *drive : nullptr;
  // Having a token is what picking() reports, so it is set before setError redraws the button.
  pickCancel_ = CancelToken();
  setError(std::nullopt);
  const auto texts = AppLocalizations::forLocale(language_);
  runInBackground(
      [auth = container_.read(googleAuthProvider), picker = container_.read(drivePickerProvider),
       app = drivePickerAppId(container_.read(googleOAuthSettingsProvider).clientId),
       cancel = *pickCancel_, language = language_, notConnected = texts.googleSignInRequired()] {
        const auto token = auth->freshAccessToken(cancel);
        // Without an app id or a token the pick ends with the text prepared on the main thread.
        if (!app || !token) throw ValidationFailure(notConnected);
        return picker->pick(cancel, *token, *app, language);
      },
      [this, alive = alive_, driveClient](Result<std::vector<DriveFileEntry>> files) {
        if (!*alive || !open_) return;
        // Ends picking() first, so that each path below that keeps the dialog open shows the
        // button ready again.
        pickCancel_.reset();
        if (!files.ok()) {
          setError(userMessageOf(files.error()));
          return;
        }
        // An empty pick is no error: the dialog stays open for another try.
        if (files.value().empty() || !driveClient) {
          refreshAction();
          return;
        }
        const auto service = container_.read(mediaImportServiceProvider);
        // Read after the pick, so a change of the card's switch during the wait still counts.
        const bool autoTranscribe = container_.read(settingsProvider).autoTranscribe;
        for (const auto& file : files.value()) {
          (void)service->importFromDrive(project_, driveClient, file, autoTranscribe);
        }
        const auto message = AppLocalizations::forLocale(language_).driveFilesQueued(
            static_cast<int>(files.value().size()));
        // Copied because close() runs onClosed_, after which the widget may be gone; the notice
        // shows only if it is still there.
        const WeakWidget context = context_;
        close();
        if (Gtk::Widget* shown = context.get(); shown != nullptr && context.mounted()) {
          showMessageSnackBar(*shown, message);
        }
      });
  refreshAction();
}

void DriveImportDialog::close() {
  if (!open_) return;
  // Cleared first: hide() below raises the hide signal, which calls close() again.
  open_ = false;
  *alive_ = false;
  signInCancel_.cancel();
  if (pickCancel_) pickCancel_->cancel();
  // From here a change of the client no longer rebuilds a dialog that waits for its deletion.
  clientWatch_.cancel();
  hide();
  if (onClosed_) onClosed_();
  // Deleted from the main loop, outside the signal that runs now.
  Glib::signal_idle().connect_once([this] { delete this; });
}

void openDriveImportDialog(Gtk::Widget& context, tandrel::Container& container,
                           const Project& project, std::function<void()> done) {
  // No owner keeps this pointer: the dialog frees itself through close(). It holds the container
  // by reference, so the container must outlive it.
  auto* dialog = new DriveImportDialog(context, container, project, std::move(done));
  dialog->show_all();
}

}  // namespace tandrel
