// The grants that admitted one page call, as the access check hands them to the command's handler.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace pane {

struct CommandGrant;

/// A read-only sequence of grants in stored order. Up to four are held inline, so the access check
/// of an ordinary call allocates nothing; more spill into the heap.
class GrantList {
 public:
  using value_type = std::shared_ptr<const CommandGrant>;
  using const_iterator = const value_type*;
  using iterator = const_iterator;

  GrantList() = default;
  GrantList(std::initializer_list<value_type> grants) {
    for (const value_type& grant : grants) push_back(grant);
  }
  GrantList(const GrantList&) = default;
  GrantList& operator=(const GrantList&) = default;
  GrantList(GrantList&& other) noexcept
      : inline_(std::move(other.inline_)),
        spilled_(std::move(other.spilled_)),
        size_(std::exchange(other.size_, 0)) {}
  GrantList& operator=(GrantList&& other) noexcept {
    inline_ = std::move(other.inline_);
    spilled_ = std::move(other.spilled_);
    size_ = std::exchange(other.size_, 0);
    return *this;
  }

  void push_back(value_type grant) {
    if (size_ < kInline) {
      inline_[size_++] = std::move(grant);
      return;
    }
    if (size_ == kInline) {
      spilled_.reserve(2 * kInline);
      for (value_type& held : inline_) spilled_.push_back(std::move(held));
    }
    spilled_.push_back(std::move(grant));
    ++size_;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const value_type& operator[](std::size_t index) const { return begin()[index]; }
  const_iterator begin() const { return size_ <= kInline ? inline_.data() : spilled_.data(); }
  const_iterator end() const { return begin() + size_; }

  std::vector<value_type> to_vector() const { return {begin(), end()}; }

  friend bool operator==(const GrantList& a, const std::vector<value_type>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  static constexpr std::size_t kInline = 4;
  std::array<value_type, kInline> inline_{};
  /// Every grant, once there are more than kInline.
  std::vector<value_type> spilled_;
  std::size_t size_ = 0;
};

}  // namespace pane
