#include "lib/desktop_entry.h"

#include <algorithm>
#include <system_error>

namespace morvo {
namespace {

// $1: the entry text, $2: the desktop folder. mv -n never replaces an entry that appeared after
// the test; the temporary file is then removed.
constexpr std::string_view kWriteEntryScript =
    "target=\"$2/MorvoPDF.desktop\"\n"
    "if [ -e \"$target\" ] || [ -L \"$target\" ]; then exit 0; fi\n"
    "tmp=$(mktemp \"$2/.MorvoPDF.desktop.XXXXXX\") || exit 1\n"
    "printf '%s' \"$1\" > \"$tmp\" && chmod 755 \"$tmp\" && mv -n -- \"$tmp\" \"$target\"\n"
    "rm -f -- \"$tmp\"\n";

bool has_control_character(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

// The escape of every string value; applied after Exec's own quoting. A leading space would be
// dropped by readers, so it is written as "\s".
std::string string_value(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  if (text.starts_with(' ')) {
    out.append("\\s");
    text.remove_prefix(1);
  }
  for (char c : text) {
    if (c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// One Exec argument in double quotes: ", `, $ and \ take a backslash; "%" is doubled so that a
// launcher does not read it as a field code.
std::string exec_argument(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"':
      case '`':
      case '$':
      case '\\':
        out.push_back('\\');
        out.push_back(c);
        break;
      case '%':
        out.append("%%");
        break;
      default:
        out.push_back(c);
    }
  }
  out.push_back('"');
  return out;
}

// GIO looks the program up by the first Exec argument before "%%" is read as "%", so a program
// path holding "%" would name a file that does not exist and the entry would never launch. Such a
// path goes to the shell as an argument instead, which both readers agree on.
std::string exec_line(std::string_view program_path) {
  if (program_path.find('%') == std::string_view::npos) return exec_argument(program_path);
  return "/bin/sh -c " + exec_argument("exec \"$0\"") + " " + exec_argument(program_path);
}

}  // namespace

std::optional<std::string> desktop_entry_text(std::string_view program_path,
                                              std::string_view program_folder,
                                              std::optional<std::string_view> icon) {
  if (has_control_character(program_path) || has_control_character(program_folder) ||
      (icon && has_control_character(*icon))) {
    return std::nullopt;
  }
  std::string text =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=MorvoPDF\n"
      "Comment=MorvoPDF - 在线PDF转换与处理工具\n";
  text += "Exec=" + string_value(exec_line(program_path)) + "\n";
  text += "Path=" + string_value(program_folder) + "\n";
  if (icon) text += "Icon=" + string_value(*icon) + "\n";
  text += "Terminal=false\n";
  return text;
}

std::optional<std::filesystem::path> desktop_entry_icon(
    const std::filesystem::path& program_path,
    const std::optional<std::filesystem::path>& fallback) {
  std::error_code ec;
  const auto installed =
      (program_path.parent_path() / "../share/icons/hicolor/256x256/apps/morvo-desktop.png")
          .lexically_normal();
  if (std::filesystem::is_regular_file(installed, ec)) return installed;
  if (fallback && std::filesystem::is_regular_file(*fallback, ec)) return *fallback;
  return std::nullopt;
}

std::vector<std::string> desktop_entry_command_line(std::string entry_text,
                                                    const std::filesystem::path& desktop_folder) {
  return {"/bin/sh",
          "-c",
          std::string(kWriteEntryScript),
          "sh",
          std::move(entry_text),
          desktop_folder.native()};
}

}  // namespace morvo
