/*
 * Supplies two callbacks that open clipping dialogs from a widget and act on their results later.
 * One turns a bulk plan into reels in the background and then reports how many were made; the
 * other goes to the reel its page hands back. Since results can arrive after the widget has gone,
 * both hold it weakly and look it up again before using it.
 */
#include "app/ui/bulk_clipping.h"

#include <gtkmm/widget.h>

#include "app/reel_actions.h"
#include "app/routes.h"
#include "app/ui/app_root.h"
#include "clipper/bulk_reels.h"
#include "clipper/ui/ai_clipping_page.h"
#include "clipper/ui/bulk_reel_dialog.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/run_with_error_snack_bar.h"
#include "controls/ui/weak_widget.h"
#include "l10n/app_localizations.h"

namespace tandrel {

BulkClippingDialog bulkClippingDialog(std::shared_ptr<const ReelRepository> repository) {
  // The closure shares ownership of the repository and passes it on to the inner ones, so it stays
  // alive until the background work is done.
  return [repository = std::move(repository)](Gtk::Widget& context, const std::string& projectId,
                                              const std::vector<MediaAsset>& sources,
                                              int reelCount) {
    const WeakWidget screen(context);
    showBulkReelDialog(
        context, sources, reelCount, defaultReelTitle,
        [repository, projectId, screen](std::optional<BulkReelPlan> plan) {
          Gtk::Widget* context = screen.get();
          // Without a plan, or with the screen gone, nothing is created.
          if (!plan || context == nullptr || !screen.mounted()) return;
          // Shared between the background action, which writes the count, and the completion,
          // which reads it after success. A local variable would be gone by then.
          auto created = std::make_shared<int>(0);
          runWithErrorSnackBar(
              *context, backgroundAction([repository, projectId, plan = std::move(*plan), created] {
                *created = createBulkReels(*repository, plan, projectId);
              }),
              [screen, created](bool ok) {
                Gtk::Widget* context = screen.get();
                // Checked again because the screen may have closed while the reels were being
                // made; they are still created, just not announced.
                if (!ok || context == nullptr || !screen.mounted()) return;
                showMessageSnackBar(*context,
                                    AppLocalizations::of(*context).reelsCreated(*created));
              });
        });
  };
}

AiClippingOpener aiClippingOpener() {
  return [](Gtk::Widget& context, const std::string& projectId,
            const std::optional<MediaAsset>& source) {
    AppRoot* root = nullptr;
    // Starts at the context itself and climbs through its parents to the nearest root. A context
    // outside such a tree opens nothing.
    for (Gtk::Widget* widget = &context; widget != nullptr && root == nullptr;
         widget = widget->get_parent()) {
      root = dynamic_cast<AppRoot*>(widget);
    }
    if (root == nullptr) return;
    // A copy, since the callback below can run after the referenced string has gone.
    const std::string project = projectId;
    openAiClipping(context, root->container(), projectId,
                   source ? std::optional<std::string>(source->id) : std::nullopt, nullptr,
                   [weak = WeakWidget(*root), project](const std::string& reelId) {
                     // A root that has gone gives a null pointer, which the cast passes through,
                     // so the navigation is skipped.
                     if (auto* shown = dynamic_cast<AppRoot*>(weak.get())) {
                       shown->go(reelRoute(project, reelId));
                     }
                   });
  };
}

}  // namespace tandrel
