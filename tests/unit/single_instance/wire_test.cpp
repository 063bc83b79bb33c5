// The handover message: what the encoder writes and what the decoder accepts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "single_instance_wire.h"

namespace pane::detail {
namespace {

using State = HandoverDecoder::State;

// Writes the lowest byte first, e.g. u32(5) gives the bytes 05 00 00 00.
std::string u32(std::uint32_t v) {
  std::string out;
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(v >> shift));
  return out;
}

/// A message laid out by hand, so the decoder is not only checked against the encoder.
std::string message(const std::vector<std::string>& strings, std::string magic = "PSI1") {
  // The body is the string count, then each string as a 4-byte length followed by its bytes, with
  // the working folder first. The header is the magic and the body length. For example,
  // message({"/"}) has a body of 4 + 4 + 1 = 9 bytes and is 17 bytes in all.
  std::string body = u32(static_cast<std::uint32_t>(strings.size()));
  for (const auto& s : strings) body += u32(static_cast<std::uint32_t>(s.size())) + s;
  return magic + u32(static_cast<std::uint32_t>(body.size())) + body;
}

State feed_whole(HandoverDecoder& d, const std::string& bytes) { return d.feed(bytes); }

// Per-byte results are dropped, and only the state after the last byte is returned. This checks
// that splitting the input at every byte ends the same way as feeding it whole.
State feed_bytewise(HandoverDecoder& d, const std::string& bytes) {
  for (char c : bytes) d.feed(std::string_view(&c, 1));
  return d.state();
}

TEST(HandoverWire, RoundTripsWholeAndByteByByte) {
  const std::vector<Handover> cases = {
      {"/home/ann", {"/usr/bin/morvopdf"}},
      {"/", {}},
      {"", {"prog", "", "two words", "--flag=x"}},
      {"/tmp/ü ñ", {"morvopdf", "Résumé.pdf", "日本語.pdf"}},
  };
  for (const auto& h : cases) {
    // Each case is fed both whole and byte by byte. The cases include an empty argv, an empty
    // working folder and an empty argument.
    for (auto feed : {feed_whole, feed_bytewise}) {
      HandoverDecoder d;
      ASSERT_EQ(feed(d, encode_handover(h)), State::complete) << h.cwd;
      EXPECT_EQ(d.take(), h);
    }
  }
}

TEST(HandoverWire, DecoderReadsTheDocumentedLayout) {
  HandoverDecoder d;
  ASSERT_EQ(d.feed(message({"/work", "prog", "a"})), State::complete);
  EXPECT_EQ(d.take(), (Handover{"/work", {"prog", "a"}}));
  // The encoder's output must equal the hand-made layout byte for byte, not only decode back to
  // the same message.
  EXPECT_EQ(encode_handover({"/work", {"prog", "a"}}), message({"/work", "prog", "a"}));
}

TEST(HandoverWire, EncoderLeavesOutArgumentsPastTheLimits) {
  struct Case {
    const char* name;
    Handover in;
    std::size_t kept_args;
    bool cwd_kept;
  };
  const std::string big(20 * 1024, 'x');
  // In "one huge" the second argument cannot fit alone, so it and the "after" that follows are
  // left out, leaving only "prog". "huge folder" drops the working folder to "" but keeps the
  // argument.
  const std::vector<Case> cases = {
      {"too many",
       {"/", std::vector<std::string>(kMaxHandoverArgs + 50, "a")},
       kMaxHandoverArgs,
       true},
      {"too long", {"/", {"prog", big, big, big, big}}, 4, true},
      {"one huge", {"/", {"prog", std::string(kMaxHandoverBytes, 'y'), "after"}}, 1, true},
      {"huge folder", {std::string(kMaxHandoverBytes, 'd'), {"prog"}}, 1, false},
  };
  for (const auto& c : cases) {
    const std::string bytes = encode_handover(c.in);
    EXPECT_LE(bytes.size(), kMaxHandoverBytes) << c.name;
    HandoverDecoder d;
    ASSERT_EQ(d.feed(bytes), State::complete) << c.name;
    const Handover out = d.take();
    ASSERT_EQ(out.args.size(), c.kept_args) << c.name;
    // Kept arguments are always a leading run of the input, in order.
    for (std::size_t i = 0; i < out.args.size(); ++i) EXPECT_EQ(out.args[i], c.in.args[i]);
    EXPECT_EQ(out.cwd, c.cwd_kept ? c.in.cwd : "") << c.name;
  }
}

TEST(HandoverWire, DecoderRefusesBrokenAndOversizedMessages) {
  const std::string good = message({"/", "prog"});
  // Bodies laid out by hand: count, then (length, bytes) per string.
  const std::string past_body = u32(1) + u32(100) + "/";
  const std::string left_over = u32(1) + u32(1) + "/" + u32(4) + "prog";

  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"wrong magic", message({"/", "prog"}, "HTTP")},
      {"body over the limit", "PSI1" + u32(kMaxHandoverBytes) + u32(1)},
      {"body too small for a count", "PSI1" + u32(2) + "ab"},
      {"too many strings", "PSI1" + u32(64) + u32(kMaxHandoverArgs + 2)},
      {"no working folder", message({})},
      {"string past the body", "PSI1" + u32(past_body.size()) + past_body},
      {"bytes left in the body", "PSI1" + u32(left_over.size()) + left_over},
      {"a byte after the message", good + "x"},
      {"a second message", good + good},
      {"more than the limit of bytes", std::string(kMaxHandoverBytes + 1, 'P')},
  };
  for (const auto& c : cases) {
    for (auto feed : {feed_whole, feed_bytewise}) {
      HandoverDecoder d;
      EXPECT_EQ(feed(d, c.bytes), State::refused) << c.name;
      // After a refusal, even the start of a valid header is refused, so a connection cannot
      // recover.
      EXPECT_EQ(d.feed("PSI1"), State::refused) << c.name << ": refusal is final";
    }
  }
}

TEST(HandoverWire, RefusesAnOversizedBodyFromItsHeaderAlone) {
  HandoverDecoder d;
  // A header announcing the largest possible body is refused at once, without waiting for any body
  // bytes.
  EXPECT_EQ(d.feed("PSI1" + u32(0xFFFFFFFF)), State::refused);
}

TEST(HandoverWire, IncompleteMessagesWaitForMore) {
  const std::string good = message({"/", "prog", "arg"});
  // The cuts fall inside the magic, right after the magic, right after the length field, and one
  // byte before the end.
  for (std::size_t cut : {std::size_t{1}, std::size_t{4}, std::size_t{8}, good.size() - 1}) {
    HandoverDecoder d;
    EXPECT_EQ(d.feed(good.substr(0, cut)), State::need_more) << cut;
    EXPECT_EQ(d.feed(good.substr(cut)), State::complete) << cut;
  }
}

TEST(HandoverWire, InvalidUtf8IsReplaced) {
  HandoverDecoder d;
  ASSERT_EQ(d.feed(message({"/a\xff", "prog\xc3"})), State::complete);
  const Handover h = d.take();
  // Each invalid byte becomes U+FFFD, whose UTF-8 form is EF BF BD.
  EXPECT_EQ(h.cwd, "/a\xef\xbf\xbd");
  EXPECT_EQ(h.args, std::vector<std::string>{"prog\xef\xbf\xbd"});
}

}  // namespace
}  // namespace pane::detail
