/*
 * Checks desktop_entry_text and desktop_entry_icon by reading the generated Desktop Entry text
 * back the way launchers do. launched_argv and string_key parse it with GLib's key-file reader and
 * shell-style argument parser. GioLaunchTest writes the entry beside a small shell program, runs
 * desktop-file-validate, launches it through GIO, and compares what the program reports about its
 * own path and working folder. Other cases cover the quoting in Exec, the /bin/sh form used for
 * paths containing "%", refusal of control characters, and the choice of icon.
 */
#include "lib/desktop_entry.h"

#include <gio/gdesktopappinfo.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "fake_platform.h"

namespace morvo {
namespace {

using testing::TempDir;

// What a launcher makes of the entry's Exec: the key file's string value, "%%" read as "%",
// then the quoting rules (GLib's own shell-style parser).
std::vector<std::string> launched_argv(const std::string& entry) {
  // g_autoptr and g_autofree release the key file and the string when the function returns.
  g_autoptr(GKeyFile) file = g_key_file_new();
  EXPECT_TRUE(
      g_key_file_load_from_data(file, entry.data(), entry.size(), G_KEY_FILE_NONE, nullptr));
  // The key-file read removes one level of backslash escaping before the field-code and shell
  // steps below.
  g_autofree char* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
  if (exec == nullptr) return {};
  std::string expanded;
  // Each "%%" becomes a single "%", for example "%%f" becomes "%f". A lone "%" is copied
  // unchanged.
  for (const char* p = exec; *p != '\0'; ++p) {
    if (*p == '%' && p[1] == '%') ++p;
    expanded.push_back(*p);
  }
  int argc = 0;
  char** argv = nullptr;
  // A parse failure returns an empty vector, which no expected argv equals.
  if (!g_shell_parse_argv(expanded.c_str(), &argc, &argv, nullptr)) return {};
  std::vector<std::string> out(argv, argv + argc);
  g_strfreev(argv);
  return out;
}

// Returns marker texts instead of failing, so the mismatch itself appears in the EXPECT output.
std::string string_key(const std::string& entry, const char* key) {
  g_autoptr(GKeyFile) file = g_key_file_new();
  if (!g_key_file_load_from_data(file, entry.data(), entry.size(), G_KEY_FILE_NONE, nullptr)) {
    return "<unreadable>";
  }
  g_autofree char* value = g_key_file_get_string(file, "Desktop Entry", key, nullptr);
  return value != nullptr ? value : "<absent>";
}

TEST(DesktopEntryText, NamesTheProgramItsFolderAndIcon) {
  EXPECT_EQ(desktop_entry_text("/opt/morvo/bin/morvo-desktop", "/opt/morvo/bin",
                               "/opt/morvo/share/icons/hicolor/256x256/apps/morvo-desktop.png"),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=MorvoPDF\n"
            "Comment=MorvoPDF - 在线PDF转换与处理工具\n"
            "Exec=\"/opt/morvo/bin/morvo-desktop\"\n"
            "Path=/opt/morvo/bin\n"
            "Icon=/opt/morvo/share/icons/hicolor/256x256/apps/morvo-desktop.png\n"
            "Terminal=false\n");
  // Without an icon the Icon line is left out entirely.
  EXPECT_EQ(desktop_entry_text("/opt/m", "/opt", std::nullopt),
            "[Desktop Entry]\nType=Application\nName=MorvoPDF\n"
            "Comment=MorvoPDF - 在线PDF转换与处理工具\nExec=\"/opt/m\"\nPath=/opt\n"
            "Terminal=false\n");
}

// exec_line is the raw file text, with two layers of escaping. For example, a double quote in the
// folder is written as \\" : the key-file read leaves \" and the shell parser leaves the quote. $
// and backquote are escaped the same way. Other metacharacters are left as they are inside the
// double quotes.
TEST(DesktopEntryText, ExecAndPathReadBackAsTheExactPath) {
  struct Case {
    std::string folder;
    std::string exec_line;  // as written in the file
  };
  const std::vector<Case> cases = {
      {"/home/u/My Apps", R"(Exec="/home/u/My Apps/morvo")"},
      {R"(/opt/say "hi")", R"(Exec="/opt/say \\"hi\\"/morvo")"},
      {"/opt/$(touch x)", R"(Exec="/opt/\\$(touch x)/morvo")"},
      {"/opt/`id`", R"(Exec="/opt/\\`id\\`/morvo")"},
      {R"(/opt/back\slash)", R"(Exec="/opt/back\\\\slash/morvo")"},
      {"/opt/'single' ;&|<>*?~#=", R"(Exec="/opt/'single' ;&|<>*?~#=/morvo")"},
      {"/opt/在线 PDF", R"(Exec="/opt/在线 PDF/morvo")"},
      {"/opt/trailing  ", R"(Exec="/opt/trailing  /morvo")"},
  };
  for (const auto& c : cases) {
    const std::string program = c.folder + "/morvo";
    const auto entry = desktop_entry_text(program, c.folder, c.folder + "/icon.png");
    ASSERT_TRUE(entry.has_value()) << c.folder;
    EXPECT_NE(entry->find("\n" + c.exec_line + "\n"), std::string::npos) << *entry;
    EXPECT_EQ(launched_argv(*entry), std::vector<std::string>{program}) << *entry;
    EXPECT_EQ(string_key(*entry, "Path"), c.folder);
    EXPECT_EQ(string_key(*entry, "Icon"), c.folder + "/icon.png");
    EXPECT_EQ(string_key(*entry, "Name"), "MorvoPDF");
  }
}

// GIO finds the program by the first Exec argument before reading "%%" as "%": a path with "%"
// is handed to the shell as an argument instead, so the first argument is /bin/sh.
TEST(DesktopEntryText, PercentInThePathGoesThroughTheShell) {
  // The path holds "%" and field-code-like text. Exec passes it to /bin/sh as $0 with every "%"
  // doubled, so after expansion the argument is the exact path.
  const std::string program = "/opt/100%f %U %%/morvo";
  const auto entry = desktop_entry_text(program, "/opt/100%f %U %%", std::nullopt);
  ASSERT_TRUE(entry.has_value());
  EXPECT_NE(entry->find("\n"
                        R"(Exec=/bin/sh -c "exec \\"\\$0\\"" "/opt/100%%f %%U %%%%/morvo")"
                        "\n"),
            std::string::npos)
      << *entry;
  EXPECT_EQ(launched_argv(*entry),
            (std::vector<std::string>{"/bin/sh", "-c", R"(exec "$0")", program}));
  EXPECT_EQ(string_key(*entry, "Path"), "/opt/100%f %U %%");
}

// The value's leading space survives the key-file read.
TEST(DesktopEntryText, LeadingSpaceOfAValueIsKept) {
  const auto entry = desktop_entry_text("/m", " relative folder", std::nullopt);
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(string_key(*entry, "Path"), " relative folder");
}

// Newline, tab, carriage return, other C0 bytes and DEL in the program path, folder or icon path
// all make the function return no entry.
TEST(DesktopEntryText, ControlCharactersGiveNoEntry) {
  for (std::string bad : std::vector<std::string>{"/opt/line\nbreak", "/opt/tab\there", "/opt/cr\r",
                                                  "/a\x01", "/a\x7F", "/a\x1B[31m"}) {
    EXPECT_FALSE(desktop_entry_text(bad + "/m", bad, std::nullopt).has_value()) << bad;
    EXPECT_FALSE(desktop_entry_text("/ok/m", "/ok", bad + "/icon.png").has_value()) << bad;
  }
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The checker of the Desktop Entry rules; its absence fails the test.
std::string validation_of(const std::filesystem::path& entry) {
  if (!std::filesystem::exists("/usr/bin/desktop-file-validate")) {
    return "desktop-file-validate is missing: install the Debian package desktop-file-utils";
  }
  // The path is wrapped in single quotes for the shell, and stderr is merged into the captured
  // output.
  const std::string command = "/usr/bin/desktop-file-validate '" + entry.string() + "' 2>&1";
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return "cannot run desktop-file-validate";
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  const int status = ::pclose(pipe);
  return status == 0 ? std::string() : "desktop-file-validate failed:\n" + output;
}

// Folder names that try every way out of the quoting, and ones with "%" and field codes.
class GioLaunchTest : public ::testing::TestWithParam<const char*> {};

// The entry is valid by the Desktop Entry rules, and GIO's own launcher starts the program from
// the exact path, in the exact folder; no part of the folder name runs as a command.
TEST_P(GioLaunchTest, EntryValidatesAndLaunchesExactlyTheProgram) {
  TempDir temp;
  const auto report = temp / "report";
  const auto marker = temp / "pwned";
  std::string name = GetParam();
  // Every $M is replaced by the marker path, so any command substitution that did run would create
  // the marker.
  for (auto pos = name.find("$M"); pos != std::string::npos; pos = name.find("$M")) {
    name.replace(pos, 2, marker.string());
  }
  const auto folder = temp / name;
  const auto program = folder / "morvo-desktop";
  std::filesystem::create_directories(folder);
  // The program writes its $0 and working folder to a temporary file and then renames it, so the
  // report appears complete or not at all.
  std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n%s' \"$0\" \"$(pwd)\" > '" << report.string()
                         << ".tmp' && mv '" << report.string() << ".tmp' '" << report.string()
                         << "'\n";
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  const auto entry_path = temp / "MorvoPDF.desktop";
  std::ofstream(entry_path) << *desktop_entry_text(program.string(), folder.string(), std::nullopt);

  EXPECT_EQ(validation_of(entry_path), "");
  g_autoptr(GDesktopAppInfo) info = g_desktop_app_info_new_from_filename(entry_path.c_str());
  ASSERT_NE(info, nullptr) << "GIO refuses the entry:\n" << read_file(entry_path);
  // The launch returns before the program runs, so the report is polled for up to 20 s.
  ASSERT_TRUE(g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, nullptr));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!std::filesystem::exists(report) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(read_file(report), program.string() + "\n" + folder.string());
  EXPECT_FALSE(std::filesystem::exists(marker));
}

// Folder names combining quotes, substitutions, backslashes and multibyte text, with or without
// "%" and field codes.
INSTANTIATE_TEST_SUITE_P(
    Folders, GioLaunchTest,
    ::testing::Values("we \"ird\" $(touch $M) `touch $M` back\\slash 'q' ;&| 在线",
                      "100% sure %f %U %% %", "50%",
                      "we \"ird\" 100% $(touch $M) `touch $M` %%c 'q' \\ 在线"));

// The installed icon is looked for under share/icons/hicolor/256x256/apps/morvo-desktop.png,
// relative to the program's prefix. It wins over the fallback when present. The fallback is used
// only when its file exists.
TEST(DesktopEntryIcon, InstalledIconFirstThenTheFallback) {
  TempDir temp;
  const auto program = temp / "prefix/bin/morvo-desktop";
  const auto installed = temp / "prefix/share/icons/hicolor/256x256/apps/morvo-desktop.png";
  const auto fallback = temp / "source/icons/128x128@2x.png";
  std::filesystem::create_directories(fallback.parent_path());
  std::ofstream(fallback) << "png";

  EXPECT_EQ(desktop_entry_icon(program, fallback), fallback);
  EXPECT_EQ(desktop_entry_icon(program, temp / "missing.png"), std::nullopt);
  EXPECT_EQ(desktop_entry_icon(program, std::nullopt), std::nullopt);

  std::filesystem::create_directories(installed.parent_path());
  std::ofstream(installed) << "png";
  EXPECT_EQ(desktop_entry_icon(program, fallback), installed);
  EXPECT_EQ(desktop_entry_icon(program, std::nullopt), installed);
}

}  // namespace
}  // namespace morvo
