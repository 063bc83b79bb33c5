// The name of a table row as a test name: its `name` field with every character that a test
// name cannot hold turned into '_'.
#pragma once

#include <cctype>
#include <string>

namespace morvo::testing {

struct CaseName {
  template <class Info>
  std::string operator()(const Info& info) const {
    std::string name = info.param.name;
    for (char& ch : name) {
      if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name;
  }
};

}  // namespace morvo::testing
