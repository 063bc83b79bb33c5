/*
 * Parses compiled Windows .res files and VS_VERSIONINFO trees from little-endian bytes.
 * parse_res_file walks records of header plus data, each starting on a 4-byte boundary. It reads
 * each header's type and name with read_id: either 0xFFFF followed by a number, or NUL-terminated
 * UTF-16 text through read_text. parse_node reads one version node's length, value length and
 * type, then its key, value and child nodes recursively. Each child's own length decides where the
 * next one starts. The parsers check bounds against a record or node end and return an error
 * Result when data would run past it.
 */
#include "res_file.h"

namespace morvo::testing {
namespace {

// Rounds up to a multiple of 4: 13 gives 16, 16 stays 16.
std::size_t align4(std::size_t n) { return (n + 3) & ~static_cast<std::size_t>(3); }

// Only ASCII units are kept; any other unit, including a surrogate half, becomes '?'.
char narrow(std::uint16_t unit) { return unit < 0x80 ? static_cast<char>(unit) : '?'; }

/// A NUL-terminated UTF-16LE text at `at`; moves `at` past the terminator.
pane::Result<std::string> read_text(std::span<const std::uint8_t> bytes, std::size_t& at,
                                    std::size_t end) {
  std::string out;
  while (true) {
    // end bounds the text to the current header or node, not the whole buffer.
    if (at + 2 > end) return pane::make_error("unterminated text");
    const std::uint16_t unit = read_u16(bytes, at);
    at += 2;
    if (unit == 0) return out;
    out += narrow(unit);
  }
}

pane::Result<ResId> read_id(std::span<const std::uint8_t> bytes, std::size_t& at, std::size_t end) {
  if (at + 2 > end) return pane::make_error("truncated resource id");
  // 0xFFFF marks a numeric id in the next 16 bits; otherwise the id is text starting at this same
  // position.
  if (read_u16(bytes, at) == 0xFFFF) {
    if (at + 4 > end) return pane::make_error("truncated numeric resource id");
    ResId id{read_u16(bytes, at + 2), {}};
    at += 4;
    return id;
  }
  auto text = read_text(bytes, at, end);
  if (!text) return text.error();
  return ResId{std::nullopt, std::move(text).value()};
}

pane::Result<VersionNode> parse_node(std::span<const std::uint8_t> bytes, std::size_t start) {
  if (start + 6 > bytes.size()) return pane::make_error("truncated version node");
  const std::size_t length = read_u16(bytes, start);
  const std::size_t value_length = read_u16(bytes, start + 2);
  const std::size_t end = start + length;
  // length counts the 6 fixed bytes, so a child shorter than 6 is rejected. That also ensures the
  // child loop below always moves forward.
  if (length < 6 || end > bytes.size()) return pane::make_error("version node out of bounds");
  VersionNode node;
  node.type = read_u16(bytes, start + 4);
  std::size_t at = start + 6;
  auto key = read_text(bytes, at, end);
  if (!key) return key.error();
  node.key = std::move(key).value();
  // The key is padded to a 4-byte boundary before the value.
  at = align4(at);
  // Text values count UTF-16 units, binary values count bytes.
  const std::size_t value_bytes = node.type == 1 ? value_length * 2 : value_length;
  if (at + value_bytes > end) return pane::make_error("version value out of bounds");
  node.value.assign(bytes.begin() + at, bytes.begin() + at + value_bytes);
  at = align4(at + value_bytes);
  // Children fill the rest of the node up to its end, each starting on a 4-byte boundary.
  while (at < end) {
    auto child = parse_node(bytes, at);
    if (!child) return child.error();
    // The child just parsed proved that its 6-byte head is in bounds, so reading its length here
    // is within the buffer.
    at = align4(at + read_u16(bytes, at));
    node.children.push_back(std::move(child).value());
  }
  return node;
}

}  // namespace

std::uint16_t read_u16(std::span<const std::uint8_t> bytes, std::size_t at) {
  // Little-endian: the byte at at is the low half.
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::uint32_t read_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(read_u16(bytes, at)) |
         (static_cast<std::uint32_t>(read_u16(bytes, at + 2)) << 16);
}

std::string VersionNode::text() const {
  std::string out;
  // i + 1 < size drops an odd trailing byte, and the loop stops at the first NUL unit.
  for (std::size_t i = 0; i + 1 < value.size(); i += 2) {
    const std::uint16_t unit = read_u16(value, i);
    if (unit == 0) break;
    out += narrow(unit);
  }
  return out;
}

pane::Result<std::vector<ResEntry>> parse_res_file(std::span<const std::uint8_t> bytes) {
  std::vector<ResEntry> entries;
  std::size_t pos = 0;
  bool first = true;
  while (pos < bytes.size()) {
    // The two 32-bit sizes need 8 bytes.
    if (pos + 8 > bytes.size()) return pane::make_error("truncated resource header");
    const std::size_t data_size = read_u32(bytes, pos);
    const std::size_t header_size = read_u32(bytes, pos + 4);
    const std::size_t header_end = pos + header_size;
    // data_size is compared with the bytes left after the header instead of being added, so a huge
    // size cannot wrap the sum.
    if (header_size < 16 || header_end > bytes.size() || data_size > bytes.size() - header_end) {
      return pane::make_error("resource record out of bounds at offset " + std::to_string(pos));
    }
    ResEntry entry;
    std::size_t at = pos + 8;
    auto type = read_id(bytes, at, header_end);
    if (!type) return type.error();
    auto name = read_id(bytes, at, header_end);
    if (!name) return name.error();
    // The fixed fields after the two ids start on a 4-byte boundary.
    at = align4(at);
    // DataVersion (4), MemoryFlags (2), LanguageId (2), Version (4), Characteristics (4).
    if (at + 16 != header_end) return pane::make_error("resource header has the wrong size");
    entry.type = std::move(type).value();
    entry.name = std::move(name).value();
    // LanguageId follows DataVersion (4) and MemoryFlags (2), hence offset 6.
    entry.language = read_u16(bytes, at + 6);
    entry.data.assign(bytes.begin() + header_end, bytes.begin() + header_end + data_size);
    // The first record is checked and then dropped, so entries holds only real resources.
    if (first) {
      // The format starts with an empty marker record: no data, type 0, name 0.
      if (data_size != 0 || entry.type != ResId{0, {}}) {
        return pane::make_error("missing the leading empty resource record");
      }
      first = false;
    } else {
      entries.push_back(std::move(entry));
    }
    // Example: header_end 40 with 5 data bytes puts the next record at 48.
    pos = align4(header_end + data_size);
  }
  return entries;
}

pane::Result<VersionNode> parse_version_info(std::span<const std::uint8_t> bytes) {
  // The root node starts at offset 0 of the resource data.
  return parse_node(bytes, 0);
}

}  // namespace morvo::testing
