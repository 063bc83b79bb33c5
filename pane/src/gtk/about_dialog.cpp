/*
 * Builds a non-modal GTK about dialog from the app's configuration and package identity, keeps it
 * over `parent`, and destroys it on any response, so the caller neither keeps nor frees it.
 */
#include "gtk/about_dialog.h"

#include <string>

namespace pane::gtk {

void show_about_dialog(GtkWindow* parent, const AppContext& context, GdkPixbuf* icon) {
  GtkAboutDialog* dialog = GTK_ABOUT_DIALOG(gtk_about_dialog_new());
  const AppConfiguration& config = context.configuration;
  gtk_about_dialog_set_program_name(dialog, config.product_name.c_str());
  gtk_about_dialog_set_version(dialog, config.version.c_str());
  const std::string description(context.package_identity.description);
  // An empty description leaves the comments line unset rather than showing a blank one.
  if (!description.empty()) gtk_about_dialog_set_comments(dialog, description.c_str());
  if (icon != nullptr) gtk_about_dialog_set_logo(dialog, icon);
  GtkWindow* window = GTK_WINDOW(dialog);
  gtk_window_set_transient_for(window, parent);
  gtk_window_set_destroy_with_parent(window, TRUE);
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(GTK_WIDGET(dialog));
}

}  // namespace pane::gtk
