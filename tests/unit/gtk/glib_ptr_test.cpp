/*
 * Tests the owning wrappers around GLib handles. g_object_ptr adopts, copies, moves, releases or
 * adds its own reference to a GObject. g_error_ptr and g_str_ptr each hold one unique handle.
 * SignalConnection ties a handler's connection to its scope. Every GObject test first attaches a
 * Finalization watcher, so finalization can be observed without the test holding a strong
 * reference of its own.
 */
#include "gtk/glib_ptr.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

namespace pane::gtk {
namespace {

// Watches one object: finalized() turns true when its last reference is gone.
class Finalization {
 public:
  // The weak reference adds no strong count, so it never keeps the object alive. GLib calls
  // on_gone during finalization with &gone_ as its data, so the watcher must outlive the watched
  // object.
  explicit Finalization(gpointer object) { g_object_weak_ref(G_OBJECT(object), on_gone, &gone_); }
  bool finalized() const { return gone_; }

 private:
  static void on_gone(gpointer flag, GObject*) { *static_cast<bool*>(flag) = true; }
  bool gone_ = false;
};

TEST(GObjectPtr, AdoptsAndReleasesOnce) {
  auto* raw = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
  Finalization watch(raw);
  {
    g_object_ptr<GObject> owner(raw);
    // Two references exist now: the one owner adopted from g_object_new and the one the copy adds.
    // The move below only transfers the second, so after owner.reset() exactly one remains, in
    // moved.
    g_object_ptr<GObject> copy = owner;
    g_object_ptr<GObject> moved = std::move(copy);
    EXPECT_FALSE(copy);
    EXPECT_EQ(moved.get(), raw);
    owner.reset();
    EXPECT_FALSE(watch.finalized());  // `moved` still holds one
  }
  EXPECT_TRUE(watch.finalized());
}

TEST(GObjectPtr, RefTakesItsOwnReference) {
  auto* raw = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
  Finalization watch(raw);
  { auto borrowed = g_object_ptr<GObject>::ref(raw); }
  EXPECT_FALSE(watch.finalized());
  g_object_unref(raw);
  EXPECT_TRUE(watch.finalized());
}

TEST(GObjectPtr, RefSinkOwnsAFloatingObject) {
  // An initially-unowned object starts with a floating reference. ref_sink turns it into the
  // owner's strong one, so leaving the scope finalizes the object with no extra unref.
  auto* floating = g_object_new(G_TYPE_INITIALLY_UNOWNED, nullptr);
  Finalization watch(floating);
  {
    auto owner = g_object_ptr<GInitiallyUnowned>::ref_sink(G_INITIALLY_UNOWNED(floating));
    EXPECT_FALSE(g_object_is_floating(owner.get()));
  }
  EXPECT_TRUE(watch.finalized());
}

TEST(GObjectPtr, ReleaseHandsTheReferenceOver) {
  auto* raw = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
  Finalization watch(raw);
  GObject* taken = nullptr;
  {
    g_object_ptr<GObject> owner(raw);
    // release() hands back the pointer without unref-ing, so the scope's end leaves the count at
    // one and the caller now owes the unref.
    taken = owner.release();
  }
  EXPECT_FALSE(watch.finalized());
  g_object_unref(taken);
  EXPECT_TRUE(watch.finalized());
}

TEST(UniqueHandle, OutFreesTheOldValue) {
  g_error_ptr error;
  // g_set_error_literal does not overwrite an error that is already set, so "second" only lands
  // because out() frees and clears the first error before handing out its address.
  g_set_error_literal(error.out(), G_IO_ERROR, G_IO_ERROR_FAILED, "first");
  g_set_error_literal(error.out(), G_IO_ERROR, G_IO_ERROR_FAILED, "second");
  ASSERT_TRUE(error);
  EXPECT_STREQ(error->message, "second");
  g_str_ptr text(g_strdup("owned"));
  g_str_ptr other = std::move(text);
  EXPECT_FALSE(text);
  EXPECT_STREQ(other.get(), "owned");
}

TEST(SignalConnection, DisconnectsWhenDestroyed) {
  g_object_ptr<GSimpleAction> action(g_simple_action_new("act", nullptr));
  int calls = 0;
  auto on_activate =
      +[](GSimpleAction*, GVariant*, gpointer count) { ++*static_cast<int*>(count); };
  {
    // Activations: one before the move and one after it through the moved connection. The third
    // comes after the scope, so calls is 2 only if the move left a single live handler and
    // destruction disconnected it.
    SignalConnection connection(action.get(), "activate", G_CALLBACK(on_activate), &calls);
    g_action_activate(G_ACTION(action.get()), nullptr);
    SignalConnection moved = std::move(connection);
    g_action_activate(G_ACTION(action.get()), nullptr);
  }
  g_action_activate(G_ACTION(action.get()), nullptr);
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace pane::gtk
