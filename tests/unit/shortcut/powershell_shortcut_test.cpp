/*
 * Checks how a program path becomes a PowerShell script that puts a desktop shortcut to it, and
 * the command line that runs that script. Most expectations rebuild the script from four fixed
 * text pieces with the quoted path between them, and compare it with powershell_single_quoted,
 * powershell_shortcut_script or powershell_command_line. One test reads the script back with its
 * own reading of PowerShell single-quoted strings, so a path full of quote characters must come
 * back whole from each of the three strings. Another first passes raw path bytes through
 * pane::lossy_text, so invalid UTF-8 reaches the script as replacement characters.
 */
#include "lib/powershell_shortcut.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pane/platform.h"

namespace morvo {
namespace {

// The seven pieces of the script, verbatim; the quoted path goes between them.
constexpr std::string_view kPiece1 =
    "$desktop=[Environment]::GetFolderPath('DesktopDirectory');$shortcut=Join-Path $desktop "
    "'MorvoPDF.lnk';if (!(Test-Path -LiteralPath $shortcut)) {$shell=New-Object -ComObject "
    "WScript.Shell;$link=$shell.CreateShortcut($shortcut);$link.TargetPath='";
// Pieces 2, 4 and 6 are the quoted path; piece 3 closes the TargetPath string and opens the one
// given to Split-Path.
constexpr std::string_view kPiece3 = "';$link.WorkingDirectory=Split-Path -Parent '";
constexpr std::string_view kPiece5 = "';$link.IconLocation='";
// The icon string is the path followed by ",0", so piece 7 closes that string only after the
// suffix; the reparsing test drops these two characters before comparing.
constexpr std::string_view kPiece7 =
    ",0';$link.Description='MorvoPDF - 在线PDF转换与处理工具';$link.Save()}";

// The four typographic single quotes as UTF-8 bytes; read_single_quoted treats each like the
// apostrophe, so the quoting must double each of them just as it doubles the apostrophe.
constexpr std::string_view kLeft = "\xE2\x80\x98";      // U+2018
constexpr std::string_view kRight = "\xE2\x80\x99";     // U+2019
constexpr std::string_view kLow = "\xE2\x80\x9A";       // U+201A
constexpr std::string_view kReversed = "\xE2\x80\x9B";  // U+201B

// Joins byte pieces, so test paths can mix raw UTF-8 sequences with plain text.
std::string cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (auto p : parts) out.append(p);
  return out;
}

// PowerShell's reading of a single-quoted string that starts at `pos` (just after its opening
// quote): any of the five quote characters ends it, unless another one follows, which stands for
// that second character. Returns the string's value and moves `pos` past the closing quote.
std::string read_single_quoted(std::string_view script, size_t& pos) {
  // Gives the byte length of the quote character starting at i (1 for the apostrophe, 3 for the
  // others), or 0 when none starts there.
  auto quote_at = [&](size_t i) -> size_t {
    for (auto q : {std::string_view("'"), kLeft, kRight, kLow, kReversed}) {
      if (script.substr(i).starts_with(q)) return q.size();
    }
    return 0;
  };
  std::string value;
  while (pos < script.size()) {
    if (size_t n = quote_at(pos)) {
      // A quote directly followed by another is an escaped pair, and only the second is kept
      // whatever its kind: a doubled U+2019 yields one U+2019, and an apostrophe then U+2018
      // yields one U+2018. A lone quote closes the string and leaves pos just past it.
      size_t m = quote_at(pos + n);
      if (m == 0) {
        pos += n;
        return value;
      }
      value.append(script.substr(pos + n, m));
      pos += n + m;
    } else {
      value.push_back(script[pos++]);
    }
  }
  // Running off the end means the script left a string open; the test fails, but what was read is
  // still returned.
  ADD_FAILURE() << "string not closed";
  return value;
}

// Each case pairs a path with its exact expected quoting: every quote character is doubled in
// place, so C:\'' becomes C:\'''', and other text, including Chinese and the neighbouring
// characters, is copied unchanged.
TEST(PowerShellShortcut, ScriptIsTheSevenPiecesAroundTheQuotedPath) {
  struct Case {
    std::string path;
    std::string quoted;
  };
  const std::vector<Case> cases = {
      {R"(C:\Program Files\MorvoPDF\morvo-desktop.exe)",
       R"(C:\Program Files\MorvoPDF\morvo-desktop.exe)"},
      {R"(C:\Users\O'Brien\Bob's Apps\MorvoPDF.exe)",
       R"(C:\Users\O''Brien\Bob''s Apps\MorvoPDF.exe)"},
      {R"(C:\'')", R"(C:\'''')"},
      {cat({"C:\\", kRight, "; calc; ", kRight, "\\m.exe"}),
       cat({"C:\\", kRight, kRight, "; calc; ", kRight, kRight, "\\m.exe"})},
      {cat({"C:\\", kLeft, kLow, kReversed, "'\\m.exe"}),
       cat({"C:\\", kLeft, kLeft, kLow, kLow, kReversed, kReversed, "''\\m.exe"})},
      // Neighbouring characters of the quotes are left alone (U+201C is a double quote).
      {"C:\\\xE2\x80\x9C\xE2\x80\x97\\m.exe", "C:\\\xE2\x80\x9C\xE2\x80\x97\\m.exe"},
      {"C:\\在线\\MorvoPDF.exe", "C:\\在线\\MorvoPDF.exe"},
  };
  // The script must embed the same quoted text three times: in the target, the working-folder and
  // the icon strings.
  for (const auto& c : cases) {
    EXPECT_EQ(powershell_single_quoted(c.path), c.quoted) << c.path;
    EXPECT_EQ(powershell_shortcut_script(c.path),
              cat({kPiece1, c.quoted, kPiece3, c.quoted, kPiece5, c.quoted, kPiece7}))
        << c.path;
  }
}

// Each of the three strings must read back as the path itself, so no quote in a folder name can
// close a string early and leave the rest of the name to run as commands.
TEST(PowerShellShortcut, NoFolderNameCanEndTheQuotedStrings) {
  const std::vector<std::string> paths = {
      R"(C:\a'b\m.exe)",
      R"(C:\x';Remove-Item C:\ -Recurse;'\m.exe)",
      cat({"C:\\x", kRight, ";Start-Process calc;", kRight, "\\m.exe"}),
      cat({"C:\\", kLeft, kRight, kLow, kReversed, "'", kRight, "'\\m.exe"}),
      cat({"C:\\ends with quote", kReversed}),
  };
  for (const auto& path : paths) {
    const std::string script = powershell_shortcut_script(path);
    // The first string opens with the last character of piece 1, so reading starts right after it.
    size_t pos = kPiece1.size();
    EXPECT_EQ(read_single_quoted(script, pos), path);
    // pos is just past the closing quote, which is piece 3's first character; pos - 1 points back
    // at it to check the whole piece, and adding size - 1 skips to the next string's content.
    ASSERT_TRUE(script.substr(pos - 1).starts_with(kPiece3)) << path;
    pos += kPiece3.size() - 1;
    EXPECT_EQ(read_single_quoted(script, pos), path);
    ASSERT_TRUE(script.substr(pos - 1).starts_with(kPiece5)) << path;
    pos += kPiece5.size() - 1;
    // The icon string holds the path plus ",0", so the text from its closing quote on must equal
    // piece 7 without those two characters.
    EXPECT_EQ(read_single_quoted(script, pos), path + ",0");
    EXPECT_EQ(script.substr(pos - 1), kPiece7.substr(2)) << path;
  }
}

// The script travels as one argument after -Command, with no further quoting around it.
TEST(PowerShellShortcut, CommandLineRunsTheScriptHidden) {
  const std::string path = R"(C:\Apps\O'Neil\MorvoPDF.exe)";
  EXPECT_EQ(powershell_command_line(path),
            (std::vector<std::string>{"powershell.exe", "-NoProfile", "-NonInteractive", "-Command",
                                      powershell_shortcut_script(path)}));
  // The flag must equal the Win32 CREATE_NO_WINDOW value, which keeps the console window from
  // showing.
  EXPECT_EQ(kCreateNoWindow, 0x08000000u);
}

// Bad bytes such as 0xFF, a lone 0x80 or 0xFE between apostrophes each become U+FFFD. The
// resulting text is then quoted and placed like any other path.
TEST(PowerShellShortcut, InvalidBytesOfThePathReachTheScriptAsReplacementCharacters) {
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  struct Case {
    std::string raw;
    std::string text;
  };
  // The first raw path is written as two literals, because \xFF directly followed by b would be
  // read as one longer hex escape.
  const std::vector<Case> cases = {
      {"/opt/a\xFF"
       "b/m",
       cat({"/opt/a", kReplacement, "b/m"})},
      {"/opt/\x80/m", cat({"/opt/", kReplacement, "/m"})},
      {"/opt/'\xFE'/m", cat({"/opt/'", kReplacement, "'/m"})},
      {"/opt/在线/m", "/opt/在线/m"},
  };
  for (const auto& c : cases) {
    // pane::lossy_text takes a std::filesystem::path, so the raw bytes go in as a native path.
    const std::string text = pane::lossy_text(std::filesystem::path(c.raw));
    EXPECT_EQ(text, c.text);
    const std::string quoted = powershell_single_quoted(text);
    EXPECT_EQ(powershell_shortcut_script(text),
              cat({kPiece1, quoted, kPiece3, quoted, kPiece5, quoted, kPiece7}));
  }
}

}  // namespace
}  // namespace morvo
