// The file-chooser plug-in: one or several files to open, one folder, or a place to save
// a file, through
// GtkFileChooserNative, which uses the desktop portal where one exists.

#include <gtk/gtk.h>

#include <nlohmann/json.hpp>

#include "platform/plugin_registrar.h"

namespace tandrel {

// Declared here because plugins.h is not included; the signature must stay the same as there,
// since the table in plugins.cc links to it.
void registerFileChooserPlugin(PluginRegistrar& registrar);

namespace {

// Turns each group into one filter the user can pick, named by its label. A value that is not an
// array, such as null, adds no filter.
void addFilters(GtkFileChooser* chooser, const nlohmann::json& groups) {
  if (!groups.is_array()) return;
  for (const auto& group : groups) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, group.value("label", "").c_str());
    for (const auto& extension : group.value("extensions", nlohmann::json::array())) {
      // Case-insensitive: "*.cube" also matches "LOOK.CUBE".
      std::string pattern = "*.";
      // Only ASCII letters become a two-case set; digits and other characters stay as they are.
      // "mp4" gives "*.[mM][pP]4".
      for (const char c : extension.get<std::string>()) {
        if (g_ascii_isalpha(c)) {
          pattern += '[';
          pattern += g_ascii_tolower(c);
          pattern += g_ascii_toupper(c);
          pattern += ']';
        } else {
          pattern += c;
        }
      }
      gtk_file_filter_add_pattern(filter, pattern.c_str());
    }
    // The new filter's reference is floating and the chooser takes it over, so it is not released
    // here.
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

// Treats a missing key and a value of another type alike, as an empty string. args.value() with a
// string default would throw when the key holds null.
std::string textArgument(const nlohmann::json& args, const char* name) {
  const auto it = args.find(name);
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The caller's title; none leaves GTK's default (the application's id).
const char* titleOrNull(const std::string& title) {
  return title.empty() ? nullptr : title.c_str();
}

// Answers {path, name} of one file, or null when cancelled. A label left empty is passed as NULL,
// which gives GTK's own button text.
nlohmann::json openFile(GtkWindow* window, const nlohmann::json& args) {
  const auto text = [&](const char* name) { return textArgument(args, name); };
  const std::string accept = text("confirmButtonText");
  const std::string title = text("title");
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(titleOrNull(title), window, GTK_FILE_CHOOSER_ACTION_OPEN,
                                  accept.empty() ? nullptr : accept.c_str(), nullptr);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  addFilters(chooser, args.value("acceptedTypeGroups", nlohmann::json::array()));
  if (const std::string folder = text("initialDirectory"); !folder.empty())
    gtk_file_chooser_set_current_folder(chooser, folder.c_str());
  nlohmann::json answer = nullptr;
  // Runs a nested main loop until the user answers, so the channel call returns only then while
  // other events are still served.
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    // GTK returns NULL for a choice without a local path; the answer then stays null, as for a
    // cancelled dialog.
    if (gchar* path = gtk_file_chooser_get_filename(chooser)) {
      gchar* name = g_path_get_basename(path);
      // The strings are copied into the JSON value before they are freed. For "/media/clip.mov"
      // the name is "clip.mov".
      answer = {{"path", path}, {"name", name}};
      g_free(name);
      g_free(path);
    }
  }
  g_object_unref(dialog);
  return answer;
}

// Answers a list of {path, name} of the chosen files, or null when cancelled.
nlohmann::json openFiles(GtkWindow* window, const nlohmann::json& args) {
  const std::string accept = textArgument(args, "confirmButtonText");
  const std::string title = textArgument(args, "title");
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(titleOrNull(title), window, GTK_FILE_CHOOSER_ACTION_OPEN,
                                  accept.empty() ? nullptr : accept.c_str(), nullptr);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, TRUE);
  addFilters(chooser, args.value("acceptedTypeGroups", nlohmann::json::array()));
  if (const std::string folder = textArgument(args, "initialDirectory"); !folder.empty())
    gtk_file_chooser_set_current_folder(chooser, folder.c_str());
  nlohmann::json answer = nullptr;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    // Set only once the dialog is accepted, so an accepted choice without local paths answers an
    // empty list and not null.
    answer = nlohmann::json::array();
    GSList* paths = gtk_file_chooser_get_filenames(chooser);
    for (GSList* item = paths; item != nullptr; item = item->next) {
      auto* path = static_cast<gchar*>(item->data);
      gchar* name = g_path_get_basename(path);
      answer.push_back({{"path", path}, {"name", name}});
      g_free(name);
    }
    // Both the list and its path strings belong to the caller; the base names were already freed
    // in the loop.
    g_slist_free_full(paths, g_free);
  }
  g_object_unref(dialog);
  return answer;
}

// Runs the dialog and answers the chosen path, or null when cancelled.
nlohmann::json chosenPath(GtkFileChooserNative* dialog) {
  nlohmann::json answer = nullptr;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    if (gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      answer = path;
      g_free(path);
    }
  }
  g_object_unref(dialog);
  return answer;
}

// Answers the chosen folder's path, or null when cancelled.
nlohmann::json getDirectoryPath(GtkWindow* window, const nlohmann::json& args) {
  const std::string title = textArgument(args, "title");
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      titleOrNull(title), window, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  if (const std::string folder = textArgument(args, "initialDirectory"); !folder.empty())
    gtk_file_chooser_set_current_folder(chooser, folder.c_str());
  return chosenPath(dialog);
}

// Answers the chosen path as a plain string, or null when cancelled; nothing is written here.
// Unlike the other dialogs it does not read "initialDirectory".
nlohmann::json saveFile(GtkWindow* window, const nlohmann::json& args) {
  const std::string title = textArgument(args, "title");
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      titleOrNull(title), window, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  // GTK asks the user before accepting the name of an existing file.
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  addFilters(chooser, args.value("acceptedTypeGroups", nlohmann::json::array()));
  // Only prefills the name field, so the suggested file need not exist.
  if (const auto it = args.find("suggestedName"); it != args.end() && it->is_string())
    gtk_file_chooser_set_current_name(chooser, it->get<std::string>().c_str());
  return chosenPath(dialog);
}

}  // namespace

void registerFileChooserPlugin(PluginRegistrar& registrar) {
  GtkWindow* window = registrar.window;
  // The handler keeps the plain window pointer as the parent of each dialog. Its calls are
  // answered synchronously, and an unknown method raises an exception that carries its name.
  registrar.channel(channels::kFileChooser)
      .setMethodCallHandler([window](const std::string& method, const nlohmann::json& args) {
        if (method == "openFile") return openFile(window, args);
        if (method == "openFiles") return openFiles(window, args);
        if (method == "getDirectoryPath") return getDirectoryPath(window, args);
        if (method == "saveFile") return saveFile(window, args);
        throw PlatformException("not_implemented", method);
      });
}

}  // namespace tandrel
