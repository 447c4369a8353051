/*
 * Lists the actions of a reel's menu and carries out the chosen one. The action strings in the
 * list are the ones handleReelMenuAction() branches on, so both must change together. Loading,
 * saving and dialogs answer through callbacks, which hold copies of the id, the repository and
 * done instead of the caller's summary. A cancelled dialog or a reel that no longer exists is
 * reported as success, while a failed load or copy passes its error on.
 */
#include "app/ui/reel_card_menu.h"

#include <gtkmm/widget.h>

#include <memory>

#include "controls/ui/confirm_dialog.h"
#include "controls/ui/text_input_dialog.h"
#include "controls/ui/weak_widget.h"
#include "core/container.h"
#include "core/logging.h"
#include "core/main_loop.h"
#include "core/reel_repository.h"
#include "core/reveal_in_file_manager.h"
#include "core/shell_providers.h"
#include "l10n/app_localizations.h"
#include "media/project_providers.h"
#include "render/ui/export_dialog.h"
#include "timeline/reel.h"
#include "timeline/reel_records.h"

namespace tandrel {

namespace {

using Done = std::function<void(Result<void>)>;

// done may be empty, in which case the outcome is dropped.
void finish(const Done& done, Result<void> result = Result<void>::success()) {
  if (done) done(std::move(result));
}

void renameReel(const ReelSummary& summary, Gtk::Widget& context,
                std::shared_ptr<ReelRepository> repository, Done done) {
  const auto texts = AppLocalizations::of(context);
  showTextInputDialog(
      context, texts.renameReel(),
      [repository, id = summary.id, done](std::optional<std::string> title) {
        if (!title || title->empty()) return finish(done);
        // The reel is loaded only after the dialog is answered, so the new title is put on the
        // reel as stored then, not as it was when the dialog opened. An empty title counts as
        // cancelling.
        loadReel(*repository, id)
            .then([repository, title = *title, done](Result<std::optional<Reel>> loaded) {
              if (!loaded.ok()) return finish(done, Result<void>::failure(loaded.error()));
              if (!loaded.value()) return finish(done);
              Reel renamed = *loaded.value();
              renamed.title = title;
              // An empty done is replaced by a callback that does nothing, so then() is not handed
              // an empty function.
              repository->saveReel(reelToSave(renamed)).then(done ? done : [](Result<void>) {});
            });
      },
      TextInputOptions{.label = std::string(), .initialText = summary.title});
}

void deleteReelAfterConfirm(const ReelSummary& summary, Gtk::Widget& context,
                            std::shared_ptr<ReelRepository> repository, Done done) {
  const auto texts = AppLocalizations::of(context);
  showConfirmDialog(
      context, texts.deleteReelQuestion(summary.title), texts.deleteReelKeepsRenders(),
      texts.deleteAction(),
      [repository, id = summary.id, done](bool confirmed) {
        if (!confirmed) return finish(done);
        repository->deleteReel(id).then(done ? done : [](Result<void>) {});
      },
      true);
}

}  // namespace

std::vector<ReelMenuItem> reelCardMenuItems(Gtk::Widget& context, Container& container) {
  const auto texts = AppLocalizations::of(context);
  // Without a schedule dialog the entry stays in the list, but with false and a text saying that
  // the feature is not available yet.
  const bool canSchedule = static_cast<bool>(container.read(schedulePostDialogProvider));
  return {
      {"export", texts.exportReelEllipsis()},
      {"schedule", texts.scheduleUploadEllipsis(), canSchedule,
       canSchedule ? std::string() : texts.featureNotAvailableYet()},
      {"rename", texts.rename()},
      {"duplicate", texts.duplicate()},
      {"delete", texts.deleteAction()},
  };
}

void revealReelRender(const ReelSummary& summary) {
  if (!summary.lastRenderPath) return;
  // The path is copied because the background task can outlast the summary. A failure is only
  // logged, and a reel without a render does nothing.
  runInBackground([path = *summary.lastRenderPath] { revealInFileManager(path); },
                  [](const Result<void>& result) {
                    if (!result.ok())
                      logger("Reels").warning("Could not show the render", result.error());
                  });
}

void handleReelMenuAction(const ReelSummary& summary, Gtk::Widget& context, Container& container,
                          const std::string& action, Done done) {
  auto repository = container.read(reelRepositoryProvider);
  // The widget can be destroyed while a reel is loading, so the callbacks ask this weak handle for
  // it instead of keeping a reference. The container is captured by reference and has to outlive
  // them.
  const WeakWidget weak(context);
  if (action == "schedule") {
    repository->loadReelRow(summary.id)
        .then([weak, &container, done](Result<std::optional<ReelRow>> row) {
          if (!row.ok()) return finish(done, Result<void>::failure(row.error()));
          Gtk::Widget* shown = weak.get();
          auto open = container.read(schedulePostDialogProvider);
          // The dialog opens only if the row still exists, the widget is still mounted and the
          // provider still yields a dialog; otherwise done just gets success.
          if (row.value() && shown != nullptr && weak.mounted() && open) {
            open(*shown, container, *row.value());
          }
          finish(done);
        });
  } else if (action == "export") {
    loadReel(*repository, summary.id)
        .then([weak, &container, done](Result<std::optional<Reel>> reel) {
          if (!reel.ok()) return finish(done, Result<void>::failure(reel.error()));
          Gtk::Widget* shown = weak.get();
          if (reel.value() && shown != nullptr && weak.mounted()) {
            showExportDialog(*shown, container, {*reel.value()});
          }
          finish(done);
        });
  } else if (action == "duplicate") {
    duplicateReelInBackground(repository, summary.id, [done](Result<Reel> copy) {
      finish(done, copy.ok() ? Result<void>::success() : Result<void>::failure(copy.error()));
    });
  } else if (action == "rename") {
    renameReel(summary, context, repository, std::move(done));
  } else if (action == "delete") {
    deleteReelAfterConfirm(summary, context, repository, std::move(done));
  } else {
    // An unknown action changes nothing but still reports, so a caller waiting on done is not left
    // hanging.
    finish(done);
  }
}

}  // namespace tandrel
