// The whole road of a page call to a core group: the invoke key, the access check against an
// authority that grants some group commands to "main" and "child-*", dispatch, the answer.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "fake_platform.h"
#include "image_fixtures.h"
#include "pane/authority.h"
#include "pane/events.h"
#include "pane/testing/mock_runtime.h"

namespace pane::testing {
namespace {

// The two page kinds granted below: the application's own scheme, and the service site with a path
// and query that the origin check has to look past.
constexpr const char* kLocalPage = "pane://localhost/";
constexpr const char* kServicePage = "https://www.service.test/tools/merge?x=1";

// For each command, builds two grants with the same window patterns, "child-*" and "main". One is
// for local callers and one for remote callers matching the service URL pattern. A label like
// "other", or a page on another host, matches neither. value() on parse and compile expects the
// literals to be valid.
std::unique_ptr<CommandAuthority> authority_granting(const std::vector<std::string>& commands) {
  auto pattern =
      std::make_shared<const UrlPattern>(UrlPattern::parse("https://www.service.test").value());
  GrantedCommandTable granted;
  for (const auto& command : commands) {
    std::vector<std::shared_ptr<const CommandGrant>> grants;
    for (bool local : {true, false}) {
      auto grant = std::make_shared<CommandGrant>();
      grant->window_patterns = {GlobPattern::compile("child-*").value(),
                                GlobPattern::compile("main").value()};
      if (local) {
        grant->caller_origin = LocalOrigin{};
      } else {
        grant->caller_origin = RemoteOrigin{"https://www.service.test", pattern};
      }
      grants.push_back(std::move(grant));
    }
    granted.emplace(command, std::move(grants));
  }
  return std::make_unique<CommandAuthority>(PermissionManifestTable{}, std::move(granted),
                                            GrantedCommandTable{}, false);
}

class PageRoadTest : public ::testing::Test {
 protected:
  // Three windows; only main and child-1 match the grants' window patterns.
  PageRoadTest() : app_(context()) {
    for (const char* label : {"main", "child-1", "other"}) {
      WindowSettings settings;
      settings.label = label;
      EXPECT_TRUE(runtime().create_window(std::move(settings)));
    }
  }

  static AppContext context() {
    AppContext c;
    c.configuration.identifier = "com.morvo.desktop";
    // plugin:path|exists is granted although the path group has no such command, which separates
    // "not found" from "not allowed"; plugin:path|normalize is left out.
    c.command_authority = authority_granting(
        {"plugin:path|join", "plugin:path|resolve_directory", "plugin:event|listen",
         "plugin:event|emit", "plugin:image|from_path", "plugin:image|from_bytes",
         "plugin:image|size", "plugin:resources|close", "plugin:path|exists"});
    return c;
  }

  // Falls back to an unresolved answer, so a missing answer is reported once by the EXPECT and the
  // test carries on.
  PageAnswer call(const char* label, const char* page, const char* command, nlohmann::json args) {
    auto answer = runtime().page_call(label, page, command, std::move(args));
    EXPECT_TRUE(answer) << command << " was not answered";
    return answer.value_or(PageAnswer{false, "no answer"});
  }

  MockRuntime& runtime() { return app_.runtime(); }

  MockApp app_;
};

TEST_F(PageRoadTest, GrantedCommandsReachTheirGroupFromLocalAndServicePages) {
  // Both page kinds and both granted labels reach the path group and get the joined path.
  for (const char* page : {kLocalPage, kServicePage}) {
    for (const char* label : {"main", "child-1"}) {
      auto answer = call(label, page, "plugin:path|join", {{"paths", {"a", "b"}}});
      EXPECT_TRUE(answer.resolved) << page << " " << label << " " << answer.payload.dump();
      EXPECT_EQ(answer.payload, "a/b");
    }
  }
}

TEST_F(PageRoadTest, WhatTheAuthorityRefusesNeverReachesAGroup) {
  struct Case {
    const char* label;
    const char* page;
    const char* command;
    nlohmann::json expected;
  };
  // An ungranted command, a wrong window label and a wrong host each stop at the authority with
  // the same ACL text. The last case passes the authority and is answered by dispatch as not
  // found.
  const Case cases[] = {
      {"main", kServicePage, "plugin:path|normalize",
       "Command plugin:path|normalize not allowed by ACL"},
      {"other", kServicePage, "plugin:path|join", "Command plugin:path|join not allowed by ACL"},
      {"main", "https://elsewhere.test/", "plugin:path|join",
       "Command plugin:path|join not allowed by ACL"},
      // Granted, but the group has no such command.
      {"main", kServicePage, "plugin:path|exists", "Command plugin:path|exists not found"},
  };
  for (const auto& c : cases) {
    // Both argument names are supplied, so no case can fail on its arguments instead of on access.
    auto answer = call(c.label, c.page, c.command, {{"paths", {"a"}}, {"path", "/"}});
    EXPECT_FALSE(answer.resolved) << c.command;
    EXPECT_EQ(answer.payload, c.expected);
  }
}

TEST_F(PageRoadTest, ArgumentErrorsComeBackAsErrorAnswers) {
  // "paths" is given as a string rather than an array, so the group's argument error comes back as
  // the payload of an unresolved answer.
  auto answer = call("main", kServicePage, "plugin:path|join", {{"paths", "a"}});
  EXPECT_FALSE(answer.resolved);
  EXPECT_EQ(answer.payload,
            "invalid argument `paths` of command `plugin:path|join`: the value is not an array of "
            "strings");
}

TEST_F(PageRoadTest, OnlyTheApplicationsOwnPagesHaveFilesRead) {
  morvo::testing::TempDir dir;
  const auto png = encode_png(sample_image(3, 2));
  {
    std::ofstream out(dir / "logo.png", std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  const nlohmann::json args = {{"path", (dir / "logo.png").string()}};
  // The authority grants this command, yet from_path still refuses a service page; the group's own
  // check of the caller's origin stops it.
  auto remote = call("main", kServicePage, "plugin:image|from_path", args);
  EXPECT_FALSE(remote.resolved);
  EXPECT_NE(remote.payload.get<std::string>().find("answers only the application's own pages"),
            std::string::npos);

  auto local = call("main", kLocalPage, "plugin:image|from_path", args);
  ASSERT_TRUE(local.resolved) << local.payload.dump();
  // The rid answered to the local page is passed back as the argument of the next call.
  auto size = call("main", kLocalPage, "plugin:image|size", {{"rid", local.payload}});
  EXPECT_EQ(size.payload, (nlohmann::json{{"width", 3}, {"height", 2}}));

  // A service page brings the bytes itself.
  auto from_bytes = call("main", kServicePage, "plugin:image|from_bytes", {{"bytes", png}});
  ASSERT_TRUE(from_bytes.resolved) << from_bytes.payload.dump();
  EXPECT_TRUE(
      call("main", kServicePage, "plugin:resources|close", {{"rid", from_bytes.payload}}).resolved);
}

TEST_F(PageRoadTest, EventsTravelFromPageToPageAndToTheHost) {
  // child-1 listens with handler 42; the answer is the listener id that the delivery names later.
  auto listened = call("child-1", kServicePage, "plugin:event|listen",
                       {{"event", "job-done"}, {"handler", 42}});
  ASSERT_TRUE(listened.resolved) << listened.payload.dump();
  std::vector<Event> host_seen;
  ASSERT_TRUE(listen(app_.handle(), "job-done", [&](const Event& e) { host_seen.push_back(e); }));

  // Emitting from main reaches child-1's page listener through one delivery and reaches the host
  // listener with main as the source. main listens to nothing and gets no delivery.
  auto emitted = call("main", kServicePage, "plugin:event|emit",
                      {{"event", "job-done"}, {"payload", {{"file", "a.pdf"}}}});
  ASSERT_TRUE(emitted.resolved) << emitted.payload.dump();
  ASSERT_EQ(runtime().deliveries.size(), 1u);
  EXPECT_EQ(runtime().deliveries[0].label, "child-1");
  EXPECT_EQ(runtime().deliveries[0].message["listeners"],
            (nlohmann::json{{{"id", listened.payload}, {"handler", 42}}}));
  ASSERT_EQ(host_seen.size(), 1u);
  EXPECT_EQ(host_seen[0].source, "main");
  EXPECT_EQ(host_seen[0].payload, (nlohmann::json{{"file", "a.pdf"}}));
}

TEST_F(PageRoadTest, EventsAreHandedBackForTheDocumentThatListened) {
  const std::string first = runtime().window("main")->document;
  ASSERT_TRUE(
      call("main", kServicePage, "plugin:event|listen", {{"event", "job-done"}, {"handler", 1}})
          .resolved);
  // Replacing the document gives main a new document id while its label stays the same.
  runtime().replace_document("main");
  const std::string second = runtime().window("main")->document;
  ASSERT_NE(first, second);
  // The first document's call comes in after the frame has moved on to the second one.
  auto late = runtime().page_call("main", kServicePage, "plugin:event|listen",
                                  {{"event", "job-done"}, {"handler", 2}}, std::nullopt, first);
  // The late call carries the first document's id, so its handler 2 is registered for that
  // document, not the current one.
  ASSERT_TRUE(late && late->resolved);
  auto own =
      call("main", kServicePage, "plugin:event|listen", {{"event", "job-done"}, {"handler", 3}});
  ASSERT_TRUE(own.resolved);

  // main's two listeners sit in different documents, so child-1's emit splits into two deliveries,
  // in the order first, second.
  ASSERT_TRUE(call("child-1", kServicePage, "plugin:event|emit", {{"event", "job-done"}}).resolved);
  // One message per document, each naming the document it is for; the page's bridge shows a
  // message only to that document.
  ASSERT_EQ(runtime().deliveries.size(), 2u);
  // Pairs each delivery with the document and handler it must name.
  for (const auto& [delivery, document, handler] :
       {std::tuple{&runtime().deliveries[0], first, 2}, {&runtime().deliveries[1], second, 3}}) {
    EXPECT_EQ(delivery->label, "main");
    EXPECT_EQ(delivery->document, document);
    ASSERT_EQ(delivery->message["listeners"].size(), 1u);
    EXPECT_EQ(delivery->message["listeners"][0]["handler"], handler);
  }
}

}  // namespace
}  // namespace pane::testing
