#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "controls/guarded_action.h"
#include "core/db/query_stream.h"
#include "core/db/row_records.h"
#include "core/provider.h"
#include "core/reel_summary.h"

// The watched rows of one project in the container, and the functions that
// other areas plug into the project screen.

namespace Gtk {
class Widget;
}

namespace tandrel {

class Container;

// Each stream is shared by every screen of the same project; listeners get
// the latest value at once.
extern const ProviderFamily<std::string,
                            Provider<std::shared_ptr<QueryStream<std::optional<Project>>>>>
    projectProvider;
// The project's sources in creation order.
extern const ProviderFamily<std::string,
                            Provider<std::shared_ptr<QueryStream<std::vector<MediaAsset>>>>>
    projectAssetsProvider;
// One source by id; none while no row has the id (also after its delete).
extern const ProviderFamily<std::string,
                            Provider<std::shared_ptr<QueryStream<std::optional<MediaAsset>>>>>
    assetProvider;
// Ids of the project's sources that have a transcript.
extern const ProviderFamily<std::string,
                            Provider<std::shared_ptr<QueryStream<std::set<std::string>>>>>
    transcribedAssetIdsProvider;
extern const ProviderFamily<std::string,
                            Provider<std::shared_ptr<QueryStream<std::vector<ReelSummary>>>>>
    reelSummariesProvider;

// The third tab of the project screen (managed widget). Empty: the screen
// shows the marked placeholder.
using AiStudioPanelBuilder = std::function<Gtk::Widget*(Container&, const std::string& projectId)>;
extern const Provider<AiStudioPanelBuilder> aiStudioPanelProvider;

// Opens the AI clipping page of a project, optionally on one source.
using AiClippingOpener = std::function<void(Gtk::Widget& context, const std::string& projectId,
                                            const std::optional<MediaAsset>& source)>;
extern const Provider<AiClippingOpener> aiClippingOpenerProvider;

// The bulk clipping dialog over the project's sources with a duration.
using BulkClippingDialog =
    std::function<void(Gtk::Widget& context, const std::string& projectId,
                       const std::vector<MediaAsset>& sources, int reelCount)>;
extern const Provider<BulkClippingDialog> bulkClippingDialogProvider;

// The dialog that schedules a post of a reel. Empty: scheduling is not
// available.
using SchedulePostDialog =
    std::function<void(Gtk::Widget& context, Container& container, const ReelRow& reel)>;
extern const Provider<SchedulePostDialog> schedulePostDialogProvider;

// The project document on Google Drive. Empty: no Drive backup in this
// program.
struct DriveProjectBackup {
  // Writes the project's document; answers when it is stored. Fails with the
  // sign-in text while no Google account is signed in.
  std::function<AsyncAction(const std::string& projectId)> backUp;
};
extern const Provider<DriveProjectBackup> driveProjectBackupProvider;

}  // namespace tandrel
