/*
 * Asks for a cut mode and starts the matching action once the answer arrives. The callback owns
 * copies of the asset and the functions but refers to the container, which must outlive the
 * dialog. The widget is held weakly because it may be gone by then.
 */
#include "app/ui/start_from_source.h"

#include <gtkmm/widget.h>

#include "app/reel_actions.h"
#include "app/ui/cut_mode_dialog.h"
#include "controls/ui/run_with_error_snack_bar.h"
#include "controls/ui/weak_widget.h"
#include "core/container.h"
#include "core/shell_providers.h"
#include "media/project_providers.h"

namespace tandrel {

namespace {

int loadedReelCount(Container& container, const std::string& projectId) {
  // Reads only what is already loaded: a list that has no value yet or has failed counts as 0.
  const auto& latest = container.read(reelSummariesProvider(projectId))->latest();
  return latest && latest->ok() ? static_cast<int>(latest->value().size()) : 0;
}

}  // namespace

void startFromSource(Gtk::Widget& context, Container& container, const MediaAsset& asset,
                     std::function<void(const std::string&)> navigate,
                     std::function<void()> onClosed) {
  const WeakWidget weak(context);
  showStartChoiceDialog(
      context, container, asset,
      [weak, &container, asset, navigate = std::move(navigate),
       onClosed = std::move(onClosed)](std::optional<CutMode> mode) {
        // Runs before the checks, so it is called even on dismissal or when the widget is gone.
        // The widget is looked up only afterwards, which also covers an onClosed that removes it.
        if (onClosed) onClosed();
        Gtk::Widget* shown = weak.get();
        if (!mode || shown == nullptr || !weak.mounted()) return;
        const int reelCount = loadedReelCount(container, asset.projectId);
        auto repository = container.read(reelRepositoryProvider);
        switch (*mode) {
          case CutMode::ai:
            // The opener may be empty, in which case this choice does nothing.
            if (auto open = container.read(aiClippingOpenerProvider)) {
              open(*shown, asset.projectId, asset);
            }
            return;
          case CutMode::manual:
            runWithErrorSnackBar(*shown,
                                 openAssetForClipping(repository, asset, reelCount, navigate));
            return;
          case CutMode::whole:
            runWithErrorSnackBar(*shown, openAssetAsVideo(repository, asset, navigate));
            return;
        }
      });
}

}  // namespace tandrel
