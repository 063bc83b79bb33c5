/*
 * Checks the path command group through GroupHarness: pure string computations, resolution against
 * the process's current folder, argument errors that name the argument and command, and commands
 * the group leaves unhandled. It also covers path|resolve_directory, which maps named or numbered
 * folders onto a fake platform's folder table.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fake_platform.h"
#include "group_harness.h"

namespace pane::testing {
namespace {

class PathGroupTest : public ::testing::Test {
 protected:
  GroupHarness harness_;
};

TEST_F(PathGroupTest, ComputesPaths) {
  struct Case {
    const char* command;
    nlohmann::json args;
    nlohmann::json expected;
  };
  // normalize drops ".", folds ".." into its parent and removes the trailing slash, and join of
  // nothing is ".". resolve restarts at the last absolute piece, so "x" is discarded. extname
  // answers the last extension without its dot, or "" if there is none. basename strips ext with
  // its dot, and a null ext counts as absent.
  const Case cases[] = {
      {"path|normalize", {{"path", "/a/./b/../c/"}}, "/a/c"},
      {"path|join", {{"paths", {"a", "b/../c", "d.txt"}}}, "a/c/d.txt"},
      {"path|join", {{"paths", nlohmann::json::array()}}, "."},
      {"path|resolve", {{"paths", {"x", "/abs", "y"}}}, "/abs/y"},
      {"path|dirname", {{"path", "/a/b/c.txt"}}, "/a/b"},
      {"path|extname", {{"path", "/a/b/c.tar.gz"}}, "gz"},
      {"path|extname", {{"path", "/a/b/Makefile"}}, ""},
      {"path|basename", {{"path", "/a/b/c.txt"}}, "c.txt"},
      {"path|basename", {{"path", "/a/b/c.txt"}, {"ext", "txt"}}, "c"},
      {"path|basename", {{"path", "/a/b/c.txt"}, {"ext", nullptr}}, "c.txt"},
      {"path|is_absolute", {{"path", "/a"}}, true},
      {"path|is_absolute", {{"path", "a"}}, false},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(Resolved(harness_.call(c.command, c.args), c.expected))
        << c.command << " " << c.args.dump();
  }
}

TEST_F(PathGroupTest, ResolveStartsFromTheCurrentFolder) {
  // Relative pieces are placed under the current folder, compared after lexical normalizing; an
  // empty list answers the current folder itself.
  const auto current = std::filesystem::current_path().lexically_normal().string();
  EXPECT_TRUE(
      Resolved(harness_.call("path|resolve", {{"paths", {"sub", "file"}}}), current + "/sub/file"));
  EXPECT_TRUE(Resolved(harness_.call("path|resolve", {{"paths", nlohmann::json::array()}}),
                       std::filesystem::current_path().string()));
}

TEST_F(PathGroupTest, BadArgumentsAreErrorAnswersNamingArgumentAndCommand) {
  struct Case {
    const char* command;
    nlohmann::json args;
    const char* key;
  };
  // A string of 64 KiB + 1 and a list of 257 join pieces are over the limits. Directory numbers 0
  // and 24 fall outside the 1 to 23 used below. Names are case sensitive, so "desktop" is refused,
  // and a fractional number and a boolean are refused too.
  const Case cases[] = {
      {"path|normalize", nlohmann::json::object(), "path"},
      {"path|normalize", {{"path", 3}}, "path"},
      {"path|normalize", {{"path", std::string(64 * 1024 + 1, 'a')}}, "path"},
      {"path|dirname", {{"path", nlohmann::json::array()}}, "path"},
      {"path|extname", {{"paths", {"a"}}}, "path"},
      {"path|is_absolute", {{"path", true}}, "path"},
      {"path|basename", {{"path", "a"}, {"ext", 1}}, "ext"},
      {"path|basename", {{"ext", "txt"}}, "path"},
      {"path|join", {{"paths", "a/b"}}, "paths"},
      {"path|join", {{"paths", {"a", 1}}}, "paths"},
      {"path|join", {{"paths", nlohmann::json(std::vector<std::string>(257, "a"))}}, "paths"},
      {"path|resolve", nlohmann::json::object(), "paths"},
      {"path|resolve_directory", nlohmann::json::object(), "directory"},
      {"path|resolve_directory", {{"directory", 0}}, "directory"},
      {"path|resolve_directory", {{"directory", 24}}, "directory"},
      {"path|resolve_directory", {{"directory", 1.5}}, "directory"},
      {"path|resolve_directory", {{"directory", "desktop"}}, "directory"},
      {"path|resolve_directory", {{"directory", true}}, "directory"},
      {"path|resolve_directory", {{"directory", "Home"}, {"path", 5}}, "path"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(RejectedArgument(harness_.call(c.command, c.args), c.key, c.command))
        << c.command << " " << c.args.dump().substr(0, 80);
  }
}

TEST_F(PathGroupTest, UnknownCommandsAreLeftToTheCaller) {
  // Neither command belongs to the group, including one whose name only begins like a real
  // command; handled false leaves them to the caller.
  EXPECT_FALSE(harness_.call("path|exists", {{"path", "/"}}).handled);
  EXPECT_FALSE(harness_.call("path|resolve_directory_all", {}).handled);
}

class ResolveDirectoryTest : public PathGroupTest {
 protected:
  // The later tests change fake_ after construction and see the change, so the platform reads
  // these tables on each call.
  ResolveDirectoryTest() {
    using F = KnownFolder;
    fake_.folders = {
        {F::home, "/h"},
        {F::desktop, "/h/Desk"},
        {F::documents, "/h/Docs"},
        {F::downloads, "/h/Dl"},
        {F::pictures, "/h/Pics"},
        {F::music, "/h/Music"},
        {F::videos, "/h/Vids"},
        {F::public_share, "/h/Pub"},
        {F::templates, "/h/Tpl"},
        {F::data, "/h/.data"},
        {F::config, "/h/.cfg"},
        {F::cache, "/h/.cache"},
        {F::local_data, "/h/.local-data"},
        {F::runtime, "/run/u"},
    };
    fake_.temp = "/tmpdir";
    fake_.exe = "/opt/morvo/bin/morvopdf";
  }

  morvo::testing::FakePlatform fake_;
  // Declared after fake_, so it is made after fake_ and undone before fake_ is destroyed.
  ScopedPlatform scoped_{fake_};
};

TEST_F(ResolveDirectoryTest, NamesEveryFolderByNameAndByNumber) {
  // Table order gives the numbers 1 to 23. Audio maps to the music folder and Resource to the
  // executable's folder. The App* folders append the identifier, and AppLog adds logs under
  // AppLocalData. Executable and Font are derived from home and data.
  const char* const expected[][2] = {
      {"Audio", "/h/Music"},
      {"Cache", "/h/.cache"},
      {"Config", "/h/.cfg"},
      {"Data", "/h/.data"},
      {"LocalData", "/h/.local-data"},
      {"Document", "/h/Docs"},
      {"Download", "/h/Dl"},
      {"Picture", "/h/Pics"},
      {"Public", "/h/Pub"},
      {"Video", "/h/Vids"},
      {"Resource", "/opt/morvo/bin"},
      {"Temp", "/tmpdir"},
      {"AppConfig", "/h/.cfg/com.morvo.desktop"},
      {"AppData", "/h/.data/com.morvo.desktop"},
      {"AppLocalData", "/h/.local-data/com.morvo.desktop"},
      {"AppCache", "/h/.cache/com.morvo.desktop"},
      {"AppLog", "/h/.local-data/com.morvo.desktop/logs"},
      {"Desktop", "/h/Desk"},
      {"Executable", "/h/.local/bin"},
      {"Font", "/h/.data/fonts"},
      {"Home", "/h"},
      {"Runtime", "/run/u"},
      {"Template", "/h/Tpl"},
  };
  int number = 0;
  for (const auto& [name, path] : expected) {
    ++number;
    EXPECT_TRUE(Resolved(harness_.call("path|resolve_directory", {{"directory", name}}), path))
        << name;
    EXPECT_TRUE(Resolved(harness_.call("path|resolve_directory", {{"directory", number}}), path))
        << number;
  }
}

TEST_F(ResolveDirectoryTest, JoinsTheGivenPathWithoutLookingAtIt) {
  struct Case {
    nlohmann::json path;
    const char* expected;
  };
  // The given path is joined and normalized: "../x" climbs out of the application folder, and ""
  // or null give the folder itself. /h exists only in the fake, so its absence shows nothing was
  // created.
  const Case cases[] = {
      {"last-download-dir.txt", "/h/.data/com.morvo.desktop/last-download-dir.txt"},
      {"a/./b/", "/h/.data/com.morvo.desktop/a/b"},
      {"../x", "/h/.data/x"},
      {"", "/h/.data/com.morvo.desktop"},
      {nullptr, "/h/.data/com.morvo.desktop"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(Resolved(
        harness_.call("path|resolve_directory", {{"directory", "AppData"}, {"path", c.path}}),
        c.expected))
        << c.path.dump();
  }
  EXPECT_FALSE(std::filesystem::exists("/h"));
}

TEST_F(ResolveDirectoryTest, AFolderTheSystemDoesNotKnowIsAnErrorAnswer) {
  // With data gone, AppData and Font fail as well as Desktop, and without an executable, Resource
  // fails. Each message names the folder asked for.
  fake_.folders.erase(KnownFolder::desktop);
  fake_.folders.erase(KnownFolder::data);
  fake_.exe.reset();
  for (const char* name : {"Desktop", "AppData", "Font", "Resource"}) {
    EXPECT_TRUE(Rejected(harness_.call("path|resolve_directory", {{"directory", name}}),
                         std::string("unknown path: the ") + name + " folder"))
        << name;
  }
}

TEST_F(ResolveDirectoryTest, FolderNamesThatAreNotUtf8AreMadeValid) {
  // A lone 0xE9 byte is not valid UTF-8 and comes back as U+FFFD.
  fake_.folders[KnownFolder::home] = std::string("/h/caf\xe9");
  EXPECT_TRUE(
      Resolved(harness_.call("path|resolve_directory", {{"directory", "Home"}}), "/h/caf\uFFFD"));
}

}  // namespace
}  // namespace pane::testing
