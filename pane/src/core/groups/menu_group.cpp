// plugin:menu — native menus that pages build and hold by rid (menu_model.h):
//   new {kind, options?}        -> {rid, id}; kind as menu_kind_name(), options
//                                  {id?, text?, enabled?, checked?, accelerator?, predefined?,
//                                  icon? (an image rid), items? (rids)}
//   append / prepend {rid, items}, insert {rid, items, position}
//   remove {rid, item}, remove_at {rid, position} -> the removed item, or null
//   items {rid} -> [item], get {rid, id} -> item or null; an item is
//                                  {rid, id, kind, text, enabled, checked, accelerator}
//   text / is_enabled / is_checked {rid}, set_text {rid, text}, set_enabled {rid, enabled},
//   set_checked {rid, checked}, set_icon {rid, icon}, set_accelerator {rid, accelerator}
//   create_default              -> {rid, id} of a menu with the usual submenus
//   popup {rid, at? {x, y}}     at a position in the calling window, else at the pointer
//   set_as_window_menu {rid}    the calling window's menu bar
//   set_as_app_menu {rid}       the menu bar of every window, open now or later (GTK has no
//                               application menu)
//   set_as_windows_menu_for_nsapp, set_as_help_menu_for_nsapp   succeed without effect
// An activated entry is reported to the web view that showed its menu as the event
// kMenuEvent with the payload {"id": <the entry's id>}; a check entry flips first.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../app_core.h"
#include "arguments.h"
#include "groups.h"
#include "image_resource.h"
#include "menu_model.h"
#include "pane/events.h"
#include "resource_table.h"

namespace pane::detail {
namespace {

using nlohmann::json;

// The event name sent to the owning web view when an entry of a shown menu is activated.
constexpr std::string_view kMenuEvent = "pane://menu-event";
// Bounds how many rids one items argument may carry.
constexpr std::size_t kMaxItemsPerCall = MenuNode::kMaxItems;

using Node = std::shared_ptr<MenuNode>;

// Keeps menu nodes as resources in the core's table and tracks which windows show which menu bars,
// so that model changes and new windows redraw them. start must run before handle; until then run
// answers with an error.
class MenuGroup : public CommandGroup {
 public:
  std::string_view name() const override { return "menu"; }

  Result<void> start(AppCore& core) override {
    core_ = &core;
    return {};
  }

  bool handle(std::string_view command, InvokeRequest& request) override {
    // These two are answered with null before the known-command list is searched, and no argument
    // is read.
    if (command == "set_as_windows_menu_for_nsapp" || command == "set_as_help_menu_for_nsapp") {
      request.responder.resolve(nullptr);
      return true;
    }
    static constexpr std::string_view kKnown[] = {"new",
                                                  "create_default",
                                                  "append",
                                                  "prepend",
                                                  "insert",
                                                  "remove",
                                                  "remove_at",
                                                  "items",
                                                  "get",
                                                  "text",
                                                  "set_text",
                                                  "is_enabled",
                                                  "set_enabled",
                                                  "is_checked",
                                                  "set_checked",
                                                  "set_icon",
                                                  "set_accelerator",
                                                  "popup",
                                                  "set_as_app_menu",
                                                  "set_as_window_menu"};
    // Unknown commands return false, leaving the request unanswered by this group.
    if (std::find(std::begin(kKnown), std::end(kKnown), command) == std::end(kKnown)) {
      return false;
    }
    // Either the value or the error from run becomes the answer.
    answer(request, run(command, request));
    return true;
  }

  // A new window gets the app menu only while its root still has a shared owner. If showing fails,
  // the window is not recorded as a bar.
  void on_window_created(std::string_view label) override {
    auto root = app_menu_.root.lock();
    if (!root) return;
    const std::string window(label);
    if (show(window, app_menu_.owner, {MenuPlacement::Kind::window_bar, std::nullopt}, root)) {
      bars_.push_back({window, app_menu_.owner, root});
    }
  }

  void on_webview_destroyed(std::string_view label) override {
    // A bar whose owner is gone would only draw dead entries: take it off its window.
    for (const auto& bar : bars_) {
      // Only bars on other windows are cleared; a bar on a window whose label equals the destroyed
      // view's label is skipped.
      if (bar.owner == label && bar.window != label) {
        (void)core_->runtime().show_menu(
            bar.window, {MenuPlacement::Kind::window_bar, std::nullopt}, MenuEntry{}, nullptr);
      }
    }
    // Every bar shown on the gone window or owned by the gone view is then dropped.
    std::erase_if(bars_, [&](const Bar& b) { return b.window == label || b.owner == label; });
    // Forgetting the app menu stops windows created later from receiving a menu whose owner is
    // gone.
    if (app_menu_.owner == label) app_menu_ = {};
  }

 private:
  // One shown menu bar: the window label, the web view that set it and receives its events, and a
  // weak root so the bar does not keep the menu alive.
  struct Bar {
    std::string window;
    std::string owner;
    std::weak_ptr<MenuNode> root;
  };

  // new and create_default need no rid. Every other command first resolves "rid" to a menu node
  // held under the calling web view's label.
  Result<json> run(std::string_view command, const InvokeRequest& request) {
    const Arguments args(request);
    const std::string& webview = request.webview.label();
    if (core_ == nullptr) return Error{"the menu group has not been started"};
    ResourceTable* table = &core_->resources();

    if (command == "new") return make_new(args, *table, webview);
    if (command == "create_default") return make_default(*table, webview);

    auto node = node_of(args, "rid", *table, webview);
    if (!node) return node.error();
    MenuNode& n = **node;

    if (command == "text") return json(n.text);
    if (command == "is_enabled") return json(n.enabled);
    // Reading the checked state of a non-check item is refused, not answered with false.
    if (command == "is_checked") {
      if (n.kind != MenuNode::Kind::check) return args.invalid("rid", "not a check item");
      return json(n.checked);
    }
    if (command == "items") {
      json all = json::array();
      for (const auto& child : n.items) all.push_back(describe(*child));
      return all;
    }
    if (command == "get") {
      auto id = args.text("id", MenuNode::kMaxIdBytes);
      if (!id) return id.error();
      auto found = n.find(*id);
      // Looks the id up with MenuNode::find and answers null when nothing matches.
      return found ? describe(*found) : json(nullptr);
    }
    if (command == "popup") return popup(args, request, *node);
    if (command == "set_as_window_menu" || command == "set_as_app_menu") {
      return set_as_bar(args, request, *node, command == "set_as_app_menu");
    }
    // Everything below changes the model; shown menu bars follow.
    auto changed = change(command, args, *table, webview, n);
    if (!changed) return changed.error();
    // After any successful change, every tracked bar is redrawn, not only bars whose tree contains
    // n.
    refresh_bars();
    return changed;
  }

  Result<json> change(std::string_view command, const Arguments& args, ResourceTable& table,
                      const std::string& webview, MenuNode& n) {
    if (command == "append" || command == "prepend" || command == "insert") {
      auto children = nodes_of(args, "items", table, webview);
      if (!children) return children.error();
      // append inserts at the current end and prepend at 0; insert takes a position bounded by
      // kMaxItems, and MenuNode::insert accepts or rejects it.
      std::size_t at = command == "append" ? n.items.size() : 0;
      if (command == "insert") {
        auto position = args.whole_number("position", MenuNode::kMaxItems);
        if (!position) return position.error();
        at = *position;
      }
      auto done = n.insert(at, *children);
      // A failure is reported against "position" for insert and against "items" for append and
      // prepend.
      if (!done)
        return args.invalid(command == "insert" ? "position" : "items", done.error().message);
      return json(nullptr);
    }
    if (command == "remove") {
      auto child = node_of(args, "item", table, webview);
      if (!child) return child.error();
      // Removing a node that is not a direct item of n is an error.
      if (!n.remove(**child)) return args.invalid("item", "not an item of this menu");
      return json(nullptr);
    }
    if (command == "remove_at") {
      auto position = args.whole_number("position", MenuNode::kMaxItems);
      if (!position) return position.error();
      auto removed = n.remove_at(*position);
      // An empty result from remove_at, for example a position past the end, answers null rather
      // than an error.
      return removed ? describe(*removed) : json(nullptr);
    }
    if (command == "set_text") {
      auto text = args.text("text", MenuNode::kMaxTextBytes);
      if (!text) return text.error();
      n.text = std::move(*text);
      return json(nullptr);
    }
    if (command == "set_enabled") {
      auto enabled = flag(args, "enabled");
      if (!enabled) return enabled.error();
      n.enabled = *enabled;
      return json(nullptr);
    }
    if (command == "set_checked") {
      if (n.kind != MenuNode::Kind::check) return args.invalid("rid", "not a check item");
      auto checked = flag(args, "checked");
      if (!checked) return checked.error();
      n.checked = *checked;
      return json(nullptr);
    }
    if (command == "set_accelerator") {
      // optional_text lets the page pass null to clear the accelerator.
      auto accelerator = args.optional_text("accelerator", MenuNode::kMaxAcceleratorBytes);
      if (!accelerator) return accelerator.error();
      n.accelerator = std::move(*accelerator);
      return json(nullptr);
    }
    // set_icon
    if (n.kind != MenuNode::Kind::icon) return args.invalid("rid", "not an icon item");
    auto icon = icon_of(args, table, webview);
    if (!icon) return icon.error();
    n.icon = *icon;
    return json(nullptr);
  }

  // --- reading arguments -------------------------------------------------------------------

  static Result<bool> flag(const Arguments& args, std::string_view key) {
    // A missing key is an error, and so is a non-boolean; no default is used.
    auto value = args.value(key);
    if (!value) return value.error();
    if (!(*value)->is_boolean()) return args.invalid(key, "not a boolean");
    return (*value)->get<bool>();
  }

  static Result<Node> node_at(const Arguments& args, std::string_view key, const json& value,
                              const ResourceTable& table, const std::string& webview) {
    // Any whole number up to kMaxSafeInteger is taken as a rid; every failure is reported against
    // the given key.
    auto rid = whole_number_of(value, kMaxSafeInteger);
    if (!rid) return args.invalid(key, "not a resource id");
    // The lookup is typed, so a rid of another kind, such as an image, fails here.
    auto held = table.get<MenuResource>(webview, *rid);
    if (!held) return args.invalid(key, held.error().message);
    return (*held)->node();
  }

  static Result<Node> node_of(const Arguments& args, std::string_view key,
                              const ResourceTable& table, const std::string& webview) {
    auto value = args.value(key);
    if (!value) return value.error();
    return node_at(args, key, **value, table, webview);
  }

  static Result<std::vector<Node>> nodes_of(const Arguments& args, std::string_view key,
                                            const ResourceTable& table,
                                            const std::string& webview) {
    auto value = args.value(key);
    if (!value) return value.error();
    if (!(*value)->is_array()) return args.invalid(key, "not an array");
    // The count is checked before any rid is looked up.
    if ((*value)->size() > kMaxItemsPerCall) return args.invalid(key, "too many items");
    std::vector<Node> nodes;
    for (const auto& v : **value) {
      auto node = node_at(args, key, v, table, webview);
      // A single bad rid fails the whole call; since n.insert runs only afterwards, nothing has
      // been inserted yet.
      if (!node) return node.error();
      nodes.push_back(std::move(*node));
    }
    return nodes;
  }

  static Result<std::optional<ResourceId>> icon_of(const Arguments& args,
                                                   const ResourceTable& table,
                                                   const std::string& webview);

  // --- making nodes --------------------------------------------------------------------------

  Result<json> make_new(const Arguments& args, ResourceTable& table, const std::string& webview);
  Result<json> make_default(ResourceTable& table, const std::string& webview);
  Result<json> add(ResourceTable& table, const std::string& webview, const Node& node);
  // Generated ids count up from 1 per group, giving "pane-menu-1", "pane-menu-2" and so on; the
  // counter never resets.
  std::string next_id() { return "pane-menu-" + std::to_string(next_id_++); }

  json describe(const MenuNode& n) const {
    // A node missing from rids_ is described with a null rid.
    auto rid = rids_.find(&n);
    return {{"rid", rid != rids_.end() ? json(rid->second) : json(nullptr)},
            {"id", n.id},
            {"kind", menu_kind_name(n.kind)},
            {"text", n.text},
            {"enabled", n.enabled},
            {"checked", n.checked},
            {"accelerator", n.accelerator ? json(*n.accelerator) : json(nullptr)}};
  }

  // --- showing -------------------------------------------------------------------------------

  Result<json> popup(const Arguments& args, const InvokeRequest& request, const Node& root);
  Result<json> set_as_bar(const Arguments& args, const InvokeRequest& request, const Node& root,
                          bool every_window);
  Result<void> show(const std::string& window, const std::string& owner,
                    const MenuPlacement& placement, const Node& root);
  void refresh_bars();

  AppCore* core_ = nullptr;
  std::vector<Bar> bars_;
  /// What set_as_app_menu last set; windows made later get it too.
  Bar app_menu_;
  /// The rid each node was made under, for describing items.
  std::map<const MenuNode*, ResourceId> rids_;
  std::uint64_t next_id_ = 1;
};

Result<std::optional<ResourceId>> MenuGroup::icon_of(const Arguments& args,
                                                     const ResourceTable& table,
                                                     const std::string& webview) {
  auto value = args.optional_value("icon");
  if (!value) return value.error();
  // An absent or null icon yields an empty optional, which clears the icon.
  if (*value == nullptr) return std::optional<ResourceId>();
  auto rid = whole_number_of(**value, kMaxSafeInteger);
  if (!rid) return args.invalid("icon", "not a resource id");
  // The group keeps the id only; the image is looked up whenever the menu is drawn.
  auto image = table.get<ImageResource>(webview, *rid);
  if (!image) return args.invalid("icon", image.error().message);
  return std::optional<ResourceId>(*rid);
}

Result<json> MenuGroup::add(ResourceTable& table, const std::string& webview, const Node& node) {
  // Records the rid under the node's address so describe can report it later.
  auto rid = table.add(webview, std::make_shared<MenuResource>(node));
  if (!rid) return rid.error();
  rids_[node.get()] = *rid;
  return json{{"rid", *rid}, {"id", node->id}};
}

Result<json> MenuGroup::make_new(const Arguments& args, ResourceTable& table,
                                 const std::string& webview) {
  // The kind name is limited to 32 bytes and mapped by menu_kind_from_name.
  auto kind_name = args.text("kind", 32);
  if (!kind_name) return kind_name.error();
  auto kind = menu_kind_from_name(*kind_name);
  if (!kind) return args.invalid("kind", "unknown kind");
  auto options_value = args.optional_value("options");
  if (!options_value) return options_value.error();
  // Absent or null options are treated as an empty object.
  json options = *options_value != nullptr ? **options_value : json::object();
  if (!options.is_object()) return args.invalid("options", "not an object");

  auto node = std::make_shared<MenuNode>();
  node->kind = *kind;
  // A missing or null key gives an empty optional; a non-string, or a string longer than max
  // bytes, is an error.
  auto text_option = [&](const char* key, std::size_t max) -> Result<std::optional<std::string>> {
    auto it = options.find(key);
    if (it == options.end() || it->is_null()) return std::optional<std::string>();
    if (!it->is_string()) return args.invalid("options", std::string(key) + " is not a string");
    if (it->get_ref<const std::string&>().size() > max) {
      return args.invalid("options", std::string(key) + " is too long");
    }
    return std::optional<std::string>(it->get<std::string>());
  };
  auto flag_option = [&](const char* key, bool fallback) -> Result<bool> {
    auto it = options.find(key);
    if (it == options.end() || it->is_null()) return fallback;
    if (!it->is_boolean()) return args.invalid("options", std::string(key) + " is not a boolean");
    return it->get<bool>();
  };
  auto id = text_option("id", MenuNode::kMaxIdBytes);
  auto text = text_option("text", MenuNode::kMaxTextBytes);
  auto accelerator = text_option("accelerator", MenuNode::kMaxAcceleratorBytes);
  auto predefined = text_option("predefined", 32);
  auto enabled = flag_option("enabled", true);
  auto checked = flag_option("checked", false);
  // Every option is read first, then errors are reported in a fixed order: id, text, accelerator,
  // predefined, then enabled, then checked.
  for (const Result<std::optional<std::string>>* r : {&id, &text, &accelerator, &predefined}) {
    if (!*r) return r->error();
  }
  if (!enabled) return enabled.error();
  if (!checked) return checked.error();
  // An explicit empty id is refused; an absent id gets a generated one.
  if (id->has_value() && (*id)->empty()) return args.invalid("options", "id is empty");
  node->id = id->has_value() ? **id : next_id();
  node->text = text->value_or("");
  node->accelerator = *accelerator;
  node->enabled = *enabled;
  // checked is kept only for check items and is false for every other kind.
  node->checked = *kind == MenuNode::Kind::check && *checked;
  // A predefined item must name an entry known to predefined_text; its default text is used only
  // when no text option was given, so an explicit empty string is kept.
  if (*kind == MenuNode::Kind::predefined) {
    auto which = predefined->value_or("");
    auto default_text = predefined_text(which);
    if (!default_text) return args.invalid("options", "unknown predefined item");
    node->predefined = which;
    if (!text->has_value()) node->text = std::string(*default_text);
  }
  // The icon option is ignored for every kind other than icon.
  if (*kind == MenuNode::Kind::icon && options.contains("icon")) {
    auto icon = options["icon"];
    if (!icon.is_null()) {
      auto rid = whole_number_of(icon, kMaxSafeInteger);
      // The rid must refer to an image held by the same web view.
      if (!rid || !table.get<ImageResource>(webview, *rid)) {
        return args.invalid("options", "icon is not an image of this web view");
      }
      node->icon = *rid;
    }
  }
  // Children are inserted at 0 in the order given, so they appear in that order.
  if (options.contains("items") && !options["items"].is_null()) {
    const json& items = options["items"];
    if (!items.is_array() || items.size() > kMaxItemsPerCall) {
      return args.invalid("options", "items is not an array of at most 1000 resource ids");
    }
    std::vector<Node> children;
    for (const auto& v : items) {
      auto child = node_at(args, "options", v, table, webview);
      if (!child) return child.error();
      children.push_back(std::move(*child));
    }
    auto done = node->insert(0, children);
    if (!done) return args.invalid("options", done.error().message);
  }
  // The node is registered only after every check has passed, so a refused call adds nothing to
  // the table.
  return add(table, webview, node);
}

// Builds a root menu holding four submenus of predefined items, with texts taken from
// predefined_text.
Result<json> MenuGroup::make_default(ResourceTable& table, const std::string& webview) {
  struct Sub {
    std::string_view text;
    std::vector<std::string_view> items;
  };
  // The first submenu is titled with the configured product name, or "Application" when that is
  // empty.
  const std::string app_name = core_->context().configuration.product_name.empty()
                                   ? std::string("Application")
                                   : core_->context().configuration.product_name;
  const Sub subs[] = {
      {app_name, {"about", "separator", "quit"}},
      {"Edit", {"undo", "redo", "separator", "cut", "copy", "paste", "select_all"}},
      {"View", {"fullscreen"}},
      {"Window", {"minimize", "maximize", "separator", "close_window"}},
  };
  std::vector<Node> made;
  auto make = [&](MenuNode::Kind kind, std::string text, std::string predefined) {
    auto n = std::make_shared<MenuNode>();
    n->kind = kind;
    n->id = next_id();
    n->text = std::move(text);
    n->predefined = std::move(predefined);
    made.push_back(n);
    return n;
  };
  auto root = make(MenuNode::Kind::menu, "", "");
  for (const auto& sub : subs) {
    auto submenu = make(MenuNode::Kind::submenu, std::string(sub.text), "");
    std::vector<Node> items;
    for (auto which : sub.items) {
      items.push_back(make(MenuNode::Kind::predefined, std::string(*predefined_text(which)),
                           std::string(which)));
    }
    (void)submenu->insert(0, items);
    (void)root->insert(root->items.size(), {submenu});
  }
  // Every node is a resource, so the page can edit the default menu like its own.
  json answer;
  // Nodes are registered in creation order: the root, then each submenu followed by its items. The
  // answer is the root's {rid, id}. If one add fails, the nodes already added stay registered.
  for (const auto& n : made) {
    auto added = add(table, webview, n);
    if (!added) return added.error();
    if (n == root) answer = std::move(*added);
  }
  return answer;
}

Result<void> MenuGroup::show(const std::string& window, const std::string& owner,
                             const MenuPlacement& placement, const Node& root) {
  // The callback holds only a weak root, so it does not keep the menu alive; an activation after
  // the root is released does nothing.
  std::weak_ptr<MenuNode> weak_root = root;
  AppHandle app = core_->handle();
  MenuActivated activated = [app, owner, weak_root](const std::string& id) {
    auto menu = weak_root.lock();
    if (!menu) return;
    auto entry = menu->find(id);
    if (!entry) return;
    // The flip changes only the model; no bar is redrawn here.
    if (entry->kind == MenuNode::Kind::check) entry->checked = !entry->checked;
    (void)emit_to(app, owner, kMenuEvent, json{{"id", id}});
  };
  const ResourceTable* table = &core_->resources();
  // Icons are looked up in the owner's table when the entry is built. Each one is paired with a
  // shared owner of its image resource.
  MenuNode::IconLookup icons =
      [table,
       &owner](ResourceId rid) -> std::optional<std::pair<IconImage, std::shared_ptr<const void>>> {
    if (table == nullptr) return std::nullopt;
    auto image = table->get<ImageResource>(owner, rid);
    if (!image) return std::nullopt;
    const RgbaImage& pixels = (*image)->image();
    return std::make_pair(IconImage{pixels.rgba, pixels.width, pixels.height},
                          std::shared_ptr<const void>(*image));
  };
  // The whole tree is converted into one MenuEntry, and the runtime shows it in the given window
  // and placement.
  return core_->runtime().show_menu(window, placement, root->entry(icons), std::move(activated));
}

Result<json> MenuGroup::popup(const Arguments& args, const InvokeRequest& request,
                              const Node& root) {
  // A popup needs a node for which has_items is true, whereas a bar needs the menu kind.
  if (!root->has_items()) return args.invalid("rid", "not a menu");
  auto window = request.calling_window();
  if (!window) return window.error();
  MenuPlacement placement;
  auto at = args.optional_value("at");
  if (!at) return at.error();
  if (*at != nullptr) {
    const json& p = **at;
    // A coordinate must be a finite number within ±1e7.
    auto coordinate = [](const json& v) {
      return v.is_number() && std::isfinite(v.get<double>()) && std::fabs(v.get<double>()) <= 1e7;
    };
    if (!p.is_object() || !coordinate(p.value("x", json())) || !coordinate(p.value("y", json()))) {
      return args.invalid("at", "not a position {x, y}");
    }
    placement.at = std::make_pair(p["x"].get<double>(), p["y"].get<double>());
  }
  // The calling web view becomes the owner and receives the activation events.
  auto shown = show(window->label(), request.webview.label(), placement, root);
  if (!shown) return shown.error();
  return json(nullptr);
}

Result<json> MenuGroup::set_as_bar(const Arguments& args, const InvokeRequest& request,
                                   const Node& root, bool every_window) {
  // Only a node of kind menu can serve as a bar.
  if (root->kind != MenuNode::Kind::menu) return args.invalid("rid", "not a menu");
  std::vector<std::string> windows;
  if (every_window) {
    // Takes the labels of the application's windows at the time of the call.
    windows = request.webview.app().window_labels();
  } else {
    auto window = request.calling_window();
    if (!window) return window.error();
    windows.push_back(window->label());
  }
  const std::string& owner = request.webview.label();
  for (const auto& w : windows) {
    // Any earlier bar on this window is replaced.
    std::erase_if(bars_, [&](const Bar& b) { return b.window == w; });
    auto shown = show(w, owner, {MenuPlacement::Kind::window_bar, std::nullopt}, root);
    // A failure stops the loop: windows handled before it keep the new bar, and app_menu_ is left
    // unchanged.
    if (!shown) return shown.error();
    bars_.push_back({w, owner, root});
  }
  // The app menu's window is left empty; on_window_created uses only its owner and root.
  if (every_window) app_menu_ = {"", owner, root};
  return json(nullptr);
}

// Redraws each bar whose root is still alive. Errors are ignored, and bars whose root is gone stay
// in bars_.
void MenuGroup::refresh_bars() {
  for (const auto& bar : bars_) {
    if (auto root = bar.root.lock()) {
      (void)show(bar.window, bar.owner, {MenuPlacement::Kind::window_bar, std::nullopt}, root);
    }
  }
}

}  // namespace

// Each call makes a new group with no bars, no app menu and an id counter starting at 1.
std::unique_ptr<CommandGroup> make_menu_group() { return std::make_unique<MenuGroup>(); }

}  // namespace pane::detail
