/*
 * Runs the GTK application from the command line to the exit status. The command line handler
 * keeps the arguments, registers the application (which runs startup), claims the data folder and
 * only then activates, so a copy that loses the claim builds no window. Activation creates the
 * window, puts the view in it and registers the plug-ins. The view's exit handler or a signal can
 * end the loop, and requested_exit_status is read after it. The instance struct carries the
 * arguments, the view and the claim between these steps.
 */
#include "my_application.h"

#include <glib-unix.h>

#include <clocale>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "app/tandrel_main.h"
#include "core/app_paths.h"
#include "platform/tandrel_project.h"
#include "platform/ui/tandrel_view.h"
#include "plugins/plugins.h"
#include "single_instance.h"
#include "title_bar.h"

namespace {

// Serves as the GApplication id, the program name and the id given to locateDataDir, so a change
// here reaches all three.
constexpr const char* kApplicationId = "com.osterlin.tandrel";
constexpr const char* kTitle = "Quorvel";

// Set by the application library when it ends a failed start-up.
int requested_exit_status = 0;

void set_window_icon(GtkWindow* window) {
  const auto dir = tandrel::executableDir();
  if (!dir) return;
  const std::string icon = (*dir / "data" / "app_icon.png").string();
  if (g_file_test(icon.c_str(), G_FILE_TEST_EXISTS)) {
    gtk_window_set_icon_from_file(window, icon.c_str(), nullptr);
  }
}

// Copies a NULL-terminated array; a null array, as before any command line is seen, gives an empty
// list.
std::vector<std::string> argument_list(char** arguments) {
  std::vector<std::string> list;
  for (char** a = arguments; a != nullptr && *a != nullptr; ++a) list.emplace_back(*a);
  return list;
}

}  // namespace

struct _MyApplication {
  GtkApplication parent_instance;
  // The entry-point arguments (NULL-terminated, owned); empty until the
  // command line is seen.
  char** entry_arguments;
  // The application's view while it exists (a weak pointer).
  tandrel::TandrelView* view;
  // The claim on the data folder, held for the whole run (owned).
  SingleInstance* instance;
};

G_DEFINE_TYPE(MyApplication, my_application, GTK_TYPE_APPLICATION)

namespace {

// A termination request (log-out, shutdown, kill, Ctrl+C) ends the run as
// closing the window does: final saves, the session marked closed, the log
// flushed. Before the application has its close path, the loop just ends.
gboolean quit_on_signal(gpointer application) {
  MyApplication* self = MY_APPLICATION(application);
  // With no view, or one that returns false, no orderly close is under way, so the loop is ended
  // directly.
  if (self->view == nullptr || !self->view->requestQuit()) {
    g_application_quit(G_APPLICATION(application));
  }
  // Keeps the source installed, so a second signal also comes here instead of killing the process.
  return G_SOURCE_CONTINUE;
}

// A later start on the same data folder asked for the window.
void present_window(GApplication* application) {
  GList* windows = gtk_application_get_windows(GTK_APPLICATION(application));
  if (windows != nullptr) gtk_window_present(GTK_WINDOW(windows->data));
}

}  // namespace

static void my_application_activate(GApplication* application) {
  MyApplication* self = MY_APPLICATION(application);
  // A repeated activation reuses the window rather than building a second view.
  if (gtk_application_get_windows(GTK_APPLICATION(application)) != nullptr) {
    present_window(application);
    return;
  }
  GtkWindow* window = GTK_WINDOW(gtk_application_window_new(GTK_APPLICATION(application)));

  if (tandrel::wantsHeaderBar(gtk_window_get_screen(window))) {
    GtkHeaderBar* header_bar = GTK_HEADER_BAR(gtk_header_bar_new());
    gtk_widget_show(GTK_WIDGET(header_bar));
    gtk_header_bar_set_title(header_bar, kTitle);
    gtk_header_bar_set_show_close_button(header_bar, TRUE);
    gtk_window_set_titlebar(window, GTK_WIDGET(header_bar));
  } else {
    gtk_window_set_title(window, kTitle);
  }

  gtk_window_set_default_size(window, 1360, 860);
  set_window_icon(window);

  tandrel::TandrelProject project = tandrel::TandrelProject::withDefaultLocations();
  project.entryArguments = argument_list(self->entry_arguments);

  tandrel::TandrelView* view =
      tandrel::TandrelView::create(std::move(project), &tandrel::tandrelMain);
  GdkRGBA background;
  gdk_rgba_parse(&background, "#000000");
  view->setBackgroundColor(Gdk::RGBA(&background, true));
  // The status is stored before the loop ends because main reads it afterwards: with 3 here,
  // g_application_run returns 0 and the process exits with 3.
  view->setExitHandler([application](int status) {
    requested_exit_status = status;
    g_application_quit(application);
  });
  GtkWidget* view_widget = GTK_WIDGET(view->gobj());
  self->view = view;
  // Clears the weak pointer when GTK destroys the widget, so quit_on_signal then sees null.
  g_signal_connect(
      view_widget, "destroy",
      G_CALLBACK(+[](GtkWidget*, gpointer data) { MY_APPLICATION(data)->view = nullptr; }), self);
  gtk_widget_show(view_widget);
  gtk_container_add(GTK_CONTAINER(window), view_widget);
  // The window is not shown here, so the view is realized by hand; this realizes its parents too
  // and needs the view to be in the window already.
  gtk_widget_realize(view_widget);
  fl_register_plugins(view->pluginRegistry());
  gtk_widget_grab_focus(view_widget);
}

// Claims the data folder for this process; false (with the exit status set)
// when another copy runs on it. A folder that cannot be resolved is left to
// the start-up, which reports it.
static bool claim_data_folder(MyApplication* self, int* exit_status) {
  std::filesystem::path dataDir;
  try {
    dataDir = tandrel::AppPaths::locateDataDir(tandrel::processEnvironment(), kApplicationId);
  } catch (...) {
    return true;
  }
  self->instance = new SingleInstance([self] { present_window(G_APPLICATION(self)); });
  switch (self->instance->claim(dataDir)) {
    case SingleInstance::Claim::primary:
      return true;
    case SingleInstance::Claim::handedOver:
      *exit_status = 0;
      return false;
    case SingleInstance::Claim::refused:
      break;
  }
  g_printerr("Quorvel is already running on the data folder %s\n", dataDir.c_str());
  *exit_status = 1;
  return false;
}

static gboolean my_application_local_command_line(GApplication* application, gchar*** arguments,
                                                  int* exit_status) {
  MyApplication* self = MY_APPLICATION(application);
  g_strfreev(self->entry_arguments);
  self->entry_arguments = g_strdupv(*arguments + 1);

  g_autoptr(GError) error = nullptr;
  // Registering emits startup, so GTK is ready and the signal handlers are in place before the
  // claim and the activation.
  if (!g_application_register(application, nullptr, &error)) {
    g_warning("Failed to register: %s", error->message);
    *exit_status = 1;
    return TRUE;
  }
  // TRUE tells GApplication that the command line is dealt with; with no window to hold the loop,
  // g_application_run returns the status the claim set.
  if (!claim_data_folder(self, exit_status)) return TRUE;
  g_application_activate(application);
  *exit_status = 0;
  return TRUE;
}

static void my_application_startup(GApplication* application) {
  G_APPLICATION_CLASS(my_application_parent_class)->startup(application);
  // Must follow the parent's startup, where GTK sets the locale from the environment. Under a
  // decimal comma, strtod would read "0.5" as 0.
  setlocale(LC_NUMERIC, "C");
  g_unix_signal_add(SIGTERM, quit_on_signal, application);
  g_unix_signal_add(SIGINT, quit_on_signal, application);
  g_unix_signal_add(SIGHUP, quit_on_signal, application);
}

static void my_application_shutdown(GApplication* application) {
  G_APPLICATION_CLASS(my_application_parent_class)->shutdown(application);
}

// GObject may run dispose more than once, so each pointer is cleared as it is released.
static void my_application_dispose(GObject* object) {
  MyApplication* self = MY_APPLICATION(object);
  g_clear_pointer(&self->entry_arguments, g_strfreev);
  delete self->instance;
  self->instance = nullptr;
  G_OBJECT_CLASS(my_application_parent_class)->dispose(object);
}

static void my_application_class_init(MyApplicationClass* klass) {
  G_APPLICATION_CLASS(klass)->activate = my_application_activate;
  G_APPLICATION_CLASS(klass)->local_command_line = my_application_local_command_line;
  G_APPLICATION_CLASS(klass)->startup = my_application_startup;
  G_APPLICATION_CLASS(klass)->shutdown = my_application_shutdown;
  G_OBJECT_CLASS(klass)->dispose = my_application_dispose;
}

// GObject zero-fills the instance, so its pointers already start as null.
static void my_application_init(MyApplication*) {}

MyApplication* my_application_new() {
  g_set_prgname(kApplicationId);
  // G_APPLICATION_NON_UNIQUE turns off GApplication's own single copy per id, which leaves the
  // decision to SingleInstance, per data folder.
  return MY_APPLICATION(g_object_new(my_application_get_type(), "application-id", kApplicationId,
                                     "flags", G_APPLICATION_NON_UNIQUE, nullptr));
}

int my_application_requested_exit_status(MyApplication*) { return requested_exit_status; }
