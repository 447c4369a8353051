#pragma once

#include <gtk/gtk.h>

G_DECLARE_FINAL_TYPE(MyApplication, my_application, MY, APPLICATION, GtkApplication)

// The GTK application "com.osterlin.tandrel" whose activation builds the
// hidden main window with the view and the ten plug-ins. One copy runs per
// data folder: a later start on the same folder shows the running copy's
// window and ends.
MyApplication* my_application_new();

// The exit status the application asked for (0 unless it ended a failed
// start-up), to be combined with the run's own status.
int my_application_requested_exit_status(MyApplication* self);
