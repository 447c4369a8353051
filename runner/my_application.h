#pragma once

#include <gtk/gtk.h>

G_DECLARE_FINAL_TYPE(MyApplication, my_application, MY, APPLICATION, GtkApplication)

// A non-unique GTK application "com.osterlin.tandrel" whose activation
// builds the hidden main window with the view and the ten plug-ins.
MyApplication* my_application_new();

// The exit status the application asked for (0 unless it ended a failed
// start-up), to be combined with the run's own status.
int my_application_requested_exit_status(MyApplication* self);
