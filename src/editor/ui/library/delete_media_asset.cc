/*
 * Asks before removing a source from the library and, on a yes, picks how to remove it.
 * deleteMediaAsset() refuses or builds the question; the dialog's callback runs deleteConfirmed(),
 * which looks up the source's users afresh and either deletes the source through the repository or
 * deletes the items and leaves the source pending in the controller. Callbacks that run later hold
 * the host as a plain pointer beside its weak token.
 */
#include "editor/ui/library/delete_media_asset.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "controls/guarded_action.h"
#include "controls/ui/confirm_dialog.h"
#include "core/container.h"
#include "core/db/row_records.h"
#include "core/delete_retry.h"
#include "core/project_repository.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "editor/editor_import_host.h"
#include "l10n/app_localizations.h"
#include "timeline/ops/deletion.h"
#include "timeline/ops/item_updates.h"
#include "timeline/timeline_controller.h"

namespace tandrel {
namespace {

// Goes by the main track's lock alone: while that track is unlocked the answer is false without a
// scan.
bool lockedSegmentUses(const TimelineController& controller, const std::string& assetId) {
  if (!controller.composition().mainTrack.locked) return false;
  for (const ReelSegment& segment : controller.reel().segments) {
    if (segment.assetId == assetId) return true;
  }
  return false;
}

void deleteConfirmed(EditorImportHost& host, const MediaAsset& asset,
                     const std::function<void(const std::string&)>& forgetPicture) {
  TimelineController* controller = host.hostController();
  if (controller == nullptr) return;
  controller->clearPreviewOverride();
  // A later file at the same path must not show the old picture.
  if (asset.thumbnailPath && forgetPicture) forgetPicture(*asset.thumbnailPath);
  // Looked up again rather than taken from the question, since the timeline may have changed while
  // the dialog was open: two users then and none now means direct deletion.
  const auto users = itemIdsUsingAsset(*controller, asset.id, asset.localPath);
  if (users.empty()) {
    Container& container = host.hostContainer();
    EditorImportHost* hostPtr = &host;
    const std::weak_ptr<bool> token = host.hostToken();
    // The action holds its own copies of the repository, the retries and the id, because `asset`
    // belongs to the dialog's callback and may be gone before the deletion ends.
    runGuardedAction([repository = container.read(projectRepositoryProvider),
                      retries = container.read(deleteRetriesProvider), id = asset.id](
                         const auto& done) { repository->deleteAsset(id, retries, done); },
                     {[token, hostPtr] { return !token.expired() && hostPtr->hostShown(); },
                      [hostPtr](const std::string& text) { hostPtr->showHostMessage(text, true); },
                      {}});
    return;
  }
  // Deleted when the editor closes, once no undo can bring a user back.
  controller->pendingMediaRemovals()[asset.id] = asset.localPath;
  deleteItems(*controller, std::set<std::string>(users.begin(), users.end()));
}

}  // namespace

ConfirmDialog* deleteMediaAsset(Gtk::Widget& context, EditorImportHost& host,
                                const MediaAsset& asset,
                                std::function<void(const std::string&)> forgetPicture) {
  TimelineController* controller = host.hostController();
  if (controller == nullptr || !host.hostShown()) return nullptr;
  const auto texts = AppLocalizations::of(context);
  if (lockedSegmentUses(*controller, asset.id)) {
    host.showHostMessage(texts.deleteMediaLockedClips(), true);
    return nullptr;
  }
  const auto users = itemIdsUsingAsset(*controller, asset.id, asset.localPath);
  std::string message = asset.linked ? texts.removeMediaWarning() : texts.deleteMediaFilesWarning();
  // With three users the text is the clips warning for 3, a blank line, then the warning about the
  // source itself; with none it is only the latter.
  if (!users.empty()) {
    message = texts.deleteMediaClipsWarning(static_cast<int>(users.size())) + "\n\n" + message;
  }
  const std::weak_ptr<bool> token = host.hostToken();
  EditorImportHost* hostPtr = &host;
  return showConfirmDialog(
      context, users.empty() ? texts.deleteMediaQuestion() : texts.deleteMediaAndClips(), message,
      texts.deleteAction(),
      [token, hostPtr, asset, forgetPicture = std::move(forgetPicture)](bool confirmed) {
        // The token is tested before the pointer is used: once it has expired, `hostPtr` may no
        // longer point at a host.
        if (!confirmed || token.expired() || !hostPtr->hostShown()) return;
        deleteConfirmed(*hostPtr, asset, forgetPicture);
      },
      /*destructive=*/true);
}

}  // namespace tandrel
