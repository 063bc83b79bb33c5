// The menu group's model: menus, submenus and items that pages hold by rid in the resource table.
// A node is shared between the table and the menu that contains it, so a page may keep editing
// an item after it was appended. Like a native menu item, a node is in at most one menu at a
// time, so the menus form trees: no cycles, and a tree is never larger than the nodes its web
// view holds. Every bound is checked when a node is made or changed.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pane/menu.h"
#include "pane/result.h"
#include "resource_table.h"

namespace pane::detail {

/// A node's id, text, flags, accelerator and predefined name (for `predefined`) are its
/// MenuEntryState, drawn as they are.
struct MenuNode : MenuEntryState, std::enable_shared_from_this<MenuNode> {
  /// `menu` is a top-level menu: it has items but is never an entry itself.
  enum class Kind { menu, submenu, item, check, separator, predefined, icon };

  static constexpr std::size_t kMaxItems = 1000;
  static constexpr std::size_t kMaxTextBytes = 1024;
  static constexpr std::size_t kMaxIdBytes = 256;
  static constexpr std::size_t kMaxAcceleratorBytes = 64;
  static constexpr std::size_t kMaxDepth = 16;

  Kind kind = Kind::item;
  /// For `icon`: the rid of an image of the same web view, looked up each time the menu is drawn
  /// (an image the page has closed since draws no icon).
  std::optional<ResourceId> icon;
  std::vector<std::shared_ptr<MenuNode>> items;
  /// The menu holding this node; empty when none (or when that menu is gone).
  std::weak_ptr<MenuNode> parent;

  bool has_items() const { return kind == Kind::menu || kind == Kind::submenu; }

  /// Inserts `children` at `position` (0 to the item count). An error, with nothing changed,
  /// when this node holds no items, a child is a top-level menu or already in a menu (or given
  /// twice), the count would pass the bound, a child is this node or holds it (a cycle), or the
  /// tree would nest too deep.
  Result<void> insert(std::size_t position, const std::vector<std::shared_ptr<MenuNode>>& children);
  /// Removes `child`; false when it is not an item of this node.
  bool remove(const MenuNode& child);
  /// Removes and answers the item at `position`; nullptr when there is none.
  std::shared_ptr<MenuNode> remove_at(std::size_t position);
  /// The node with this id, searched depth first below this node; nullptr when none.
  std::shared_ptr<MenuNode> find(std::string_view id) const;

  /// The image behind an icon rid, with its pixels: {icon, owner}, or nothing when there is none.
  using IconLookup = std::function<std::optional<std::pair<IconImage, std::shared_ptr<const void>>>(
      ResourceId rid)>;

  /// The tree below this node as the window layer draws it; icons through `icons`, if given.
  MenuEntry entry(const IconLookup& icons = {}) const;
  /// Levels of items below this node (0 for an item).
  std::size_t depth() const;
  /// Menus above this node.
  std::size_t height() const;
};

/// A menu node as a resource.
class MenuResource : public Resource {
 public:
  explicit MenuResource(std::shared_ptr<MenuNode> node) : node_(std::move(node)) {}
  const std::shared_ptr<MenuNode>& node() const { return node_; }
  std::size_t byte_size() const override {
    return sizeof(MenuNode) + node_->text.size() + node_->id.size() +
           node_->items.size() * sizeof(void*);
  }

 private:
  std::shared_ptr<MenuNode> node_;
};

/// The kind's name in commands ("Menu", "Submenu", "MenuItem", "Check", "Separator",
/// "Predefined", "Icon"), and back.
std::string_view menu_kind_name(MenuNode::Kind kind);
std::optional<MenuNode::Kind> menu_kind_from_name(std::string_view name);

/// The predefined entries and their default texts.
std::optional<std::string_view> predefined_text(std::string_view which);

}  // namespace pane::detail
