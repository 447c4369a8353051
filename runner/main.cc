#include "core/before_exit.h"
#include "core/startup_marks.h"
#include "my_application.h"
#include "preview/mpv_library.h"

int main(int argc, char** argv) {
  tandrel::markStartup("main");
  // The player's libraries load on a worker thread while GTK starts.
  tandrel::beginLoadingMpvLibrary();
  g_autoptr(MyApplication) app = my_application_new();
  const int status = g_application_run(G_APPLICATION(app), argc, argv);
  tandrel::runBeforeExit();
  return status != 0 ? status : my_application_requested_exit_status(app);
}
