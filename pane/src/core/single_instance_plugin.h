// The single-instance plugin: one running instance per user and application identifier.
//
// start() takes an exclusive lock on <folder>/instance.lock. The holder is the first instance: it
// listens on <folder>/instance.sock for later starts. A start that finds the lock held hands its
// working folder and arguments over through the socket and ends. The holder may not listen yet
// (it took the lock a moment ago), so a start keeps trying, the lock and the socket, for
// kListenerWait; only a holder that never listens in that time lets it go on as a further
// instance. The kernel drops the lock of a process that dies, so a crashed first instance never
// blocks the next start, which removes the stale socket and becomes the first.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>

#include "pane/single_instance.h"
#include "single_instance_folder.h"
#include "single_instance_listener.h"

namespace pane::detail {

inline constexpr std::string_view kGuardLockName = "instance.lock";
inline constexpr std::string_view kGuardSocketName = "instance.sock";
/// How long a start waits for a lock holder to listen.
inline constexpr std::chrono::milliseconds kListenerWait{2000};
/// The pause between two tries while waiting.
inline constexpr std::chrono::milliseconds kRetryInterval{20};
/// How long a start waits for the first instance to answer its message.
inline constexpr std::chrono::milliseconds kAnswerWait{3000};

class SingleInstancePlugin final : public Plugin {
 public:
  enum class Role {
    not_started,
    /// Holds the guard and serves later starts.
    first,
    /// Handed over to the first instance; the process ends.
    handed_over,
    /// The guard is held by a process that never listened; going on without the guard.
    further,
    /// The guard folder or lock could not be used (reported on standard error); going on
    /// without the guard.
    unguarded,
  };

  explicit SingleInstancePlugin(SecondInstanceCallback callback);
  ~SingleInstancePlugin() override;

  std::string_view name() const override { return "single-instance"; }
  Result<PluginStart> start(const AppHandle& app) override;
  /// Stops listening, removes the socket and releases the lock. Safe to call more than once.
  void on_exit() override;

  Role role() const { return role_; }

 private:
  /// Takes up the first instance's duties; the lock is held.
  void become_first(const AppHandle& app);
  /// Gives up the guard: `why` goes to standard error.
  void go_unguarded(const Error& why);

  SecondInstanceCallback callback_;
  Role role_ = Role::not_started;
  std::optional<GuardFolder> folder_;
  UniqueFd lock_;
  std::unique_ptr<HandoverListener> listener_;
  bool socket_bound_ = false;
};

}  // namespace pane::detail
