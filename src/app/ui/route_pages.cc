/*
 * Turns a matched route into the widget of its page. One switch picks the screen, takes the
 * parameters it needs out of the match and passes navigate to the screens that accept it. The
 * editor and the clipper also get a chrome struct whose callbacks build job strips and panels for
 * them on request. Those callbacks hold the container by reference, so it must outlive the pages.
 * The widgets are managed, which leaves their ownership to the parent they are added to.
 */
#include "app/ui/route_pages.h"

#include <gtkmm/label.h>

#include <memory>
#include <optional>
#include <set>

#include "account/ui/announcement_page.h"
#include "account/ui/news_page.h"
#include "account/ui/schedule_screen.h"
#include "ai/ui/ai_media_panel.h"
#include "ai/ui/ai_video_page.h"
#include "app/routes.h"
#include "app/ui/about_page.h"
#include "app/ui/account_page.h"
#include "app/ui/asset_screen.h"
#include "app/ui/job_screens.h"
#include "app/ui/job_views.h"
#include "app/ui/project_list_screen.h"
#include "app/ui/project_screen.h"
#include "app/ui/settings_screen.h"
#include "app/ui/transcript_panel.h"
#include "clipper/ui/clipper_screen.h"
#include "controls/ui/empty_state_view.h"
#include "controls/ui/weak_widget.h"
#include "core/job_queue.h"
#include "editor/ui/reel_editor_screen.h"
#include "editor/ui/templates/apply_template_dialog.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

namespace tandrel {

namespace {

// Stands in for a page that is still to be built: the route's title and
// its parameters.
Gtk::Widget* placeholderPage(const RouteMatch& match) {
  // Each parameter gets its own line and query parameters are marked with a question mark:
  // projectId p1 and query asset a2 give "projectId = p1" and "?asset = a2".
  std::string details;
  for (const auto& [name, value] : match.params) details += name + " = " + value + "\n";
  for (const auto& [name, value] : match.query) details += "?" + name + " = " + value + "\n";
  return buildPlaceholderPage(std::string(routeOf(match.page).title), details);
}

}  // namespace

Gtk::Widget* buildPlaceholderPage(const std::string& title, const std::string& details) {
  auto* page =
      Gtk::make_managed<EmptyStateView>("construction", title, "[placeholder]\n" + details);
  page->set_name("placeholder-page");
  return page;
}

// Two factories are nested here: the panel calls the outer one with a project to get the video
// page, and that page calls the inner one with an owner key to get its job strip. Both capture
// only the container, as the rest arrives as arguments.
Gtk::Widget* buildAiStudioPanel(Container& container, const std::string& projectId) {
  return Gtk::make_managed<AiMediaPanel>(
      container, projectId, [&container](const Project& project) -> Gtk::Widget* {
        return Gtk::make_managed<VideoGenerationPage>(
            container, project, [&container](const std::string& ownerKey) -> Gtk::Widget* {
              return Gtk::make_managed<JobStrip>(container, ownerKey,
                                                 std::set<JobKind>{JobKind::download});
            });
      });
}

// Parameters are read with at(), which throws when the match lacks the name, so the names used
// here must be the ones the route patterns define. Moving navigate in several cases is fine
// because one call runs a single case. An empty navigate is passed on as it is.
Gtk::Widget* buildRoutePage(Container& container, const RouteMatch& match,
                            std::function<void(const std::string&)> navigate) {
  switch (match.page) {
    case RoutePage::project:
      return Gtk::make_managed<ProjectScreen>(container, match.params.at("projectId"),
                                              std::move(navigate));
    case RoutePage::asset:
      return Gtk::make_managed<AssetScreen>(container, match.params.at("projectId"),
                                            match.params.at("assetId"), std::move(navigate));
    case RoutePage::projects:
      return Gtk::make_managed<ProjectListScreen>(container, std::move(navigate));
    case RoutePage::jobs:
      return Gtk::make_managed<JobsScreen>(container);
    case RoutePage::exports:
      return Gtk::make_managed<ExportsScreen>(container);
    case RoutePage::news:
      return Gtk::make_managed<NewsPage>(container, std::move(navigate));
    case RoutePage::newsItem:
      return Gtk::make_managed<AnnouncementPage>(container, match.params.at("id"));
    case RoutePage::settings:
      return Gtk::make_managed<SettingsScreen>(container);
    case RoutePage::account:
      return Gtk::make_managed<AccountPage>(container);
    case RoutePage::about:
      return Gtk::make_managed<AboutPage>(container);

    case RoutePage::schedule:
      return Gtk::make_managed<ScheduleScreen>(container);
    case RoutePage::editor: {
      // These references point into the match and are good only during this call, so the callbacks
      // below must not capture them.
      const std::string& projectId = match.params.at("projectId");
      const std::string& reelId = match.params.at("reelId");
      EditorChrome chrome;
      chrome.routes = {projectRoutePath(projectId), reelRoute(projectId, reelId)};
      chrome.navigate = std::move(navigate);
      chrome.renderJobs = [&container](const std::string& ownerKey) -> Gtk::Widget* {
        return Gtk::make_managed<JobStrip>(container, ownerKey, std::set<JobKind>{JobKind::render});
      };
      // The template chooser opens over the screen once it exists.
      auto screenSlot = std::make_shared<std::optional<WeakWidget>>();
      // The chrome is moved into the screen's constructor, so this callback has to exist before
      // the screen does. The shared slot bridges the gap: the callback returns null until the slot
      // is filled below, and afterwards whatever the weak handle still finds.
      chrome.templates = overlayTemplateFunctions(container, [screenSlot]() -> Gtk::Widget* {
        return *screenSlot ? (*screenSlot)->get() : nullptr;
      });
      auto* screen =
          Gtk::make_managed<ReelEditorScreen>(container, projectId, reelId, std::move(chrome));
      // Callback and function share one slot, so filling it here is seen by the callback already
      // moved into the screen. The weak handle keeps the screen from being held by its own
      // callback.
      screenSlot->emplace(*screen);
      return screen;
    }
    case RoutePage::clipper: {
      const std::string& projectId = match.params.at("projectId");
      const std::string& reelId = match.params.at("reelId");
      std::optional<std::string> assetId;
      // The asset is optional: without the query entry assetId stays unset, while an entry with
      // empty text still counts as given.
      if (const auto asset = match.query.find("asset"); asset != match.query.end()) {
        assetId = asset->second;
      }
      ClipperChrome chrome;
      // The second route is the reel's edit route here, whereas the editor above passes reelRoute.
      chrome.routes = {projectRoutePath(projectId), reelEditRoute(projectId, reelId)};
      chrome.navigate = std::move(navigate);
      chrome.views.transcriptPanel = [&container](const MediaAsset& source,
                                                  std::shared_ptr<PreviewPlayer> player,
                                                  ClipperTranscriptAdd onAdd) -> Gtk::Widget* {
        return Gtk::make_managed<TranscriptPanel>(container, source, std::move(player),
                                                  std::move(onAdd));
      };
      // The strip covers render and analyze jobs, where the editor's strip is limited to render
      // jobs.
      chrome.views.reelJobs = [&container](const std::string& ownerKey) -> Gtk::Widget* {
        return Gtk::make_managed<JobStrip>(container, ownerKey,
                                           std::set<JobKind>{JobKind::render, JobKind::analyze});
      };
      return Gtk::make_managed<ClipperScreen>(container, projectId, reelId, std::move(assetId),
                                              std::move(chrome));
    }
    // A page without a case of its own ends up here without any error, so a new RoutePage value
    // shows the placeholder until a case is added.
    default:
      return placeholderPage(match);
  }
}

Gtk::Widget* buildRouteErrorPage(const std::string& location) {
  auto* page =
      Gtk::make_managed<EmptyStateView>("error_outline", currentTexts().notFound(), location);
  page->set_name("route-error-page");
  return page;
}

}  // namespace tandrel
