/*
 * Drives the menu command group through a GroupHarness. The harness routes "menu|<command>" calls
 * with JSON arguments from a named web view, and records what its mock runtime shows and delivers.
 * Nodes are made with "menu|new" and referred to afterwards by the numeric rid it answers. Each
 * test builds a tree of nodes, then checks what is read back, what is refused, or the runtime's
 * menus_shown and deliveries. Menus belong to the web view that made them, so the last argument of
 * make and call picks the owner. A change to a shown menu records a new shown entry.
 */
#include <gtest/gtest.h>

#include <string>

#include "group_harness.h"
#include "pane/web_window_builder.h"

namespace pane::testing {
namespace {

using nlohmann::json;

class MenuGroupTest : public ::testing::Test {
 protected:
  /// Makes a node and answers its rid.
  std::uint64_t make(const char* kind, json options = json::object(),
                     const char* webview = "main") {
    // The request nests the caller's options under "options", beside the node kind.
    auto answer = harness_.call("menu|new", {{"kind", kind}, {"options", options}}, webview);
    EXPECT_TRUE(answer.resolved) << answer.payload.dump();
    // A failed make answers rid 0 so the test can go on; the EXPECT above has already recorded the
    // failure.
    return answer.resolved ? answer.payload["rid"].get<std::uint64_t>() : 0;
  }
  // Prefixes "menu|" and answers the payload even when refused, after recording a failure. Tests
  // that expect a refusal call the harness directly instead.
  json call(const char* command, json args, const char* webview = "main") {
    auto answer = harness_.call(std::string("menu|") + command, std::move(args), webview);
    EXPECT_TRUE(answer.resolved) << command << ": " << answer.payload.dump();
    return answer.payload;
  }
  // Lists the "id" of each direct child of a node, in menu order.
  std::vector<std::string> ids(std::uint64_t rid) {
    std::vector<std::string> out;
    for (const auto& item : call("items", {{"rid", rid}})) out.push_back(item["id"]);
    return out;
  }

  GroupHarness harness_;
};

// The order is traced through the calls: append b and sub gives [b, sub], prepend a gives [a, b,
// sub], and insert c at position 2 gives [a, b, c, sub]. d sits inside sub, yet "get" on the root
// finds it, so lookup reaches nested submenus. A Predefined "copy" gets the text "Copy" without
// one being given.
TEST_F(MenuGroupTest, ItemsAreAddedRemovedAndFound) {
  const auto menu = make("Menu", {{"id", "root"}});
  const auto a = make("MenuItem", {{"id", "a"}, {"text", "Open"}});
  const auto b = make("MenuItem", {{"id", "b"}});
  const auto c = make("Check", {{"id", "c"}, {"checked", true}});
  const auto sub = make("Submenu", {{"id", "sub"}, {"text", "More"}});
  const auto d = make("Predefined", {{"id", "d"}, {"predefined", "copy"}});
  call("append", {{"rid", menu}, {"items", {b, sub}}});
  call("prepend", {{"rid", menu}, {"items", {a}}});
  call("insert", {{"rid", menu}, {"items", {c}}, {"position", 2}});
  call("append", {{"rid", sub}, {"items", {d}}});
  EXPECT_EQ(ids(menu), (std::vector<std::string>{"a", "b", "c", "sub"}));
  EXPECT_EQ(call("get", {{"rid", menu}, {"id", "d"}}), (json{{"rid", d},
                                                             {"id", "d"},
                                                             {"kind", "Predefined"},
                                                             {"text", "Copy"},
                                                             {"enabled", true},
                                                             {"checked", false},
                                                             {"accelerator", nullptr}}));
  // An id that is not found answers null rather than a rejection.
  EXPECT_EQ(call("get", {{"rid", menu}, {"id", "zz"}}), nullptr);
  // remove_at answers the removed item. With [a, b, c, sub], position 1 is b. An out-of-range
  // position answers null instead of failing.
  EXPECT_EQ(call("remove_at", {{"rid", menu}, {"position", 1}})["id"], "b");
  EXPECT_EQ(call("remove_at", {{"rid", menu}, {"position", 9}}), nullptr);
  // remove takes the item's rid, not its id. The removed c is then free to join a different menu.
  call("remove", {{"rid", menu}, {"item", c}});
  EXPECT_EQ(ids(menu), (std::vector<std::string>{"a", "sub"}));
  // A removed item may go into a menu again.
  call("append", {{"rid", sub}, {"items", {c}}});
  EXPECT_EQ(ids(sub), (std::vector<std::string>{"d", "c"}));
}

// A Check made without options starts unchecked, and a MenuItem starts enabled.
TEST_F(MenuGroupTest, PropertiesReadBackWhatWasSet) {
  const auto item = make("MenuItem", {{"text", "Save"}, {"accelerator", "Ctrl+S"}});
  const auto check = make("Check");
  EXPECT_EQ(call("text", {{"rid", item}}), "Save");
  call("set_text", {{"rid", item}, {"text", "Save As…"}});
  EXPECT_EQ(call("text", {{"rid", item}}), "Save As…");
  EXPECT_EQ(call("is_enabled", {{"rid", item}}), true);
  call("set_enabled", {{"rid", item}, {"enabled", false}});
  EXPECT_EQ(call("is_enabled", {{"rid", item}}), false);
  EXPECT_EQ(call("is_checked", {{"rid", check}}), false);
  call("set_checked", {{"rid", check}, {"checked", true}});
  EXPECT_EQ(call("is_checked", {{"rid", check}}), true);
  // A null accelerator clears the one set at creation. The items listing shows the cleared value
  // as null.
  call("set_accelerator", {{"rid", item}, {"accelerator", nullptr}});
  // The "items" option fills the menu at creation, just as append would.
  const auto menu = make("Menu", {{"items", {item}}});
  EXPECT_EQ(call("items", {{"rid", menu}})[0]["accelerator"], nullptr);
}

TEST_F(MenuGroupTest, BadRequestsAreRefusedWithTheArgumentNamed) {
  const auto menu = make("Menu");
  const auto sub = make("Submenu");
  const auto inner = make("Submenu");
  const auto item = make("MenuItem");
  // Made from "child-1", so this item belongs to another web view and "main" may not use it.
  const auto other_views = make("MenuItem", json::object(), "child-1");
  // Builds the chain menu > sub > inner. It is used below both for "already in a menu" and for the
  // cycle check.
  call("append", {{"rid", menu}, {"items", {sub}}});
  call("append", {{"rid", sub}, {"items", {inner}}});
  struct Row {
    const char* command;
    json args;
    const char* key;
  };
  // Every fault in "new" options is reported under the key "options": over-long text, an unknown
  // predefined name, or a non-boolean flag. Kind-specific commands sent to the wrong kind name
  // "rid", such as is_checked on a plain item or popup on a non-menu.
  const Row rows[] = {
      {"new", {{"kind", "Widget"}}, "kind"},
      {"new", {{"kind", "MenuItem"}, {"options", {{"text", std::string(2000, 'x')}}}}, "options"},
      {"new", {{"kind", "Predefined"}, {"options", {{"predefined", "launch"}}}}, "options"},
      {"new", {{"kind", "MenuItem"}, {"options", {{"enabled", "yes"}}}}, "options"},
      {"append", {{"rid", item}, {"items", json::array()}}, "items"},  // an item holds none
      {"append", {{"rid", menu}, {"items", {sub}}}, "items"},          // already in a menu
      {"append", {{"rid", inner}, {"items", {menu}}}, "items"},        // a menu is no item
      {"append", {{"rid", menu}, {"items", {other_views}}}, "items"},  // another web view's
      {"append", {{"rid", menu}, {"items", {item, item}}}, "items"},   // given twice
      {"append", {{"rid", menu}, {"items", "1"}}, "items"},
      {"insert", {{"rid", menu}, {"items", {item}}, {"position", 5}}, "position"},
      {"remove", {{"rid", menu}, {"item", item}}, "item"},
      {"text", {{"rid", 999999}}, "rid"},
      {"set_text", {{"rid", item}, {"text", 5}}, "text"},
      {"set_enabled", {{"rid", item}, {"enabled", 1}}, "enabled"},
      {"is_checked", {{"rid", item}}, "rid"},
      {"set_checked", {{"rid", item}, {"checked", true}}, "rid"},
      {"set_icon", {{"rid", item}, {"icon", nullptr}}, "rid"},
      {"set_accelerator", {{"rid", item}, {"accelerator", std::string(100, 'K')}}, "accelerator"},
      {"popup", {{"rid", item}}, "rid"},
      {"popup", {{"rid", menu}, {"at", {{"x", "left"}, {"y", 0}}}}, "at"},
      {"set_as_window_menu", {{"rid", sub}}, "rid"},
  };
  for (const auto& row : rows) {
    // RejectedArgument checks that the refusal names the given argument for the given command. All
    // rows are sent from "main".
    EXPECT_TRUE(RejectedArgument(harness_.call(std::string("menu|") + row.command, row.args),
                                 row.key, std::string("menu|") + row.command))
        << row.command << " " << row.args.dump();
  }
  // A cycle: the submenu's child cannot take the submenu's parent chain.
  call("remove", {{"rid", menu}, {"item", sub}});
  // Once sub is out of menu it has no parent, so this append fails only because inner is inside
  // sub.
  EXPECT_TRUE(Rejected(harness_.call("menu|append", {{"rid", inner}, {"items", {sub}}}),
                       "cannot contain itself"));
}

// The first 600 separators fit. Adding 401 more would make 1001, so the whole batch is refused and
// nothing is added. That is why the later batch of 400 brings the count to exactly 1000.
TEST_F(MenuGroupTest, AMenuHoldsAtMostAThousandItems) {
  const auto menu = make("Menu");
  json batch = json::array();
  for (int i = 0; i < 600; ++i) batch.push_back(make("Separator"));
  call("append", {{"rid", menu}, {"items", batch}});
  json more = json::array();
  for (int i = 0; i < 401; ++i) more.push_back(make("Separator"));
  EXPECT_TRUE(Rejected(harness_.call("menu|append", {{"rid", menu}, {"items", more}}), "1000"));
  more.erase(more.begin());
  call("append", {{"rid", menu}, {"items", more}});
  EXPECT_EQ(call("items", {{"rid", menu}}).size(), 1000u);
}

TEST_F(MenuGroupTest, ShownMenusReportActivationToTheirWebView) {
  const auto check = make("Check", {{"id", "wrap"}, {"text", "Wrap"}});
  const auto menu = make("Menu", {{"items", {check}}}, "main");
  ASSERT_TRUE(
      harness_.call("event|listen", {{"event", "pane://menu-event"}, {"handler", 7}}).resolved);
  call("popup", {{"rid", menu}, {"at", {{"x", 10}, {"y", 20.5}}}});
  auto& shown = harness_.runtime().menus_shown;
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].label, "main");
  EXPECT_EQ(shown[0].placement.kind, MenuPlacement::Kind::popup);
  EXPECT_EQ(shown[0].placement.at, std::make_pair(10.0, 20.5));
  ASSERT_EQ(shown[0].menu.items.size(), 1u);
  EXPECT_EQ(shown[0].menu.items[0].kind, MenuEntry::Kind::check);
  EXPECT_EQ(shown[0].menu.items[0].text, "Wrap");

  shown[0].activated("wrap");
  EXPECT_EQ(call("is_checked", {{"rid", check}}), true);
  const auto& deliveries = harness_.runtime().deliveries;
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].label, "main");
  EXPECT_EQ(deliveries[0].message["event"], "pane://menu-event");
  EXPECT_EQ(deliveries[0].message["payload"], (json{{"id", "wrap"}}));
}

// set_as_window_menu shows a window_bar for the caller, and a later set_text shows the bar again
// with the new text. A web view cannot set another's menu: the rid is not found, the refusal
// mentions "resource", and nothing is shown. An app menu goes to every window, main first.
TEST_F(MenuGroupTest, WindowMenusFollowChangesAndTheAppMenuGoesToEveryWindow) {
  const auto item = make("MenuItem", {{"text", "One"}});
  const auto menu = make("Menu", {{"items", {item}}});
  call("set_as_window_menu", {{"rid", menu}}, "main");
  auto& shown = harness_.runtime().menus_shown;
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].placement.kind, MenuPlacement::Kind::window_bar);
  call("set_text", {{"rid", item}, {"text", "Two"}});
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].menu.items[0].text, "Two");

  shown.clear();
  // Another web view's menu is not found.
  EXPECT_TRUE(
      Rejected(harness_.call("menu|set_as_app_menu", {{"rid", menu}}, "child-1"), "resource"));
  EXPECT_TRUE(shown.empty());
  const auto theirs = make("Menu", json::object(), "child-1");
  call("set_as_app_menu", {{"rid", theirs}}, "child-1");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].label, "main");
  EXPECT_EQ(shown[1].label, "child-1");
}

// The app menu set from main is shown on child-2 when it is built afterwards. Destroying the owner
// sends an empty window_bar to each of the two remaining windows. A window built after that gets
// no menu at all.
TEST_F(MenuGroupTest, TheAppMenuGoesToLaterWindowsAndBarsGoWithTheirOwner) {
  const auto menu = make("Menu", {{"items", {make("MenuItem", {{"text", "One"}})}}});
  call("set_as_app_menu", {{"rid", menu}}, "main");
  auto& shown = harness_.runtime().menus_shown;
  shown.clear();
  auto later = WebWindowBuilder(harness_.handle(), "child-2", *Url::parse("about:blank")).build();
  ASSERT_TRUE(later) << later.error().message;
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].label, "child-2");
  EXPECT_EQ(shown[0].menu.items.at(0).text, "One");

  // The owner closes: the other windows' bars are taken off, and later windows get none.
  shown.clear();
  harness_.runtime().destroy_window("main");
  ASSERT_EQ(shown.size(), 2u);
  for (const auto& bar : shown) {
    EXPECT_NE(bar.label, "main");
    EXPECT_EQ(bar.placement.kind, MenuPlacement::Kind::window_bar);
    EXPECT_TRUE(bar.menu.items.empty());
  }
  shown.clear();
  ASSERT_TRUE(WebWindowBuilder(harness_.handle(), "child-3", *Url::parse("about:blank")).build());
  EXPECT_TRUE(shown.empty());
}

TEST_F(MenuGroupTest, IconItemsCarryTheirImageWhileThePageHoldsIt) {
  // Eight bytes make the 2x1 image, at four bytes per pixel.
  const std::vector<std::uint8_t> rgba{1, 2, 3, 4, 5, 6, 7, 8};
  const auto image =
      harness_.call("image|new", {{"rgba", rgba}, {"width", 2}, {"height", 1}}).payload;
  const auto icon = make("Icon", {{"id", "i"}, {"text", "Print"}, {"icon", image}});
  const auto menu = make("Menu", {{"items", {icon}}});
  auto& shown = harness_.runtime().menus_shown;
  call("popup", {{"rid", menu}});
  ASSERT_EQ(shown.size(), 1u);
  const MenuEntry& entry = shown[0].menu.items.at(0);
  ASSERT_TRUE(entry.icon.has_value());
  EXPECT_EQ(entry.icon->width, 2u);
  EXPECT_EQ(entry.icon->height, 1u);
  EXPECT_EQ(std::vector<std::uint8_t>(entry.icon->rgba.begin(), entry.icon->rgba.end()), rgba);

  // The drawn entry keeps its pixels; the page's menu draws no icon once the image is closed.
  ASSERT_TRUE(harness_.call("resources|close", {{"rid", image}}).resolved);
  EXPECT_EQ(entry.icon->rgba[7], 8);
  call("popup", {{"rid", menu}});
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_FALSE(shown[1].menu.items.at(0).icon.has_value());

  // Only images are icons.
  EXPECT_TRUE(RejectedArgument(harness_.call("menu|set_icon", {{"rid", icon}, {"icon", menu}}),
                               "icon", "menu|set_icon"));
  EXPECT_FALSE(
      harness_.call("menu|new", {{"kind", "Icon"}, {"options", {{"icon", menu}}}}).resolved);
}

TEST_F(MenuGroupTest, TheDefaultMenuIsEditableAndOtherPlatformsCommandsDoNothing) {
  // create_default answers the root rid. Its four top-level children are submenus, and the Edit
  // submenu's fifth item is "Copy".
  const auto made = call("create_default", json::object());
  const auto root = made["rid"].get<std::uint64_t>();
  const auto subs = call("items", {{"rid", root}});
  ASSERT_EQ(subs.size(), 4u);
  EXPECT_EQ(subs[0]["text"], "MorvoPDF");
  EXPECT_EQ(subs[1]["text"], "Edit");
  const auto edit = subs[1]["rid"].get<std::uint64_t>();
  EXPECT_EQ(call("items", {{"rid", edit}})[4]["text"], "Copy");
  // Renaming the Edit submenu shows through the root's listing, so the root holds that same node.
  call("set_text", {{"rid", edit}, {"text", "Bearbeiten"}});
  EXPECT_EQ(call("items", {{"rid", root}})[1]["text"], "Bearbeiten");
  for (const char* command : {"set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp"}) {
    // These commands resolve to null without effect here, while an unknown command is not handled
    // at all, which differs from being refused.
    EXPECT_TRUE(Resolved(harness_.call(std::string("menu|") + command, {{"rid", root}}), nullptr));
  }
  EXPECT_FALSE(harness_.call("menu|explode", json::object()).handled);
}

}  // namespace
}  // namespace pane::testing
