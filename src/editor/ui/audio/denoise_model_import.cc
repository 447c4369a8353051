/*
 * Picks a model file on the main thread, installs it on a worker and reports to a widget that may
 * have gone in the meantime.
 */
#include "editor/ui/audio/denoise_model_import.h"

#include <string>
#include <utility>

#include "audio/denoise_model.h"
#include "audio/mix_filters.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/run_with_error_snack_bar.h"
#include "controls/ui/weak_widget.h"
#include "core/app_paths.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/file_picker.h"
#include "core/main_loop.h"
#include "core/setup_providers.h"
#include "l10n/current_texts.h"

namespace tandrel {

void importDenoiseModel(Gtk::Widget& context, Container& container,
                        std::function<void()> onInstalled) {
  const WeakWidget weak(context);
  const auto picked = pickSingleFile(*container.read(messengerProvider),
                                     {{currentTexts().denoiseModel(), {"rnnn"}}});
  // The widget may disappear while the chooser is open, so from here on it is reached through the
  // weak reference and no longer through context.
  Gtk::Widget* shown = weak.get();
  if (!picked || shown == nullptr || !weak.mounted()) return;
  // What the worker needs is read from the container now and captured by value, so the container
  // itself does not enter the task.
  const AsyncAction action =
      [ffmpeg = container.read(ffmpegServiceProvider),
       target = denoiseModelFile(container.read(appPathsProvider)), source = picked->path, weak,
       onInstalled = std::move(onInstalled)](std::function<void(Result<void>)> done) {
        runInBackground([ffmpeg, source, target] { installDenoiseModel(*ffmpeg, source, target); },
                        [weak, onInstalled, done = std::move(done)](Result<void> installed) {
                          if (!installed.ok()) return done(installed);
                          // If the widget is gone, the model stays installed and the action still
                          // ends as a success. onInstalled belongs inside this test because it may
                          // point into the widget, as the callback of DenoisePanel does.
                          if (Gtk::Widget* panel = weak.get(); panel != nullptr && weak.mounted()) {
                            if (onInstalled) onInstalled();
                            showMessageSnackBar(*panel, currentTexts().denoiseModelInstalled());
                          }
                          done(Result<void>::success());
                        });
      };
  runWithErrorSnackBar(*shown, action);
}

}  // namespace tandrel
