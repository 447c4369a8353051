/*
 * Turns the chooser's answer into a single import call, run under the screen's error handling. The
 * service, project, paths and both settings are captured by value, so the task does not depend on
 * this function's locals.
 */
#include "app/ui/add_source_files.h"

#include <string>
#include <vector>

#include "controls/ui/run_with_error_snack_bar.h"
#include "controls/ui/weak_widget.h"
#include "core/container.h"
#include "core/db/row_records.h"
#include "core/file_picker.h"
#include "core/media_kind.h"
#include "core/shell_providers.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "media/media_import_service.h"
#include "media/media_providers.h"

namespace tandrel {

void addSourceFiles(Gtk::Widget& screen, Container& container, Messenger& messenger,
                    const Project& project) {
  // The screen may be gone when pickFiles() returns, so after that call it is reached through this
  // reference only.
  const WeakWidget weak(screen);
  const auto picked = pickFiles(messenger, {{currentTexts().videoAndAudio(), mediaExtensions()}});
  Gtk::Widget* shown = weak.get();
  // An empty pick, a destroyed screen or an unmounted one ends here, before anything is imported.
  if (picked.empty() || shown == nullptr || !weak.mounted()) return;
  std::vector<std::string> paths;
  paths.reserve(picked.size());
  for (const auto& file : picked) paths.push_back(file.path);
  const auto& settings = container.read(settingsProvider);
  runWithErrorSnackBar(*shown, [service = container.read(mediaImportServiceProvider), project,
                                paths, copy = settings.copyImports,
                                autoTranscribe = settings.autoTranscribe](const auto& done) {
    (void)service->importLocalFiles(project, paths, copy, false, autoTranscribe);
    done(Result<void>::success());
  });
}

}  // namespace tandrel
