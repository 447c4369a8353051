/*
 * Handles a problem report in one of two ways. With cloud endpoints configured it hands over to
 * the feedback callback and stops; otherwise it builds a diagnostics text in the background, and
 * on success copies it, tries to open the support chat and shows a message. The report string is
 * shared between the background work and the completion callback.
 */
#include "account/ui/report_problem.h"

#include <gtk/gtk.h>
#include <gtkmm/clipboard.h>

#include <memory>

#include "account/about_links.h"
#include "account/account_providers.h"
#include "account/cloud_endpoints.h"
#include "account/diagnostics_report.h"
#include "controls/guarded_action.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/run_with_error_snack_bar.h"
#include "controls/ui/weak_widget.h"
#include "core/app_paths.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/logging.h"
#include "core/main_loop.h"
#include "core/open_link_provider.h"
#include "core/shell_providers.h"
#include "l10n/current_texts.h"

namespace tandrel {

std::string toolkitVersionText() {
  return "GTK " + std::to_string(gtk_get_major_version()) + "." +
         std::to_string(gtk_get_minor_version()) + "." + std::to_string(gtk_get_micro_version());
}

void reportProblem(Gtk::Widget& context, Container& container,
                   const std::function<void(Gtk::Widget&)>& openFeedback) {
  if (container.read(cloudEndpointsProvider).isConfigured()) {
    openFeedback(context);
    return;
  }
  std::optional<std::filesystem::path> logFolder;
  // Without crash reports the folder stays empty, and the report is built without a log folder.
  if (container.read(settingsProvider).crashReports) {
    logFolder = container.read(appPathsProvider).logsDir();
  }
  // Shared ownership keeps the string alive after this function returns: the work writes it and
  // the completion callback reads it.
  auto report = std::make_shared<std::string>();
  const AsyncAction action =
      [logFolder, report, toolkit = toolkitVersionText()](std::function<void(Result<void>)> done) {
        runInBackground(
            [logFolder, report, toolkit] { *report = buildDiagnosticsReport(logFolder, toolkit); },
            std::move(done));
      };
  // The widget may be gone by the time the report is ready, so the callback looks it up again.
  const WeakWidget self(context);
  runWithErrorSnackBar(context, action, [self, report, &container](bool ok) {
    if (!ok) return;
    // Copied before the chat is opened, so a link that fails is only logged and the report is
    // still on the clipboard.
    Gtk::Clipboard::get()->set_text(*report);
    // The support chat, with a prepared message that asks for the report.
    try {
      const auto& texts = currentTexts();
      const std::string link =
          supportContactLink(container.read(remoteConfigProvider).supportContact);
      container.read(openLinkProvider)(withTextQuery(
          link, texts.problemReportHeading() + "\n\n" + texts.problemReportBodyTemplate()));
    } catch (const std::exception& error) {
      logger("reportProblem").warning(std::string("support chat not opened: ") + error.what());
    }
    Gtk::Widget* widget = self.get();
    if (!widget || !self.mounted()) return;
    if (auto* host = MessageBarHost::nearest(*widget)) {
      host->showMessage({currentTexts().diagnosticInfoCopied()});
    }
  });
}

}  // namespace tandrel
