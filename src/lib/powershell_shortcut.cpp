/*
 * Builds the command line that runs a PowerShell script creating the desktop shortcut. The
 * program's path is escaped once by powershell_single_quoted and placed in three single-quoted
 * literals between fixed script pieces; the escaping doubles each quote-like character, so the
 * path cannot close a literal early.
 */
#include "lib/powershell_shortcut.h"

#include <array>

namespace morvo {
namespace {

// UTF-8 of the characters that PowerShell reads as a single quote.
constexpr std::array<std::string_view, 5> kSingleQuotes = {"'", "\xE2\x80\x98", "\xE2\x80\x99",
                                                           "\xE2\x80\x9A", "\xE2\x80\x9B"};

constexpr std::string_view kScriptHead =
    "$desktop=[Environment]::GetFolderPath('DesktopDirectory');"
    "$shortcut=Join-Path $desktop 'MorvoPDF.lnk';"
    "if (!(Test-Path -LiteralPath $shortcut)) {"
    "$shell=New-Object -ComObject WScript.Shell;"
    "$link=$shell.CreateShortcut($shortcut);"
    "$link.TargetPath='";
// The same quoted path follows: Split-Path -Parent turns it into its folder for the working
// directory.
constexpr std::string_view kAfterTarget = "';$link.WorkingDirectory=Split-Path -Parent '";
constexpr std::string_view kAfterWorkingDirectory = "';$link.IconLocation='";
// The icon is read from the program itself, with ",0" added inside the same literal as the icon
// index.
constexpr std::string_view kScriptTail =
    ",0';$link.Description='MorvoPDF - 在线PDF转换与处理工具';$link.Save()}";

}  // namespace

std::string powershell_single_quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  size_t i = 0;
  while (i < text.size()) {
    bool doubled = false;
    for (std::string_view quote : kSingleQuotes) {
      // Example: C:\O'Neil\m.exe becomes C:\O''Neil\m.exe. Each quote's bytes begin with a byte
      // that is never a UTF-8 continuation byte, so a match never starts inside another character.
      if (text.substr(i).starts_with(quote)) {
        out.append(quote).append(quote);
        i += quote.size();
        doubled = true;
        break;
      }
    }
    if (!doubled) out.push_back(text[i++]);
  }
  return out;
}

std::string powershell_shortcut_script(std::string_view program_path_text) {
  const std::string quoted = powershell_single_quoted(program_path_text);
  std::string script;
  script.append(kScriptHead).append(quoted);
  script.append(kAfterTarget).append(quoted);
  script.append(kAfterWorkingDirectory).append(quoted);
  script.append(kScriptTail);
  return script;
}

std::vector<std::string> powershell_command_line(std::string_view program_path_text) {
  return {"powershell.exe", "-NoProfile", "-NonInteractive", "-Command",
          powershell_shortcut_script(program_path_text)};
}

}  // namespace morvo
