/*
 * Runs a modal native save chooser with one match-all filter and returns the accepted local path,
 * or nothing.
 */
#include "gtk/gtk_platform.h"

#include <gtk/gtk.h>

#include <system_error>

#include "gtk/glib_ptr.h"

namespace pane::gtk {

std::optional<std::filesystem::path> GtkPlatform::show_save_dialog(
    const SaveDialogOptions& options) {
  g_object_ptr<GtkFileChooserNative> dialog(gtk_file_chooser_native_new(
      options.title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr));
  auto* chooser = GTK_FILE_CHOOSER(dialog.get());
  // The dialog itself confirms before replacing a file, so callers can treat an accepted path as
  // approved for overwriting.
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);

  std::error_code ec;
  // The error_code overload keeps a failing check from throwing; a missing or non-directory start
  // folder is simply not applied.
  if (!options.start_folder.empty() && std::filesystem::is_directory(options.start_folder, ec)) {
    gtk_file_chooser_set_current_folder(chooser, options.start_folder.c_str());
  }
  gtk_file_chooser_set_current_name(chooser, options.proposed_name.c_str());

  // The chooser takes the filter's floating reference.
  GtkFileFilter* all_files = gtk_file_filter_new();
  gtk_file_filter_set_name(all_files, "All Files");
  gtk_file_filter_add_pattern(all_files, "*");
  gtk_file_chooser_add_filter(chooser, all_files);

  const gint response = gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog.get()));
  // Any response other than accept, such as cancelling or closing the dialog, yields nothing.
  if (response != GTK_RESPONSE_ACCEPT) return std::nullopt;
  // A choice with no local filename comes back null and yields nothing; g_str_ptr frees the
  // returned string.
  g_str_ptr chosen(gtk_file_chooser_get_filename(chooser));
  if (!chosen) return std::nullopt;
  return std::filesystem::path(chosen.get());
}

}  // namespace pane::gtk
