// Takes away the calling thread's power to read and write past file permissions, so a test run
// as root meets "permission denied" like any user. Capabilities are per thread on Linux; the
// permitted set is kept, so the destructor gives the power back.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <stdexcept>

namespace morvo::testing {

class WithoutDacOverride {
 public:
  WithoutDacOverride() {
    if (!get(saved_)) throw std::runtime_error("capget failed");
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    constexpr unsigned kDropped = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    reduced[0].effective &= ~kDropped;
    if (!set(reduced)) throw std::runtime_error("capset failed");
  }
  ~WithoutDacOverride() { set(saved_); }
  WithoutDacOverride(const WithoutDacOverride&) = delete;
  WithoutDacOverride& operator=(const WithoutDacOverride&) = delete;

 private:
  static bool get(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, data) == 0;
  }
  static bool set(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capset, &header, data) == 0;
  }

  __user_cap_data_struct saved_[2] = {};
};

}  // namespace morvo::testing
