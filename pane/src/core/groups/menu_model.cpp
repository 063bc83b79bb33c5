/*
 * Implements the operations behind MenuNode: name lookups for kinds and predefined entries,
 * checked insertion, removal, a depth-first search by id, and conversion of a tree into the
 * MenuEntry tree that is drawn. Nodes own their items through shared pointers and point up through
 * a weak parent, which insert sets and both removals clear. An unexpired parent therefore marks a
 * node that is already placed. Every check in insert runs before anything changes, so a failed
 * insert leaves the tree as it was.
 */
#include "menu_model.h"

#include <algorithm>
#include <utility>

namespace pane::detail {
namespace {

struct KindName {
  std::string_view name;
  MenuNode::Kind kind;
};
// Searched linearly in both directions by menu_kind_name and menu_kind_from_name, and it lists all
// seven kinds.
constexpr KindName kKindNames[] = {
    {"Menu", MenuNode::Kind::menu},           {"Submenu", MenuNode::Kind::submenu},
    {"MenuItem", MenuNode::Kind::item},       {"Check", MenuNode::Kind::check},
    {"Separator", MenuNode::Kind::separator}, {"Predefined", MenuNode::Kind::predefined},
    {"Icon", MenuNode::Kind::icon},
};

struct Predefined {
  std::string_view name;
  std::string_view text;
};
// The "separator" entry has empty text; entry_kind turns a predefined node naming it into a plain
// separator entry.
constexpr Predefined kPredefined[] = {
    {"copy", "Copy"},
    {"cut", "Cut"},
    {"paste", "Paste"},
    {"select_all", "Select All"},
    {"undo", "Undo"},
    {"redo", "Redo"},
    {"minimize", "Minimize"},
    {"maximize", "Maximize"},
    {"fullscreen", "Fullscreen"},
    {"close_window", "Close Window"},
    {"quit", "Quit"},
    {"about", "About"},
    {"separator", ""},
};

// Menu and submenu both draw as submenu entries, while item and icon both draw as items; an icon
// differs only by the image that entry attaches.
MenuEntry::Kind entry_kind(const MenuNode& node) {
  switch (node.kind) {
    case MenuNode::Kind::menu:
    case MenuNode::Kind::submenu:
      return MenuEntry::Kind::submenu;
    case MenuNode::Kind::check:
      return MenuEntry::Kind::check;
    case MenuNode::Kind::separator:
      return MenuEntry::Kind::separator;
    case MenuNode::Kind::predefined:
      return node.predefined == "separator" ? MenuEntry::Kind::separator
                                            : MenuEntry::Kind::predefined;
    case MenuNode::Kind::item:
    case MenuNode::Kind::icon:
      break;
  }
  return MenuEntry::Kind::item;
}

}  // namespace

std::string_view menu_kind_name(MenuNode::Kind kind) {
  for (const auto& k : kKindNames) {
    if (k.kind == kind) return k.name;
  }
  // Every enumerator is in the table, so this fallback is reached only for a value outside the
  // enum.
  return "MenuItem";
}

std::optional<MenuNode::Kind> menu_kind_from_name(std::string_view name) {
  for (const auto& k : kKindNames) {
    if (k.name == name) return k.kind;
  }
  return std::nullopt;
}

std::optional<std::string_view> predefined_text(std::string_view which) {
  for (const auto& p : kPredefined) {
    if (p.name == which) return p.text;
  }
  return std::nullopt;
}

std::size_t MenuNode::height() const {
  std::size_t above = 0;
  // Walks the weak parent links until one is empty or expired; an item in a submenu of a menu
  // gives 2.
  for (auto up = parent.lock(); up; up = up->parent.lock()) ++above;
  return above;
}

std::size_t MenuNode::depth() const {
  std::size_t deepest = 0;
  for (const auto& child : items) {
    // A child without items counts as one level, and so does an empty submenu. A menu holding a
    // submenu that holds an item gives 2.
    deepest = std::max(deepest, child->has_items() ? child->depth() + 1 : std::size_t{1});
  }
  return deepest;
}

Result<void> MenuNode::insert(std::size_t position,
                              const std::vector<std::shared_ptr<MenuNode>>& children) {
  if (!has_items()) return Error{"a " + std::string(menu_kind_name(kind)) + " holds no items"};
  if (position > items.size()) return Error{"the position is past the end"};
  // The min keeps the subtraction from wrapping if items ever exceeds the bound; with 998 items, 3
  // children fail because 3 > 2.
  if (children.size() > kMaxItems - std::min(kMaxItems, items.size())) {
    return Error{"a menu holds at most " + std::to_string(kMaxItems) + " items"};
  }
  const std::size_t above = height();
  for (std::size_t i = 0; i < children.size(); ++i) {
    const MenuNode& child = *children[i];
    if (child.kind == Kind::menu) return Error{"a menu cannot be an item"};
    // Walks from this node up to the root; finding the child there means inserting it would make a
    // cycle.
    for (auto up = shared_from_this(); up; up = up->parent.lock()) {
      if (up.get() == &child) return Error{"a submenu cannot contain itself"};
    }
    if (!child.parent.expired()) return Error{"the item is already in a menu"};
    for (std::size_t j = 0; j < i; ++j) {
      // Duplicates within one call are found by pointer before any parent is set, since the parent
      // check cannot see them.
      if (children[j].get() == &child) return Error{"the item is given twice"};
    }
    // above + 1 is the child's own level; with 3 menus above and a child of depth 2, the total is
    // 6, within 16.
    if (above + 1 + child.depth() > kMaxDepth) return Error{"menus nest too deep"};
  }
  // Parents are set only after every child passed every check.
  for (const auto& child : children) child->parent = weak_from_this();
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(position), children.begin(),
               children.end());
  return {};
}

bool MenuNode::remove(const MenuNode& child) {
  // Matches by identity, not by id, so another node with the same id is never removed.
  auto it = std::find_if(items.begin(), items.end(),
                         [&](const auto& item) { return item.get() == &child; });
  if (it == items.end()) return false;
  (*it)->parent.reset();
  items.erase(it);
  return true;
}

std::shared_ptr<MenuNode> MenuNode::remove_at(std::size_t position) {
  if (position >= items.size()) return nullptr;
  auto child = items[position];
  child->parent.reset();
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(position));
  return child;
}

std::shared_ptr<MenuNode> MenuNode::find(std::string_view wanted) const {
  for (const auto& child : items) {
    if (child->id == wanted) return child;
    // Pre-order search: a child is tested before its own items, so with repeated ids the first one
    // met wins.
    if (auto below = child->find(wanted)) return below;
  }
  return nullptr;
}

MenuEntry MenuNode::entry(const IconLookup& icons) const {
  MenuEntry e;
  // Copies the shared state through the base class, then sets the drawn kind.
  static_cast<MenuEntryState&>(e) = *this;
  e.kind = entry_kind(*this);
  if (kind == Kind::icon && icon && icons) {
    // The icon is attached only for an icon node with a rid, a lookup, and an image found;
    // icon_owner keeps the pixels alive with the entry.
    if (auto found = icons(*icon)) {
      e.icon = found->first;
      e.icon_owner = std::move(found->second);
    }
  }
  e.items.reserve(items.size());
  for (const auto& child : items) e.items.push_back(child->entry(icons));
  return e;
}

}  // namespace pane::detail
