#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "pane/app_handle.h"
#include "pane/context.h"
#include "pane/fatal.h"
#include "single_instance_handover.h"
#include "single_instance_plugin.h"

namespace pane::detail {
namespace {

using Clock = std::chrono::steady_clock;

/// What this start hands over: its working folder and its command line as it was started.
Handover this_start() {
  Handover h;
  std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(cmdline)),
                        std::istreambuf_iterator<char>());
  for (std::size_t at = 0; at < raw.size();) {
    const std::size_t end = std::min(raw.find('\0', at), raw.size());
    h.args.emplace_back(raw, at, end - at);
    at = end + 1;
  }
  std::string cwd(4096, '\0');
  while (::getcwd(cwd.data(), cwd.size()) == nullptr && errno == ERANGE) cwd.resize(cwd.size() * 2);
  h.cwd = cwd.c_str();  // empty when the folder is gone
  return h;
}

Result<UniqueFd> open_lock(const GuardFolder& folder) {
  const std::string name(kGuardLockName);
  UniqueFd fd(
      ::openat(folder.dir.get(), name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid()) return errno_error("cannot open the guard lock in " + lossy_text(folder.path));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    return Error{"the guard lock in " + lossy_text(folder.path) + " is not a file of ours"};
  }
  if ((st.st_mode & 07777) != 0600) ::fchmod(fd.get(), 0600);
  return fd;
}

enum class LockState { taken, held_elsewhere, failed };

LockState try_lock(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return LockState::taken;
    if (errno == EWOULDBLOCK) return LockState::held_elsewhere;
    if (errno != EINTR) return LockState::failed;
  }
}

}  // namespace

SingleInstancePlugin::SingleInstancePlugin(SecondInstanceCallback callback)
    : callback_(std::move(callback)) {}

SingleInstancePlugin::~SingleInstancePlugin() { on_exit(); }

Result<PluginStart> SingleInstancePlugin::start(const AppHandle& app) {
  const AppContext* context = app.context();
  if (context == nullptr) return Error{"single instance: the application is gone"};
  auto candidates = guard_folder_candidates(context->configuration.identifier);
  if (!candidates) return candidates.error();
  auto folder = open_first_guard_folder(*candidates);
  if (!folder) {
    go_unguarded(folder.error());
    return PluginStart::proceed;
  }
  folder_ = std::move(folder.value());
  auto lock = open_lock(*folder_);
  if (!lock) {
    go_unguarded(lock.error());
    return PluginStart::proceed;
  }
  lock_ = std::move(lock.value());

  const std::string message = encode_handover(this_start());
  const sockaddr_un address = guard_socket_address(*folder_, kGuardSocketName);
  const auto give_up = Clock::now() + kListenerWait;
  for (;;) {
    switch (try_lock(lock_.get())) {
      case LockState::taken:
        become_first(app);
        return PluginStart::proceed;
      case LockState::failed:
        go_unguarded(errno_error("cannot lock the guard"));
        return PluginStart::proceed;
      case LockState::held_elsewhere:
        break;
    }
    switch (hand_over(address, message, kAnswerWait)) {
      case HandoverOutcome::delivered:
      case HandoverOutcome::unanswered:
        // A first instance is there; even a busy one has our message queued.
        role_ = Role::handed_over;
        return PluginStart::exit_process;
      case HandoverOutcome::no_listener:
      case HandoverOutcome::dropped:
        break;  // the holder is starting or ending: try again
    }
    if (Clock::now() >= give_up) {
      role_ = Role::further;
      on_exit();
      return PluginStart::proceed;
    }
    std::this_thread::sleep_for(kRetryInterval);
  }
}

void SingleInstancePlugin::become_first(const AppHandle& app) {
  role_ = Role::first;
  const std::string name(kGuardSocketName);
  // Only the lock holder gets here, so whatever socket is there was left by a holder that died.
  if (::unlinkat(folder_->dir.get(), name.c_str(), 0) != 0 && errno != ENOENT) {
    go_unguarded(errno_error("cannot remove the stale guard socket"));
    return;
  }
  UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!socket.valid()) {
    go_unguarded(errno_error("cannot create the guard socket"));
    return;
  }
  // Linux gives the socket file the mode of the unbound socket (less the umask): no window in
  // which it is open to others, even though the folder already keeps them out.
  ::fchmod(socket.get(), 0600);
  const sockaddr_un address = guard_socket_address(*folder_, kGuardSocketName);
  if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    go_unguarded(errno_error("cannot bind the guard socket"));
    return;
  }
  socket_bound_ = true;
  if (::listen(socket.get(), 64) != 0) {
    go_unguarded(errno_error("cannot listen on the guard socket"));
    return;
  }
  // Copies, not `this`: the callback must not outlive what it uses.
  auto on_handover = [callback = callback_, app](Handover h) {
    if (callback) callback(app, std::move(h.args), std::move(h.cwd));
  };
  auto listener = HandoverListener::create(std::move(socket), std::move(on_handover), {});
  if (!listener) {
    go_unguarded(listener.error());
    return;
  }
  listener_ = std::move(listener.value());
}

void SingleInstancePlugin::go_unguarded(const Error& why) {
  print_error_line("single instance: going on without the guard: " + why.message);
  role_ = Role::unguarded;
  on_exit();
}

void SingleInstancePlugin::on_exit() {
  listener_.reset();
  // Removed while the lock is still held, so it can never be a later first instance's socket.
  if (socket_bound_ && folder_) {
    ::unlinkat(folder_->dir.get(), std::string(kGuardSocketName).c_str(), 0);
  }
  socket_bound_ = false;
  lock_.reset();
  folder_.reset();
}

}  // namespace pane::detail

namespace pane {

std::unique_ptr<Plugin> make_single_instance_plugin(SecondInstanceCallback callback) {
  return std::make_unique<detail::SingleInstancePlugin>(std::move(callback));
}

}  // namespace pane
