// Ownership of GLib, GTK and WebKit objects: a ref-counted pointer for GObjects, a single-owner
// handle for everything freed by one function, and a signal connection that disconnects itself.
#pragma once

#include <glib-object.h>

#include <cstddef>
#include <utility>

namespace pane::gtk {

/// Holds one reference to a GObject. Adopts by default; `ref()` takes a new reference for values
/// the callee does not own ("transfer none"), `ref_sink()` for floating GTK 3 widgets.
template <class T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  /// Adopts the reference the caller owns.
  explicit GObjectPtr(T* adopted) : ptr_(adopted) {}
  GObjectPtr(const GObjectPtr& other) : ptr_(other.ptr_) {
    if (ptr_ != nullptr) g_object_ref(ptr_);
  }
  GObjectPtr(GObjectPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr other) noexcept {
    std::swap(ptr_, other.ptr_);
    return *this;
  }
  ~GObjectPtr() { reset(); }

  static GObjectPtr ref(T* borrowed) {
    if (borrowed != nullptr) g_object_ref(borrowed);
    return GObjectPtr(borrowed);
  }
  static GObjectPtr ref_sink(T* floating) {
    if (floating != nullptr) g_object_ref_sink(floating);
    return GObjectPtr(floating);
  }

  T* get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }
  /// Gives the reference to the caller.
  T* release() { return std::exchange(ptr_, nullptr); }
  void reset() {
    if (T* p = std::exchange(ptr_, nullptr)) g_object_unref(p);
  }

 private:
  T* ptr_ = nullptr;
};

template <class T>
using g_object_ptr = GObjectPtr<T>;

/// Owns a value released by `Free`; move-only.
template <class T, auto Free>
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(T* adopted) : ptr_(adopted) {}
  UniqueHandle(UniqueHandle&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      reset();
      ptr_ = std::exchange(other.ptr_, nullptr);
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { reset(); }

  T* get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }
  /// For out-parameters (`GError**`, `gchar**`): frees the held value first.
  T** out() {
    reset();
    return &ptr_;
  }
  T* release() { return std::exchange(ptr_, nullptr); }
  void reset() {
    if (T* p = std::exchange(ptr_, nullptr)) Free(p);
  }

 private:
  T* ptr_ = nullptr;
};

inline void free_g_str(char* text) { g_free(text); }

using g_error_ptr = UniqueHandle<GError, g_error_free>;
using g_str_ptr = UniqueHandle<char, free_g_str>;
using g_bytes_ptr = UniqueHandle<GBytes, g_bytes_unref>;

/// One handler on one object; disconnects when destroyed. The object must outlive the
/// connection or the connection must be released first (holders keep a reference for that).
class SignalConnection {
 public:
  SignalConnection() = default;
  SignalConnection(gpointer instance, const char* signal, GCallback callback, gpointer data,
                   GConnectFlags flags = GConnectFlags(0))
      : instance_(instance),
        id_(g_signal_connect_data(instance, signal, callback, data, nullptr, flags)) {}
  SignalConnection(SignalConnection&& other) noexcept
      : instance_(std::exchange(other.instance_, nullptr)), id_(std::exchange(other.id_, 0)) {}
  SignalConnection& operator=(SignalConnection&& other) noexcept {
    if (this != &other) {
      disconnect();
      instance_ = std::exchange(other.instance_, nullptr);
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  SignalConnection(const SignalConnection&) = delete;
  SignalConnection& operator=(const SignalConnection&) = delete;
  ~SignalConnection() { disconnect(); }

  void disconnect() {
    if (instance_ != nullptr && id_ != 0 && g_signal_handler_is_connected(instance_, id_)) {
      g_signal_handler_disconnect(instance_, id_);
    }
    instance_ = nullptr;
    id_ = 0;
  }

 private:
  gpointer instance_ = nullptr;
  gulong id_ = 0;
};

}  // namespace pane::gtk
