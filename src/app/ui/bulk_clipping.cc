#include "app/ui/bulk_clipping.h"

#include <gtkmm/widget.h>

#include "app/reel_actions.h"
#include "clipper/bulk_reels.h"
#include "clipper/ui/bulk_reel_dialog.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/run_with_error_snack_bar.h"
#include "controls/ui/weak_widget.h"
#include "l10n/app_localizations.h"

namespace tandrel {

BulkClippingDialog bulkClippingDialog(std::shared_ptr<const ReelRepository> repository) {
  return [repository = std::move(repository)](Gtk::Widget& context, const std::string& projectId,
                                              const std::vector<MediaAsset>& sources,
                                              int reelCount) {
    const WeakWidget screen(context);
    showBulkReelDialog(
        context, sources, reelCount, defaultReelTitle,
        [repository, projectId, screen](std::optional<BulkReelPlan> plan) {
          Gtk::Widget* context = screen.get();
          if (!plan || context == nullptr || !screen.mounted()) return;
          auto created = std::make_shared<int>(0);
          runWithErrorSnackBar(
              *context, backgroundAction([repository, projectId, plan = std::move(*plan), created] {
                *created = createBulkReels(*repository, plan, projectId);
              }),
              [screen, created](bool ok) {
                Gtk::Widget* context = screen.get();
                if (!ok || context == nullptr || !screen.mounted()) return;
                showMessageSnackBar(*context,
                                    AppLocalizations::of(*context).reelsCreated(*created));
              });
        });
  };
}

}  // namespace tandrel
