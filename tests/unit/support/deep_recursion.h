// A recursion that runs any stack out: each frame keeps an array alive past the call, so the
// compiler can neither drop the frames nor turn the calls into a loop.
#pragma once

#include <climits>

namespace morvo::testing {

inline int recurse_without_end(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (depth == INT_MAX) return 0;  // never reached: a stack ends long before
  return recurse_without_end(depth + 1) + frame[0];
}

}  // namespace morvo::testing
