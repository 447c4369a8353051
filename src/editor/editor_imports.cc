/*
 * Brings files from outside into an editor: library media, stickers, and media dropped on the
 * timeline. An entry point first filters its paths by kind, then hands the slow part to
 * runGuardedAction and reports the outcome through the host. The host travels as a raw pointer
 * beside a weak token, and the token tells whether the pointer may still be used. Dropped media
 * passes through one more stage, a shared object that waits for the imported rows one at a time,
 * so sources reach the timeline in the order of the rows.
 */
#include "editor/editor_imports.h"

#include <memory>
#include <optional>
#include <utility>

#include "captions/sticker_library.h"
#include "controls/guarded_action.h"
#include "core/app_settings.h"
#include "core/container.h"
#include "core/db/row_records.h"
#include "core/media_kind.h"
#include "core/project_repository.h"
#include "core/shell_providers.h"
#include "core/subscription.h"
#include "editor/editor_import_host.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "media/media_import_service.h"
#include "media/media_providers.h"
#include "timeline/ops/library_items.h"

namespace tandrel {
namespace {

// Imports the paths into the host's project under the host's message bar and
// tells how many came in (`told` makes the text); `imported` gets the new
// rows when the import went through.
void importUnderHost(EditorImportHost& host, const std::vector<std::string>& paths,
                     bool allowImages, bool autoTranscribe, std::string (*told)(int count),
                     std::function<void(std::vector<MediaAsset>)> imported) {
  Container& container = host.hostContainer();
  // Read before the action starts, so a change of the setting during a long import does not affect
  // the files of this one.
  const bool copy = container.read(settingsProvider).copyImports;
  // Links the two closures: the action fills it, the completion empties it. When the project is
  // not found it stays empty and the message tells 0.
  auto rows = std::make_shared<std::vector<MediaAsset>>();
  const std::weak_ptr<bool> token = host.hostToken();
  EditorImportHost* hostPtr = &host;
  // The token has to be tested first: the && then keeps hostShown() from being called through a
  // pointer to a host that is gone.
  auto shown = [token, hostPtr] { return !token.expired() && hostPtr->hostShown(); };
  // The action captures the services and the project id, not the host, so it needs nothing from
  // the host while it runs.
  runGuardedAction(
      [service = container.read(mediaImportServiceProvider),
       projects = container.read(projectRepositoryProvider), projectId = host.hostProjectId(),
       paths, copy, allowImages, autoTranscribe, rows](const auto& done) {
        const auto project = projects->findProject(projectId).get();
        if (project)
          *rows = service->importLocalFiles(*project, paths, copy, allowImages, autoTranscribe);
        done(Result<void>::success());
      },
      {shown, [hostPtr](const std::string& text) { hostPtr->showHostMessage(text, true); },
       [shown, hostPtr, rows, told, imported = std::move(imported)](bool ok) {
         if (!ok || !shown()) return;
         // The count is taken here because the next line moves the rows away.
         hostPtr->showHostMessage(told(static_cast<int>(rows->size())), false);
         if (imported) imported(std::move(*rows));
       }});
}

// The sources of one drop, taken one after the other.
struct DroppedSources : std::enable_shared_from_this<DroppedSources> {
  // To be used only after hostShown() has said yes, since nothing here keeps the host alive.
  EditorImportHost* host = nullptr;
  std::weak_ptr<bool> token;
  std::shared_ptr<ProjectRepository> projects;
  std::function<void(const AssetDropItem&)> insert;
  // A started timer is not cancelled here; waitNumber makes an outdated one harmless instead.
  RetryTimer timer;
  std::vector<MediaAsset> rows;
  // Index in rows of the source being waited for; finish() moves it on.
  size_t next = 0;
  // The source being waited for: its watch and the number of its wait, so
  // that a late timer of an earlier source does nothing.
  std::shared_ptr<QueryStream<std::optional<MediaAsset>>> stream;
  Subscription watch;
  int waitNumber = 0;

  bool hostShown() const { return !token.expired() && host->hostShown(); }

  // Starts the wait for rows[next], or ends the chain when all rows are taken or the host is gone.
  // The timer's closure owns this object and keeps it alive during the wait; the watch's closure
  // holds it weakly, because the object owns the watch and a strong reference would close a cycle.
  void takeNext() {
    watch.cancel();
    if (next >= rows.size() || !hostShown()) return;
    const MediaAsset& asset = rows[next];
    // Example: the first source waits under number 1, finish() raises it to 2 and the second waits
    // under 3. When the timer of number 1 fires it finds 3 and does nothing.
    const int number = ++waitNumber;
    std::weak_ptr<DroppedSources> weak = shared_from_this();
    auto self = shared_from_this();
    timer(kDroppedSourceWait, [self, number] {
      if (self->waitNumber == number) self->finish(std::nullopt);
    });
    stream = projects->watchAsset(asset.id);
    watch = stream->listen([weak, number](const Result<std::optional<MediaAsset>>& result) {
      auto s = weak.lock();
      if (!s || s->waitNumber != number) return;
      // A row that is there but has no duration yet matches neither branch, so the wait goes on
      // until a later result or the timer.
      if (!result.ok() || !result.value()) {
        s->finish(std::nullopt);
      } else if (result.value()->durationMs > 0) {
        s->finish(*result.value());
      }
    });
  }

  // Ends the wait of the current source: its row with a duration, or none
  // when it is gone, failed or timed out.
  void finish(const std::optional<MediaAsset>& row) {
    // Copied before next moves on, as the message for a missing row still needs the title of the
    // source asked for.
    const MediaAsset asked = rows[next];
    // Makes the timer and the watch of this wait outdated before any host call below can run.
    ++waitNumber;
    ++next;
    // Holds the object to the end of the method, whatever the cancelled watch or the host calls
    // let go of.
    auto keep = shared_from_this();
    watch.cancel();
    if (!hostShown()) return;
    if (!row) {
      host->showHostMessage(currentTexts().fileCannotBeRead(displayTitle(asked)), true);
    } else {
      // The host gets the source before insert runs, so its asset is already known when the item
      // is placed.
      host->addHostAsset(*row);
      if (insert) insert(assetDropItemOf(*row));
    }
    // Goes on after a failed source too; one unreadable file does not stop the rest of the drop.
    takeNext();
  }
};

}  // namespace

AssetDropItem assetDropItemOf(const MediaAsset& asset) {
  return AssetDropItem{asset.id,         displayTitle(asset), asset.localPath,
                       asset.durationMs, asset.width,         asset.hasAudio};
}

void importFilesIntoEditor(EditorImportHost& host, const std::vector<std::string>& paths) {
  std::vector<std::string> kept;
  for (const auto& path : paths) {
    // Unsupported paths fall out without a message as long as at least one path is kept.
    if (isMediaPath(path) || isImagePath(path)) kept.push_back(path);
  }
  if (kept.empty()) {
    host.showHostMessage(currentTexts().someFilesUnsupported(), true);
    return;
  }
  const bool autoTranscribe = host.hostContainer().read(settingsProvider).autoTranscribe;
  importUnderHost(host, kept, /*allowImages=*/true, autoTranscribe,
                  [](int count) { return currentTexts().filesImported(count); }, {});
}

void importStickerFilesIntoEditor(EditorImportHost& host, std::shared_ptr<StickerLibrary> stickers,
                                  const std::vector<std::string>& paths,
                                  std::function<void()> added) {
  std::vector<std::string> kept;
  for (const auto& path : paths) {
    if (isImagePath(path)) kept.push_back(path);
  }
  if (kept.empty()) return;
  // The worker appends to this list and the completion reads it after the action has ended, which
  // is how copies made before a failure are still known.
  auto copies = std::make_shared<std::vector<std::string>>();
  const std::weak_ptr<bool> token = host.hostToken();
  EditorImportHost* hostPtr = &host;
  auto shown = [token, hostPtr] { return !token.expired() && hostPtr->hostShown(); };
  // Inserts what was copied, also after a failure part way.
  auto insertCopies = [shown, hostPtr, copies, added = std::move(added)] {
    if (copies->empty() || !shown()) return;
    for (const auto& copy : *copies) {
      // No time and no track are given, so the host chooses the place itself.
      hostPtr->insertHostItem(ImageDropItem{copy, /*sticker=*/true}, std::nullopt, std::nullopt);
    }
    if (added) added();
  };
  runGuardedAction(
      backgroundAction([stickers = std::move(stickers), kept, copies] {
        // With three files and a failure at the second, the list holds one copy, and insertCopies
        // still inserts that one.
        for (const auto& path : kept) {
          copies->push_back(importFileCopy(*stickers, path).string());
        }
      }),
      {shown, [hostPtr](const std::string& text) { hostPtr->showHostMessage(text, true); },
       [insertCopies](bool) { insertCopies(); }});
}

void importDroppedMediaIntoEditor(EditorImportHost& host, const std::vector<std::string>& paths,
                                  std::function<void(const AssetDropItem&)> insert,
                                  RetryTimer timer) {
  std::vector<std::string> kept;
  for (const auto& path : paths) {
    // Images are left out here; a caller that accepts them has to place them itself.
    if (isMediaPath(path)) kept.push_back(path);
  }
  if (kept.empty()) return;
  // Shared because it outlives this call: first the import's completion holds it, then the timers
  // do.
  auto sources = std::make_shared<DroppedSources>();
  sources->host = &host;
  sources->token = host.hostToken();
  sources->projects = host.hostContainer().read(projectRepositoryProvider);
  sources->insert = std::move(insert);
  sources->timer = std::move(timer);
  importUnderHost(
      host, kept, /*allowImages=*/false, /*autoTranscribe=*/false,
      [](int count) { return currentTexts().preparingFilesForTimeline(count); },
      [sources](std::vector<MediaAsset> rows) {
        // The chain starts once the rows are in place. They must not change afterwards, since
        // takeNext() and finish() reach them by index.
        sources->rows = std::move(rows);
        sources->takeNext();
      });
}

}  // namespace tandrel
