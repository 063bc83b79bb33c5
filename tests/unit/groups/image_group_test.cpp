/*
 * Drives the image and resources command groups through GroupHarness, and also tests ResourceTable
 * directly. Images are made by image|new, image|from_bytes or image|from_path, and each answers a
 * rid. That rid is then read with image|size and image|rgba and dropped with resources|close.
 * Every resource is held under the label of the web view that made it. The tests therefore check
 * isolation between labels, cleanup when a window goes, the per-view count and memory limits, and
 * that refused calls leave nothing held.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/app_core.h"
#include "core/groups/resource_table.h"
#include "fake_platform.h"
#include "group_harness.h"
#include "image_fixtures.h"

namespace pane::testing {
namespace {

class ImageGroupTest : public ::testing::Test {
 protected:
  /// Calls an image command that makes a resource and answers its rid.
  std::uint64_t make(const char* command, const nlohmann::json& args,
                     const char* webview = "main") {
    // EXPECT rather than ASSERT, because a gtest ASSERT cannot return from a function that has a
    // value. A failed call yields rid 0 and the test goes on.
    auto answer = harness_.call(command, args, webview);
    EXPECT_TRUE(answer.resolved) << command << ": " << answer.payload.dump().substr(0, 200);
    return answer.payload.is_number_unsigned() ? answer.payload.get<std::uint64_t>() : 0;
  }

  // A 2 x 1 sample, 8 bytes of RGBA, for tests that only need some resource to exist.
  std::uint64_t make_sample(const char* webview = "main") {
    const auto image = sample_image(2, 1);
    return make("image|new", {{"rgba", image.rgba}, {"width", 2}, {"height", 1}}, webview);
  }

  // Counts what the core's resource table holds under that web view label.
  std::size_t held(const char* webview) {
    return harness_.handle().core()->resources().count(webview);
  }

  GroupHarness harness_;
};

TEST_F(ImageGroupTest, NewKeepsThePixelsAndAnswersThem) {
  const auto image = sample_image(3, 2);
  const auto rid = make("image|new", {{"rgba", image.rgba}, {"width", 3}, {"height", 2}});
  EXPECT_TRUE(Resolved(harness_.call("image|size", {{"rid", rid}}), {{"width", 3}, {"height", 2}}));
  EXPECT_TRUE(Resolved(harness_.call("image|rgba", {{"rid", rid}}), image.rgba));
}

TEST_F(ImageGroupTest, RgbaAnswersAtMostAMebipixelAndSaysWhyBeyond) {
  auto blank_png = [](std::uint32_t width, std::uint32_t height) {
    return encode_png(detail::RgbaImage{Bytes(std::size_t{width} * height * 4, 0), width, height});
  };
  // 1024 x 1024 x 4 = 4194304 bytes is exactly the answer limit quoted below, so this image is
  // answered in full.
  const auto fits = make("image|from_bytes", {{"bytes", blank_png(1024, 1024)}});
  const auto answer = harness_.call("image|rgba", {{"rid", fits}});
  ASSERT_TRUE(answer.resolved);
  EXPECT_EQ(answer.payload.size(), 1024u * 1024u * 4u);

  // Larger images are still held, sized and used; only their pixels are not answered.
  for (auto [width, height] : {std::pair{1024u, 1025u}, std::pair{4096u, 4096u}}) {
    const auto rid = make("image|from_bytes", {{"bytes", blank_png(width, height)}});
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    // 1024 x 1025 is one row over, at 4198400 bytes; 4096 x 4096 is 67108864 bytes. Width is
    // widened to size_t before multiplying.
    EXPECT_TRUE(Rejected(harness_.call("image|rgba", {{"rid", rid}}),
                         "the image is " + size + ": its " +
                             std::to_string(std::size_t{width} * height * 4) +
                             " bytes of pixels are more than one answer carries (4194304)"));
    EXPECT_TRUE(Resolved(harness_.call("image|size", {{"rid", rid}}),
                         {{"width", width}, {"height", height}}));
  }
}

TEST_F(ImageGroupTest, FromBytesDecodesPngAndIco) {
  const auto image = sample_image(4, 3);
  // Three encodings of one 4 x 3 image: plain PNG, GdkPixbuf's ICO bitmap, and an ICO whose first
  // entry is a 1 x 1 PNG. Getting the 4 x 3 pixels back from the last one shows the decoder does
  // not simply take the first entry.
  for (const auto& bytes : {encode_png(image), encode_ico_bitmap(image),
                            ico_of_pngs({encode_png(sample_image(1, 1)), encode_png(image)})}) {
    const auto rid = make("image|from_bytes", {{"bytes", bytes}});
    EXPECT_TRUE(
        Resolved(harness_.call("image|size", {{"rid", rid}}), {{"width", 4}, {"height", 3}}));
    EXPECT_TRUE(Resolved(harness_.call("image|rgba", {{"rid", rid}}), image.rgba));
  }
}

TEST_F(ImageGroupTest, FromPathReadsAFileForTheApplicationsOwnPages) {
  morvo::testing::TempDir dir;
  const auto image = sample_image(2, 2);
  const auto png = encode_png(image);
  {
    // Written in its own scope, so the stream is closed and flushed before the command reads the
    // file.
    std::ofstream out(dir / "icon.png", std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  const nlohmann::json args = {{"path", (dir / "icon.png").string()}};
  const auto rid = make("image|from_path", args);
  EXPECT_TRUE(Resolved(harness_.call("image|rgba", {{"rid", rid}}), image.rgba));

  // A remote page cannot have the user's files read.
  EXPECT_TRUE(Rejected(harness_.call("image|from_path", args, "main", Origin::remote),
                       "command `plugin:image|from_path` reads local files and answers only the "
                       "application's own pages"));
  // Still one: the refused remote call made no resource.
  EXPECT_EQ(held("main"), 1u);
}

TEST_F(ImageGroupTest, FromPathRefusesWhatIsNoImageFile) {
  morvo::testing::TempDir dir;
  { std::ofstream(dir / "notes.txt") << "not an image"; }
  struct Case {
    nlohmann::json path;
    const char* error;
  };
  // The text file is refused by its content, the missing file when it is read, and a folder and a
  // device file by their kind. The bad strings and the number are refused by their form. The NUL
  // case uses the length constructor, so the embedded NUL stays in the 8-byte string. The 4097
  // slashes form an absolute path one byte over the limit.
  const Case cases[] = {
      {(dir / "notes.txt").string(), "unsupported image format"},
      {(dir / "missing.png").string(), "cannot read"},
      {dir.path().string(), "not a regular file"},
      {"/dev/zero", "not a regular file"},
      {"relative/icon.png", "the path is not absolute"},
      {std::string("/tmp/a\0b", 8), "NUL"},
      {std::string(4097, '/'), "longer than 4096 bytes"},
      {7, "not a string"},
  };
  // Each case makes two separate calls: one checks that the argument and command are named, the
  // other checks the reason.
  for (const auto& c : cases) {
    EXPECT_TRUE(RejectedArgument(harness_.call("image|from_path", {{"path", c.path}}), "path",
                                 "image|from_path"))
        << c.path.dump().substr(0, 60);
    EXPECT_TRUE(Rejected(harness_.call("image|from_path", {{"path", c.path}}), c.error))
        << c.path.dump().substr(0, 60);
  }
  EXPECT_EQ(held("main"), 0u);
}

TEST_F(ImageGroupTest, BadArgumentsNameArgumentAndCommand) {
  const auto rgba = sample_image(2, 2).rgba;
  struct Case {
    const char* command;
    nlohmann::json args;
    const char* key;
    const char* reason;
  };
  // rgba holds 16 bytes, the right size for 2 x 2. Width 16384 is inside the range, but 16384 x
  // 16384 is refused as too large. The 1 x 1 case shows that extra bytes are refused as well as
  // missing ones, and 300 does not fit a byte. The 50000 x 50000 header has no pixel data behind
  // it, so its refusal comes from the claimed size.
  const Case cases[] = {
      {"image|new", {{"rgba", rgba}, {"height", 2}}, "width", "missing"},
      {"image|new", {{"rgba", rgba}, {"width", 2}}, "height", "missing"},
      {"image|new", {{"width", 2}, {"height", 2}}, "rgba", "missing"},
      {"image|new", {{"rgba", rgba}, {"width", 0}, {"height", 2}}, "width", "empty"},
      {"image|new", {{"rgba", rgba}, {"width", 16385}, {"height", 1}}, "width", "from 0 to 16384"},
      {"image|new", {{"rgba", rgba}, {"width", 16384}, {"height", 16384}}, "width", "too large"},
      {"image|new",
       {{"rgba", rgba}, {"width", 2}, {"height", 3}},
       "rgba",
       "has 16 bytes; a 2 x 3 image needs 24"},
      {"image|new", {{"rgba", rgba}, {"width", 1}, {"height", 1}}, "rgba", "needs 4"},
      {"image|new", {{"rgba", {1, 2, 3, 300}}, {"width", 1}, {"height", 1}}, "rgba", "entry 3"},
      {"image|from_bytes", nlohmann::json::object(), "bytes", "missing"},
      {"image|from_bytes", {{"bytes", "iVBORw0KGgo="}}, "bytes", "not an array"},
      {"image|from_bytes", {{"bytes", {1, 2, 3}}}, "bytes", "unsupported image format"},
      {"image|from_bytes", {{"bytes", png_header_claiming(50000, 50000)}}, "bytes", "too large"},
      {"image|rgba", nlohmann::json::object(), "rid", "missing"},
      {"image|size", {{"rid", "1"}}, "rid", "not a whole number"},
      {"resources|close", {{"rid", -1}}, "rid", "not a whole number"},
  };
  for (const auto& c : cases) {
    const auto answer = harness_.call(c.command, c.args);
    EXPECT_TRUE(RejectedArgument(answer, c.key, c.command)) << c.command << " " << c.key;
    EXPECT_TRUE(Rejected(answer, c.reason)) << c.command << " " << c.key;
  }
  // None of the refused calls left a resource behind.
  EXPECT_EQ(held("main"), 0u);
}

TEST_F(ImageGroupTest, UnknownIdsAreErrorAnswers) {
  // resources|close answers an unknown id with the same message as the image commands.
  for (const char* command : {"image|rgba", "image|size", "resources|close"}) {
    EXPECT_TRUE(Rejected(harness_.call(command, {{"rid", 12345}}), "resource 12345 not found"))
        << command;
  }
}

TEST_F(ImageGroupTest, AWebViewNeverReachesAnotherWebViewsResources) {
  const auto rid = make_sample("main");
  // child-1 gets the same message as for an id that never existed, and main can still use the rid
  // afterwards.
  for (const char* command : {"image|rgba", "image|size", "resources|close"}) {
    EXPECT_TRUE(Rejected(harness_.call(command, {{"rid", rid}}, "child-1"),
                         "resource " + std::to_string(rid) + " not found"))
        << command;
  }
  EXPECT_TRUE(harness_.call("image|size", {{"rid", rid}}, "main").resolved);
}

TEST_F(ImageGroupTest, CloseDropsAResourceAndIdsAreNeverReused) {
  const auto first = make_sample();
  const auto second = make_sample();
  EXPECT_NE(first, second);
  // close answers null, and closing the same rid a second time is not found.
  EXPECT_TRUE(Resolved(harness_.call("resources|close", {{"rid", first}}), nullptr));
  EXPECT_TRUE(Rejected(harness_.call("image|size", {{"rid", first}}), "not found"));
  EXPECT_TRUE(Rejected(harness_.call("resources|close", {{"rid", first}}), "not found"));
  EXPECT_TRUE(harness_.call("image|size", {{"rid", second}}).resolved);
  // The new rid differs from the closed one as well as the live one, so the closed id was not
  // handed out again.
  const auto third = make_sample();
  EXPECT_NE(third, first);
  EXPECT_NE(third, second);
  // handled false: the group does not know close_all and leaves it to the caller.
  EXPECT_FALSE(harness_.call("resources|close_all", nlohmann::json::object()).handled);
}

TEST_F(ImageGroupTest, AWebViewsResourcesGoWithIt) {
  // Two resources under child-1 and one under main; destroying child-1 must drop only its own two.
  const auto rid = make_sample("child-1");
  make_sample("child-1");
  make_sample("main");
  EXPECT_EQ(held("child-1"), 2u);
  harness_.runtime().destroy_window("child-1");
  EXPECT_EQ(held("child-1"), 0u);
  EXPECT_EQ(held("main"), 1u);
  harness_.open("child-1");  // a new web view under the old label
  // The reopened view starts empty, so the old rid is not found under the reused label.
  EXPECT_TRUE(Rejected(harness_.call("image|size", {{"rid", rid}}, "child-1"), "not found"));
}

TEST_F(ImageGroupTest, AWebViewHoldsABoundedNumberOfResources) {
  // Fills main up to the per-view count limit, so the next image|new is refused. child-1 is
  // counted apart and can still add one, since make_sample expects success.
  for (std::size_t i = 0; i < detail::ResourceTable::kMaxPerWebView; ++i) make_sample();
  EXPECT_TRUE(
      Rejected(harness_.call("image|new", {{"rgba", {1, 2, 3, 4}}, {"width", 1}, {"height", 1}}),
               "too many resources"));
  make_sample("child-1");
}

// --- the table itself ------------------------------------------------------------------------

class Blob : public detail::Resource {
 public:
  // A resource that has only a declared byte size, to drive the table's memory accounting without
  // any pixels.
  explicit Blob(std::size_t size) : size_(size) {}
  std::size_t byte_size() const override { return size_; }

 private:
  std::size_t size_;
};

TEST(ResourceTableTest, BoundsTheMemoryOfAWebView) {
  constexpr std::size_t kMiB = 1024 * 1024;
  detail::ResourceTable table;
  // 200 + 56 MiB fill main's 256 MiB, so one more byte is refused. child-1 can take 256 MiB on its
  // own, but 256 MiB + 1 in one piece is refused even for a fresh view. Closing the 200 MiB blob
  // frees room for another.
  auto big = table.add("main", std::make_shared<Blob>(200 * kMiB));
  ASSERT_TRUE(big);
  ASSERT_TRUE(table.add("main", std::make_shared<Blob>(56 * kMiB)));
  auto over = table.add("main", std::make_shared<Blob>(1));
  ASSERT_FALSE(over);
  EXPECT_NE(over.error().message.find("too much memory"), std::string::npos);
  EXPECT_TRUE(table.add("child-1", std::make_shared<Blob>(256 * kMiB)));
  EXPECT_FALSE(table.add("other", std::make_shared<Blob>(256 * kMiB + 1)));
  ASSERT_TRUE(table.close("main", *big));
  EXPECT_TRUE(table.add("main", std::make_shared<Blob>(200 * kMiB)));
}

TEST(ResourceTableTest, AResourceOfAnotherKindIsAnError) {
  detail::ResourceTable table;
  auto id = table.add("main", std::make_shared<Blob>(1));
  ASSERT_TRUE(id);
  // get<T> checks the stored kind: the matching type answers the object, and any other type
  // answers an error naming the rid.
  auto blob = table.get<Blob>("main", *id);
  ASSERT_TRUE(blob);
  EXPECT_EQ((*blob)->byte_size(), 1u);
  struct Other : detail::Resource {
    std::size_t byte_size() const override { return 0; }
  };
  auto other = table.get<Other>("main", *id);
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().message, "resource " + std::to_string(*id) + " is of another kind");
}

}  // namespace
}  // namespace pane::testing
