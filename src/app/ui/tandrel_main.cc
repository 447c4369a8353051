/*
 * Runs the start-up in steps that share one Startup record: folders and log, services, window,
 * then the container and the tray controller. Later steps read what earlier ones stored, so the
 * order is fixed. An exception that leaves a step reaches tandrelMain, which hands the record,
 * filled as far as it got, to failStartup. What must outlast the start-up goes into a Run tied to
 * the view's life. Work posted to the main loop checks a life token or a weak reference before it
 * touches the view or the run.
 */
#include "app/tandrel_main.h"

#include <glib.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "account/reminder_scheduler.h"
#include "account/schedule_providers.h"
#include "ai/ai_providers.h"
#include "app/licence_registry.h"
#include "app/project_list_providers.h"
#include "app/root_view.h"
#include "app/startup_providers.h"
#include "app/startup_settings.h"
#include "app/ui/banner_carousel.h"
#include "app/ui/bulk_clipping.h"
#include "app/ui/inspector_host_seams.h"
#include "app/ui/library_tab_seams.h"
#include "app/ui/player_library.h"
#include "app/ui/route_pages.h"
#include "app/ui/schedule_seams.h"
#include "app/ui/startup_failure_dialog.h"
#include "app/window_manager_client.h"
#include "app/window_options.h"
#include "app/window_tray_controller.h"
#include "captions/font_library.h"
#include "captions/font_providers.h"
#include "captions/sticker_library.h"
#include "clipper/source_strip_providers.h"
#include "core/app_failure.h"
#include "core/app_paths.h"
#include "core/app_providers.h"
#include "core/app_settings.h"
#include "core/asset_paths.h"
#include "core/container.h"
#include "core/logging.h"
#include "core/main_loop.h"
#include "core/process_runner.h"
#include "core/reel_repository.h"
#include "core/secret_store.h"
#include "core/session_state.h"
#include "core/shell_providers.h"
#include "core/startup_marks.h"
#include "l10n/current_texts.h"
#include "media/google_providers.h"
#include "media/import_providers.h"
#include "media/project_providers.h"
#include "media/ui/drive_import_dialog.h"
#include "platform/ui/tandrel_view.h"
#include "preview/ui/picture_file_decoder.h"

namespace tandrel {
namespace {

// What the steps of the start-up have produced so far.
struct Startup {
  std::vector<std::string> arguments;
  std::optional<AppPaths> paths;
  bool logging = false;
  std::shared_ptr<SessionState> session;
  std::optional<std::string> restoredRoute;
  std::shared_ptr<AppDatabase> database;
  std::map<std::string, std::string> settings;
  std::shared_ptr<FontLibrary> fonts;
  std::shared_ptr<StickerLibrary> stickers;

  bool hidden() const {
    // Compares whole arguments, so --hidden counts while --hidden=1 does not.
    return std::find(arguments.begin(), arguments.end(), "--hidden") != arguments.end();
  }
};

// What lives for the whole run, owned by the view; the controller goes
// before the container whose services it uses.
struct Run {
  std::unique_ptr<Container> container;
  // Members are destroyed in reverse order of declaration, so this must stay below the container.
  std::unique_ptr<WindowTrayController> controller;
};

void prepareFoldersAndLog(Startup& startup) {
  initPlayerLibrary();
  // Resolving the paths also creates the data folder.
  startup.paths = AppPaths::resolve();
  // The paths are stored by now: if this call throws, failStartup can still name the log folder,
  // although it has to write the error to stderr.
  setUpFileLogging(startup.paths->logsDir());
  startup.logging = true;
  registerBundledLicences();
  startup.session = std::make_shared<SessionState>(startup.paths->dataDir());
  startup.restoredRoute = startup.session->begin();
  logger("main").info("Quorvel starting, data dir " + startup.paths->dataDir().string());
}

void loadServices(Startup& startup) {
  const std::filesystem::path& dataDir = startup.paths->dataDir();
  // The journal started next takes the database that is passed to this call, so the two lines
  // cannot change places.
  startup.settings = openDatabaseAndLoadSettings(*startup.paths, startup.database);
  startWorkingFileJournal(*startup.paths, startup.database);
  startup.fonts = std::make_shared<FontLibrary>(dataDir / "fonts", assetPath("fonts"));
  startup.fonts->installBundledFonts();
  startup.stickers = std::make_shared<StickerLibrary>(dataDir / "stickers", assetPath("stickers"));
  // Stickers may fail without ending the start-up, unlike the fonts above, whose exception travels
  // up to tandrelMain.
  try {
    startup.stickers->installBundledStickers();
  } catch (...) {
    logger("main").warning("cannot extract stickers", std::current_exception());
  }
}

void failStartup(TandrelView& view, const Startup& startup, const std::exception_ptr& error) {
  const std::string message = userMessageOf(error);
  if (startup.logging) {
    logger("Uncaught").severe("Start-up failed", error, captureStackTrace());
    // Flushed before the dialog opens, so that the entry does not depend on how the process ends
    // later.
    flushLogFile();
  } else {
    g_printerr("Quorvel could not start: %s\n", message.c_str());
  }
  // Stays empty when resolving the paths was itself what failed; the dialog then leaves out the
  // folder line.
  std::optional<std::filesystem::path> logsDir;
  if (startup.paths) logsDir = startup.paths->logsDir();
  // The dialog only opens here and is answered later, so the callback tests the life token before
  // it uses the view.
  showStartupFailureDialog(view.window(), message, logsDir, [&view, alive = view.lifeToken()] {
    if (!alive.expired()) view.requestExit(1);
  });
}

// Applies the window options from the main loop, without holding up the
// rest of the start-up; a failure there still ends in the failure dialog,
// since the window has not been shown.
void configureWindow(TandrelView& view, const Startup& startup) {
  auto window = std::make_shared<WindowManagerClient>(view.messenger());
  window->ensureInitialized();
  postToMain(
      [&view, alive = view.lifeToken(), window, hidden = startup.hidden(), paths = startup.paths] {
        if (alive.expired()) return;
        try {
          applyWindowOptions(*window, WindowOptions{}, [&] {
            if (!hidden) showWindow(*window);
          });
        } catch (...) {
          // Replaces the start-up's own record with the two fields failStartup reads; logging is
          // true because prepareFoldersAndLog finished before the window was configured.
          Startup failed;
          failed.paths = paths;
          failed.logging = true;
          failStartup(view, failed, std::current_exception());
        }
      });
}

// Binds the providers to the objects made so far. The paths must be set by now. The messenger goes
// in as a plain pointer, so the container has to end before the view's messenger does, which
// attachRun arranges.
std::unique_ptr<Container> buildContainer(const Startup& startup, Messenger& messenger,
                                          ShowWindowAction showWindow) {
  std::vector<ProviderOverride> overrides{
      secretStoreProvider.overrideWithValue(std::make_shared<SecretStore>(messenger)),
      appPathsProvider.overrideWithValue(*startup.paths),
      databaseProvider.overrideWithValue(startup.database),
      messengerProvider.overrideWithValue(&messenger),
      initialSettingsProvider.overrideWithValue(startup.settings),
      fontLibraryProvider.overrideWithValue(startup.fonts),
      stickerLibraryProvider.overrideWithValue(startup.stickers),
      showWindowActionProvider.overrideWithValue(std::move(showWindow)),
      sessionStateProvider.overrideWithValue(startup.session),
      restoredRouteProvider.overrideWithValue(startup.restoredRoute),
      bulkClippingDialogProvider.overrideWithValue(
          bulkClippingDialog(std::make_shared<ReelRepository>(startup.database))),
      aiClippingOpenerProvider.overrideWithValue(aiClippingOpener()),
      filmstripDecoderProvider.overrideWithValue(PictureDecoder(decodePictureFile)),
      announcementStripProvider.overrideWithValue([](Container& container) -> Gtk::Widget* {
        return Gtk::make_managed<BannerStrip>(container);
      }),
      aiStudioPanelProvider.overrideWithValue(AiStudioPanelBuilder(buildAiStudioPanel)),
      libraryTabsProvider.overrideWithValue(libraryTabs()),
      inspectorHostsProvider.overrideWithValue(inspectorHosts()),
      driveExportSourcesProvider.overrideWithValue(googleDriveExportSources()),
      driveImportOpenerProvider.overrideWithValue(DriveImportOpener(openDriveImportDialog)),
  };
  for (auto& seam : scheduleSeamOverrides()) overrides.push_back(std::move(seam));
  return std::make_unique<Container>(std::move(overrides));
}

// Replaces the run of an earlier start on the same view. The run ends when
// the view is destroyed, while its messenger still exists.
std::shared_ptr<Run> attachRun(TandrelView& view) {
  GObject* object = G_OBJECT(view.gobj());
  auto* held = static_cast<std::shared_ptr<Run>*>(g_object_get_data(object, "tandrel-run"));
  // The holder is made once per view and reused by later starts, so the destroy handler is
  // connected once too. That handler empties the holder; the holder itself is freed with the
  // object's data.
  if (!held) {
    held = new std::shared_ptr<Run>();
    g_object_set_data_full(object, "tandrel-run", held,
                           [](gpointer data) { delete static_cast<std::shared_ptr<Run>*>(data); });
    g_signal_connect(object, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                       static_cast<std::shared_ptr<Run>*>(data)->reset();
                     }),
                     held);
  }
  // Lets go of the earlier run, with its controller and container, before startApplication builds
  // their replacements.
  held->reset();
  *held = std::make_shared<Run>();
  return *held;
}

void startApplication(TandrelView& view, const Startup& startup) {
  const std::shared_ptr<Run> run = attachRun(view);
  // The run owns the container, and the container keeps the callback below; a strong reference in
  // it would form a cycle that keeps the run alive after the view.
  const std::weak_ptr<Run> weakRun = run;
  run->container = buildContainer(startup, view.messenger(), [weakRun] {
    if (auto live = weakRun.lock(); live && live->controller) live->controller->showWindow();
  });
  Container& container = *run->container;

  // The tray's labels follow the chosen language from the start.
  setCurrentTexts(AppLocalizations::forLocale(
      AppSettings::fromMap(startup.settings, startup.paths->defaultWorkDir().string()).locale));
  WindowTrayController::Actions actions{
      .endSession =
          [session = startup.session] {
            session->end();
            terminateAllChildProcesses(std::chrono::seconds(2));
            // Comes last, so that lines logged while the session and the child processes end are
            // written out too.
            flushLogFile();
          },
      // The settings in memory: a close never waits for the database.
      .closeToTray =
          [&container] {
            // The plain reference to the container holds because the controller, which keeps these
            // actions, is destroyed before it. A failed read falls back to the default of a fresh
            // AppSettings, so the close still gets an answer.
            try {
              return container.read(settingsProvider).closeToTray;
            } catch (...) {
              logger("Desktop").warning("cannot read close_to_tray", std::current_exception());
              return AppSettings{}.closeToTray;
            }
          },
      .openSchedule = [&container] { container.read(pendingRouteProvider)->set(std::string()); },
  };
  run->controller = std::make_unique<WindowTrayController>(
      view.messenger(), assetPath("tray/tray_icon.png").string(), std::move(actions));
  run->controller->setUp();
  // quit() destroys the window, and with it the view, which ends the run:
  // no reference to the run is held across the call, so that the run goes
  // with the view while the view's messenger still exists.
  view.setQuitHandler([weakRun] {
    WindowTrayController* controller = nullptr;
    // The lock ends with this statement, so this handler owns no part of the run during quit().
    // The pointer stays null when the run is already over.
    if (auto live = weakRun.lock()) controller = live->controller.get();
    if (controller) controller->quit();
  });

  // A hidden start needs a tray icon to bring the window back.
  if (startup.hidden() && !run->controller->trayAvailable()) {
    postToMain([weakRun] {
      // Goes through the provider to the callback given to buildContainer above, and from there to
      // the controller.
      if (auto live = weakRun.lock()) live->container->read(showWindowActionProvider)();
    });
  }
  container.read(reminderSchedulerProvider)->start();
  runRootView(view, container);
}

}  // namespace

void tandrelMain(TandrelView& view, std::vector<std::string> arguments) {
  // Lives for this call alone; what is needed later is copied or shared out of it.
  Startup startup;
  startup.arguments = std::move(arguments);
  try {
    prepareFoldersAndLog(startup);
    loadServices(startup);
    configureWindow(view, startup);
    startApplication(view, startup);
  } catch (...) {
    failStartup(view, startup, std::current_exception());
  }
  // Reached after a failed start as well, since the handler above does not rethrow.
  markStartup("entry-end");
}

}  // namespace tandrel
