/*
 * Defines the streams of one project's rows as provider families, plus providers for the functions
 * that other areas plug in. Each family watches a repository provider and passes on the stream
 * that repository gives for the id, so no row is read or changed here. The panel, opener and
 * dialog providers default to empty functions, while the Drive backup has a working default that
 * hands its upload to a background action.
 */
#include "media/project_providers.h"

#include "core/container.h"
#include "core/project_repository.h"
#include "core/reel_repository.h"
#include "core/shell_providers.h"
#include "core/transcript_repository.h"
#include "media/drive_backups.h"
#include "media/google_providers.h"
#include "render/export_service.h"
#include "transcribe/transcription_providers.h"

namespace tandrel {

const ProviderFamily<std::string, Provider<std::shared_ptr<QueryStream<std::optional<Project>>>>>
    projectProvider{"projectProvider", [](ProviderRef& ref, const std::string& id) {
                      return ref.watch(projectRepositoryProvider)->watchProject(id);
                    }};

const ProviderFamily<std::string, Provider<std::shared_ptr<QueryStream<std::vector<MediaAsset>>>>>
    projectAssetsProvider{"projectAssetsProvider", [](ProviderRef& ref, const std::string& id) {
                            return ref.watch(projectRepositoryProvider)->watchProjectAssets(id);
                          }};

// The id here is a source's own, while the neighbouring families take a project's id.
const ProviderFamily<std::string, Provider<std::shared_ptr<QueryStream<std::optional<MediaAsset>>>>>
    assetProvider{"assetProvider", [](ProviderRef& ref, const std::string& id) {
                    return ref.watch(projectRepositoryProvider)->watchAsset(id);
                  }};

const ProviderFamily<std::string, Provider<std::shared_ptr<QueryStream<std::set<std::string>>>>>
    transcribedAssetIdsProvider{
        "transcribedAssetIdsProvider", [](ProviderRef& ref, const std::string& id) {
          return ref.watch(transcriptRepositoryProvider)->watchTranscribedAssetIds(id);
        }};

const ProviderFamily<std::string, Provider<std::shared_ptr<QueryStream<std::vector<ReelSummary>>>>>
    reelSummariesProvider{"reelSummariesProvider", [](ProviderRef& ref, const std::string& id) {
                            return ref.watch(reelRepositoryProvider)->watchReelSummaries(id);
                          }};

// A default-built std::function is empty and tests false. Callers of this and the next three
// providers must test the value first, since calling an empty one throws std::bad_function_call.
const Provider<AiStudioPanelBuilder> aiStudioPanelProvider{
    "aiStudioPanelProvider", [](ProviderRef&) { return AiStudioPanelBuilder(); }};
const Provider<AiClippingOpener> aiClippingOpenerProvider{
    "aiClippingOpenerProvider", [](ProviderRef&) { return AiClippingOpener(); }};
const Provider<BulkClippingDialog> bulkClippingDialogProvider{
    "bulkClippingDialogProvider", [](ProviderRef&) { return BulkClippingDialog(); }};
const Provider<SchedulePostDialog> schedulePostDialogProvider{
    "schedulePostDialogProvider", [](ProviderRef&) { return SchedulePostDialog(); }};
const Provider<DriveProjectBackup> driveProjectBackupProvider{
    "driveProjectBackupProvider", [](ProviderRef& ref) {
      // The sign-in, address and repository are captured when the provider's value is built, so a
      // later call of backUp needs no ref. The captured apiRoot stays the same for the life of
      // this closure.
      return DriveProjectBackup{
          .backUp = [auth = ref.read(googleAuthProvider),
                     apiRoot = ref.read(googleOAuthSettingsProvider).apiRoot,
                     projects = ref.read(projectRepositoryProvider)](const std::string& projectId) {
            // Everything is captured by value again, projectId above all: it arrives as a
            // reference that may be gone by the time the action runs.
            return backgroundAction([auth, apiRoot, projects, projectId] {
              driveBackupService(*auth, apiRoot, projects)->backupProjectToDrive(projectId);
            });
          }};
    }};

}  // namespace tandrel
