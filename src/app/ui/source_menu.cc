/*
 * Carries out the chosen action of a source's menu. Showing the file runs on a worker, analysis
 * goes to the import service, and deletion waits for the answer to a dialog. Failures of showing
 * and deleting end in logFailure.
 */
#include "app/ui/source_menu.h"

#include <exception>
#include <memory>

#include "controls/ui/confirm_dialog.h"
#include "core/container.h"
#include "core/db/row_records.h"
#include "core/delete_retry.h"
#include "core/logging.h"
#include "core/main_loop.h"
#include "core/project_repository.h"
#include "core/reveal_in_file_manager.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "l10n/app_localizations.h"
#include "media/media_import_service.h"
#include "media/media_providers.h"

namespace tandrel {
namespace {

// Called for successful results too: their null error logs nothing.
void logFailure(const char* what, const std::exception_ptr& error) {
  if (error) logger("Sources").warning(what, error);
}

}  // namespace

void onSourceMenuSelected(Gtk::Widget& context, Container& container, const std::string& value,
                          const MediaAsset& asset) {
  if (value == "reveal") {
    // The path is copied, so the worker does not depend on the caller's asset.
    runInBackground(
        [path = asset.localPath] { revealInFileManager(path); },
        [](const Result<void>& result) { logFailure("cannot show the source", result.error()); });
  } else if (value == "reanalyze") {
    (void)container.read(mediaImportServiceProvider)->analyzeAsset(asset, /*autoTranscribe=*/false);
  } else if (value == "delete") {
    const auto texts = AppLocalizations::of(context);
    const std::string message =
        asset.linked ? texts.removeMediaWarning() : texts.deleteMediaFilesWarning();
    // The answer may come after this function has returned, so the callback holds the repository,
    // the retries and the id by value instead of referring to container or asset.
    showConfirmDialog(
        context, texts.deleteMediaQuestion(), message, texts.deleteAction(),
        [repository = container.read(projectRepositoryProvider),
         retries = container.read(deleteRetriesProvider), id = asset.id](bool confirmed) {
          if (!confirmed) return;
          repository->deleteAsset(id, retries, [](const Result<void>& result) {
            logFailure("cannot delete the source", result.error());
          });
        },
        true);
  }
}

}  // namespace tandrel
