#include "gtk/gtk_menu.h"

#include <memory>
#include <utility>

#include "core/groups/image_decode.h"
#include "gtk/glib_ptr.h"

namespace pane::gtk {
namespace {

/// What every item of one built menu calls; owned by the top widget.
struct Callbacks {
  MenuActivated activated;
  PredefinedAction predefined;
};

constexpr const char* kIdKey = "pane-menu-id";
constexpr const char* kPredefinedKey = "pane-menu-predefined";
constexpr const char* kCallbacksKey = "pane-menu-callbacks";

void on_activate(GtkMenuItem* item, gpointer data) {
  auto* callbacks = static_cast<Callbacks*>(data);
  if (const auto* which =
          static_cast<const char*>(g_object_get_data(G_OBJECT(item), kPredefinedKey))) {
    if (callbacks->predefined) callbacks->predefined(which);
    return;
  }
  const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kIdKey));
  if (id != nullptr && callbacks->activated) callbacks->activated(id);
}

/// GTK's accelerator form of "Ctrl+Shift+S" / "CmdOrCtrl+S"; nothing when it does not parse.
bool parse_accelerator(const std::string& text, guint* key, GdkModifierType* mods) {
  std::string gtk_form;
  std::string rest = text;
  for (;;) {
    const auto plus = rest.find('+');
    if (plus == std::string::npos || plus + 1 == rest.size()) break;
    std::string part = rest.substr(0, plus);
    rest = rest.substr(plus + 1);
    for (auto& c : part) c = static_cast<char>(g_ascii_tolower(c));
    if (part == "cmdorctrl" || part == "commandorcontrol" || part == "ctrl" || part == "control") {
      gtk_form += "<Control>";
    } else if (part == "shift") {
      gtk_form += "<Shift>";
    } else if (part == "alt" || part == "option") {
      gtk_form += "<Alt>";
    } else if (part == "super" || part == "meta" || part == "cmd" || part == "command") {
      gtk_form += "<Super>";
    } else {
      return false;
    }
  }
  gtk_form += rest;
  gtk_accelerator_parse(gtk_form.c_str(), key, mods);
  return *key != 0;
}

void fill(GtkMenuShell* shell, const MenuEntry& menu, Callbacks* callbacks);

/// The icon scaled to the menu's icon size.
GtkWidget* icon_image(const IconImage& icon) {
  // A read-only view of the entry's pixels, which outlive this call; the image gets a scaled copy.
  g_object_ptr<GdkPixbuf> source(
      gdk_pixbuf_new_from_data(const_cast<guchar*>(icon.rgba.data()), GDK_COLORSPACE_RGB, TRUE, 8,
                               static_cast<int>(icon.width), static_cast<int>(icon.height),
                               static_cast<int>(icon.width) * 4, nullptr, nullptr));
  int size = 16;
  gtk_icon_size_lookup(GTK_ICON_SIZE_MENU, &size, nullptr);
  g_object_ptr<GdkPixbuf> scaled(
      gdk_pixbuf_scale_simple(source.get(), size, size, GDK_INTERP_BILINEAR));
  if (!scaled) return nullptr;
  return gtk_image_new_from_pixbuf(scaled.get());
}

/// A plain item whose child is an icon and a label side by side (GTK 3 menu items have no icon
/// of their own); answers the label.
GtkWidget* item_with_icon(GtkWidget* item, const MenuEntry& entry) {
  GtkWidget* label = gtk_accel_label_new(entry.text.c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
  gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(label), item);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  if (GtkWidget* image = icon_image(*entry.icon)) {
    gtk_box_pack_start(GTK_BOX(box), image, FALSE, FALSE, 0);
  }
  gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(item), box);
  return label;
}

/// Whether the pixels are a whole image within the image group's bounds.
bool icon_fits(const IconImage& icon) {
  return detail::check_image_size(icon.width, icon.height) &&
         icon.rgba.size() == std::size_t{icon.width} * icon.height * 4;
}

GtkWidget* build_item(const MenuEntry& entry, Callbacks* callbacks) {
  if (entry.kind == MenuEntry::Kind::separator) return gtk_separator_menu_item_new();
  GtkWidget* item = nullptr;
  GtkWidget* label = nullptr;
  if (entry.kind == MenuEntry::Kind::check) {
    item = gtk_check_menu_item_new_with_label(entry.text.c_str());
  } else if (entry.icon && icon_fits(*entry.icon)) {
    item = gtk_menu_item_new();
    label = item_with_icon(item, entry);
  } else {
    item = gtk_menu_item_new_with_label(entry.text.c_str());
  }
  if (label == nullptr) label = gtk_bin_get_child(GTK_BIN(item));
  // Set before "activate" is connected: setting the state activates the item.
  if (entry.kind == MenuEntry::Kind::check) {
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), entry.checked ? TRUE : FALSE);
  }
  gtk_widget_set_sensitive(item, entry.enabled ? TRUE : FALSE);
  g_object_set_data_full(G_OBJECT(item), kIdKey, g_strdup(entry.id.c_str()), g_free);
  if (entry.kind == MenuEntry::Kind::predefined) {
    g_object_set_data_full(G_OBJECT(item), kPredefinedKey, g_strdup(entry.predefined.c_str()),
                           g_free);
  }
  if (entry.accelerator) {
    guint key = 0;
    GdkModifierType mods{};
    if (GTK_IS_ACCEL_LABEL(label) && parse_accelerator(*entry.accelerator, &key, &mods)) {
      gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), key, mods);
    }
  }
  if (entry.kind == MenuEntry::Kind::submenu) {
    GtkWidget* sub = gtk_menu_new();
    fill(GTK_MENU_SHELL(sub), entry, callbacks);
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), sub);
  } else {
    g_signal_connect(item, "activate", G_CALLBACK(on_activate), callbacks);
  }
  return item;
}

void fill(GtkMenuShell* shell, const MenuEntry& menu, Callbacks* callbacks) {
  for (const auto& entry : menu.items) {
    gtk_menu_shell_append(shell, build_item(entry, callbacks));
  }
}

}  // namespace

GtkWidget* build_menu(const MenuEntry& menu, bool bar, MenuActivated activated,
                      PredefinedAction predefined) {
  GtkWidget* top = bar ? gtk_menu_bar_new() : gtk_menu_new();
  auto* callbacks = new Callbacks{std::move(activated), std::move(predefined)};
  // Items are destroyed with the top widget, and the callbacks with it.
  g_object_set_data_full(G_OBJECT(top), kCallbacksKey, callbacks,
                         [](gpointer p) { delete static_cast<Callbacks*>(p); });
  fill(GTK_MENU_SHELL(top), menu, callbacks);
  gtk_widget_show_all(top);
  return top;
}

}  // namespace pane::gtk
