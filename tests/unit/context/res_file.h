// A reader for compiled Windows resource (.res) files, enough to check what windres wrote.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pane/result.h"

namespace morvo::testing {

/// A resource type or name: a number, or a text (kept as ASCII; other characters become '?').
struct ResId {
  std::optional<std::uint16_t> number;
  std::string text;
  friend bool operator==(const ResId&, const ResId&) = default;
};

struct ResEntry {
  ResId type;
  ResId name;
  std::uint16_t language = 0;
  std::vector<std::uint8_t> data;
};

/// Every resource in file order, the leading empty entry of the format left out. Each record is
/// a RESOURCEHEADER (sizes, type, name, DWORD-aligned tail) followed by its data, padded to 4.
pane::Result<std::vector<ResEntry>> parse_res_file(std::span<const std::uint8_t> bytes);

/// One node of a VS_VERSIONINFO tree: key, value bytes and children.
struct VersionNode {
  std::string key;
  std::uint16_t type = 0;  // 0 binary, 1 text
  std::vector<std::uint8_t> value;
  std::vector<VersionNode> children;

  /// A text value without its terminating NUL, as ASCII.
  std::string text() const;
};

pane::Result<VersionNode> parse_version_info(std::span<const std::uint8_t> bytes);

std::uint16_t read_u16(std::span<const std::uint8_t> bytes, std::size_t at);
std::uint32_t read_u32(std::span<const std::uint8_t> bytes, std::size_t at);

}  // namespace morvo::testing
