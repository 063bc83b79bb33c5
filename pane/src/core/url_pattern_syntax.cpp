/*
 * Tokenizes URL pattern text and reads it in two ways. `parse_constructor_string` tokenizes
 * leniently and runs `ConstructorParser`. That state machine walks the tokens, rewinds to reread
 * them once it learns the input's shape, and cuts the input into component pattern strings by the
 * tokens' byte offsets. `parse_component_pieces` tokenizes one component strictly and keeps only
 * literal text and "*", splitting at each "*". Tokens hold views into the input, so the input must
 * outlive them.
 */
#include "url_pattern_syntax.h"

namespace pane::detail {
namespace {

// Bytes stand in for code points: every byte of a multi-byte sequence counts as one identifier
// code point, which keeps names whole and only ever widens what is refused below.
bool is_name_code_point(unsigned char c, bool first) {
  if (c >= 0x80) return true;
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '$' || c == '_') return true;
  return !first && c >= '0' && c <= '9';
}

class Tokenizer {
 public:
  Tokenizer(std::string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {}

  // Each branch ends with `add`, `error` or `regexp`, and those move `index_` past what was
  // consumed, so the loop always advances.
  Result<std::vector<Token>> run() {
    while (index_ < input_.size()) {
      const char c = input_[index_];
      const std::size_t next = index_ + 1;
      if (c == '*') {
        add(TokenType::asterisk, next, index_, 1);
      } else if (c == '+' || c == '?') {
        add(TokenType::other_modifier, next, index_, 1);
      } else if (c == '\\') {
        // A trailing backslash has nothing to escape.
        if (next == input_.size()) {
          if (!error(next, index_)) return failed();
          continue;
        }
        // The value is the single byte after the backslash, so escaping a multi-byte character
        // escapes only its first byte.
        add(TokenType::escaped_character, next + 1, next, 1);
      } else if (c == '{') {
        add(TokenType::open, next, index_, 1);
      } else if (c == '}') {
        add(TokenType::close, next, index_, 1);
      } else if (c == ':') {
        std::size_t at = next;
        while (at < input_.size() &&
               is_name_code_point(static_cast<unsigned char>(input_[at]), at == next)) {
          ++at;
        }
        // A ":" followed by no name byte is an error, not a literal colon.
        if (at == next) {
          if (!error(next, index_)) return failed();
          continue;
        }
        add(TokenType::name, at, next, at - next);
      } else if (c == '(') {
        if (!regexp()) return failed();
      } else {
        add(TokenType::character, next, index_, 1);
      }
    }
    // The end token sits at the input's length with an empty value, so offset arithmetic on it
    // yields the input's end.
    tokens_.push_back({TokenType::end, input_.size(), {}});
    return std::move(tokens_);
  }

 private:
  void add(TokenType type, std::size_t next, std::size_t value_at, std::size_t value_length) {
    tokens_.push_back({type, index_, input_.substr(value_at, value_length)});
    index_ = next;
  }

  // A tokenizing error: fatal under the strict policy, one invalid character under the lenient.
  bool error(std::size_t next, std::size_t value_at) {
    if (policy_ == TokenizePolicy::strict) {
      error_ = "invalid pattern syntax at offset " + std::to_string(index_);
      return false;
    }
    // The invalid token spans `value_at` to `next`, and scanning resumes at `next`. For a failed
    // "(" it covers just the "(", and the rest of the group is tokenized normally.
    add(TokenType::invalid_character, next, value_at, next - value_at);
    return true;
  }

  Result<std::vector<Token>> failed() const { return Error{error_}; }

  // "(" ... ")" with balanced, non-capturing inner groups, ASCII only.
  bool regexp() {
    // The scan refuses any non-ASCII byte and a "?" right after the opening "(". It also refuses a
    // trailing or non-ASCII escape, and any inner "(" that is not followed by "?". For "(a(?:b))"
    // it ends with `at` at 8 and `length` at 6, giving the value "a(?:b)".
    const std::size_t start = index_ + 1;
    std::size_t at = start;
    int depth = 1;
    auto fail = [&] { return error(start, index_); };
    while (at < input_.size()) {
      const auto c = static_cast<unsigned char>(input_[at]);
      if (c >= 0x80) return fail();
      if (at == start && c == '?') return fail();
      if (c == '\\') {
        if (at + 1 == input_.size()) return fail();
        if (static_cast<unsigned char>(input_[at + 1]) >= 0x80) return fail();
        at += 2;
        continue;
      }
      if (c == ')') {
        if (--depth == 0) {
          ++at;
          break;
        }
      } else if (c == '(') {
        ++depth;
        if (at + 1 == input_.size()) return fail();
        if (input_[at + 1] != '?') return fail();
        at += 2;
        continue;
      }
      ++at;
    }
    if (depth != 0) return fail();
    // `at` is one past the closing ")", so the ")" is excluded. An empty "()" fails.
    const std::size_t length = at - start - 1;
    if (length == 0) return fail();
    add(TokenType::regexp, at, start, length);
    return true;
  }

  std::string_view input_;
  TokenizePolicy policy_;
  // The byte offset of the next unread character.
  std::size_t index_ = 0;
  std::vector<Token> tokens_;
  std::string error_;
};

// `init` waits for a ":" to decide whether a protocol exists. `authority` waits to see whether an
// "@" comes before the host ends, then rewinds into `username` or `hostname`.
enum class State {
  init,
  protocol,
  authority,
  username,
  password,
  hostname,
  port,
  pathname,
  search,
  hash,
  done,
};

// `init`, `authority` and `done` collect no text of their own.
std::optional<Component> component_of(State state) {
  switch (state) {
    case State::protocol:
      return kProtocol;
    case State::username:
      return kUsername;
    case State::password:
      return kPassword;
    case State::hostname:
      return kHostname;
    case State::port:
      return kPort;
    case State::pathname:
      return kPathname;
    case State::search:
      return kSearch;
    case State::hash:
      return kHash;
    default:
      return std::nullopt;
  }
}

bool one_of(State s, std::initializer_list<State> states) {
  for (State t : states) {
    if (s == t) return true;
  }
  return false;
}

class ConstructorParser {
 public:
  ConstructorParser(std::string_view input, std::vector<Token> tokens,
                    const ProtocolIsSpecial& protocol_is_special)
      : input_(input), tokens_(std::move(tokens)), protocol_is_special_(protocol_is_special) {}

  Result<PatternInit> run() {
    while (index_ < tokens_.size()) {
      // `change_state` and `rewind` set this to 0, so the index they set is kept rather than
      // stepped past.
      increment_ = 1;
      if (tokens_[index_].type == TokenType::end) {
        // Input with no ":" has no protocol. The parser rereads it from the start, and the first
        // token picks the component: "#x" becomes a hash, "?x" a search, and anything else a
        // pathname.
        if (state_ == State::init) {
          rewind();
          if (is_hash_prefix()) {
            change_state(State::hash, 1);
          } else if (is_search_prefix()) {
            change_state(State::search, 1);
          } else {
            change_state(State::pathname, 0);
          }
          index_ += increment_;
          continue;
        }
        if (state_ == State::authority) {
          rewind_and_set(State::hostname);
          index_ += increment_;
          continue;
        }
        change_state(State::done, 0);
        break;
      }
      if (tokens_[index_].type == TokenType::open) {
        ++group_depth_;
        index_ += increment_;
        continue;
      }
      // Tokens inside "{...}" are skipped, so separators in a group never split components. The
      // closing token falls through to `step`, which ignores it.
      if (group_depth_ > 0) {
        if (tokens_[index_].type == TokenType::close) {
          --group_depth_;
        } else {
          index_ += increment_;
          continue;
        }
      }
      if (auto stepped = step(); !stepped) return stepped.error();
      index_ += increment_;
    }
    // A hostname without a port pins the port to empty text rather than leaving it to become "*".
    if (result_[kHostname] && !result_[kPort]) result_[kPort] = std::string();
    return std::move(result_);
  }

 private:
  Result<void> step() {
    switch (state_) {
      case State::init:
        // `is_char` accepts only literal tokens, so a ":" that starts a name such as ":id" never
        // marks a protocol. Rewinding rereads from the start, so the protocol's text runs from
        // there to this ":".
        if (is_char(index_, ":")) rewind_and_set(State::protocol);
        break;
      case State::protocol:
        if (is_char(index_, ":")) {
          auto special = protocol_is_special_(component_text());
          if (!special) return special.error();
          protocol_special_ = *special;
          State next = State::pathname;
          std::size_t skip = 1;
          // `safe_token` makes the lookahead past the end read the end token. "https:host" still
          // enters the authority because the scheme is special, while "data:text" goes to the
          // pathname "text".
          if (is_char(index_ + 1, "/") && is_char(index_ + 2, "/")) {
            next = State::authority;
            skip = 3;
          } else if (protocol_special_) {
            next = State::authority;
          }
          change_state(next, skip);
        }
        break;
      case State::authority:
        if (is_char(index_, "@")) {
          // Both rewinds go back to just after "//", so the userinfo or host is reread from its
          // start.
          rewind_and_set(State::username);
        } else if (is_char(index_, "/") || is_search_prefix() || is_hash_prefix()) {
          rewind_and_set(State::hostname);
        }
        break;
      case State::username:
        if (is_char(index_, ":")) {
          change_state(State::password, 1);
        } else if (is_char(index_, "@")) {
          change_state(State::hostname, 1);
        }
        break;
      case State::password:
        if (is_char(index_, "@")) change_state(State::hostname, 1);
        break;
      case State::hostname:
        if (is_char(index_, "[")) {
          ++bracket_depth_;
        } else if (is_char(index_, "]")) {
          --bracket_depth_;
        } else if (is_char(index_, ":") && bracket_depth_ == 0) {
          change_state(State::port, 1);
        } else if (is_char(index_, "/")) {
          // A skip of 0 keeps the "/" as the path's first character.
          change_state(State::pathname, 0);
        } else if (is_search_prefix()) {
          change_state(State::search, 1);
        } else if (is_hash_prefix()) {
          change_state(State::hash, 1);
        }
        break;
      case State::port:
        if (is_char(index_, "/")) {
          change_state(State::pathname, 0);
        } else if (is_search_prefix()) {
          change_state(State::search, 1);
        } else if (is_hash_prefix()) {
          change_state(State::hash, 1);
        }
        break;
      case State::pathname:
        if (is_search_prefix()) {
          change_state(State::search, 1);
        } else if (is_hash_prefix()) {
          change_state(State::hash, 1);
        }
        break;
      case State::search:
        if (is_hash_prefix()) change_state(State::hash, 1);
        break;
      case State::hash:
      case State::done:
        break;
    }
    return {};
  }

  const Token& safe_token(std::size_t at) const {
    return at < tokens_.size() ? tokens_[at] : tokens_.back();
  }

  // A literal occurrence of `value`: plain, escaped or left over from a tokenizing error.
  bool is_char(std::size_t at, std::string_view value) const {
    const Token& token = safe_token(at);
    if (token.value != value) return false;
    return token.type == TokenType::character || token.type == TokenType::escaped_character ||
           token.type == TokenType::invalid_character;
  }

  bool is_hash_prefix() const { return is_char(index_, "#"); }

  // "?" starts the search unless it modifies the token before it.
  bool is_search_prefix() const {
    // The tokenizer always makes "?" a modifier token, so this first test succeeds only for an
    // escaped or invalid "?".
    if (is_char(index_, "?")) return true;
    if (tokens_[index_].value != "?") return false;
    if (index_ == 0) return true;
    const TokenType previous = tokens_[index_ - 1].type;
    return previous != TokenType::name && previous != TokenType::regexp &&
           previous != TokenType::close && previous != TokenType::asterisk;
  }

  // The text runs from the component's first token to the current token, by byte offset. It is
  // empty when the start has been skipped past the current token.
  std::string component_text() const {
    const std::size_t begin = safe_token(component_start_).index;
    const std::size_t end = safe_token(index_).index;
    if (end <= begin) return {};
    return std::string(input_.substr(begin, end - begin));
  }

  void rewind() {
    index_ = component_start_;
    increment_ = 0;
  }

  void rewind_and_set(State state) {
    rewind();
    state_ = state;
  }

  void change_state(State next, std::size_t skip) {
    if (auto c = component_of(state_)) result_[*c] = component_text();
    // Entering from `init` has no earlier components to fill, and `done` only saves the last
    // component.
    if (state_ != State::init && next != State::done) {
      using enum State;
      if (one_of(state_, {protocol, authority, username, password}) &&
          one_of(next, {port, pathname, search, hash}) && !result_[kHostname]) {
        result_[kHostname] = std::string();
      }
      if (one_of(state_, {protocol, authority, username, password, hostname, port}) &&
          one_of(next, {search, hash}) && !result_[kPathname]) {
        result_[kPathname] = protocol_special_ ? "/" : "";
      }
      if (one_of(state_, {protocol, authority, username, password, hostname, port, pathname}) &&
          next == hash && !result_[kSearch]) {
        result_[kSearch] = std::string();
      }
    }
    state_ = next;
    index_ += skip;
    // After the skip, the next component starts here, and `increment_` set to 0 keeps the loop
    // from stepping past it.
    component_start_ = index_;
    increment_ = 0;
  }

  std::string_view input_;
  std::vector<Token> tokens_;
  const ProtocolIsSpecial& protocol_is_special_;
  PatternInit result_;
  State state_ = State::init;
  std::size_t component_start_ = 0;
  std::size_t index_ = 0;
  std::size_t increment_ = 1;
  int group_depth_ = 0;
  int bracket_depth_ = 0;
  bool protocol_special_ = false;
};

}  // namespace

Result<std::vector<Token>> tokenize(std::string_view input, TokenizePolicy policy) {
  return Tokenizer(input, policy).run();
}

Result<PatternInit> parse_constructor_string(std::string_view input,
                                             const ProtocolIsSpecial& protocol_is_special) {
  auto tokens = tokenize(input, TokenizePolicy::lenient);
  if (!tokens) return tokens.error();
  return ConstructorParser(input, std::move(tokens).value(), protocol_is_special).run();
}

Result<std::vector<std::string>> parse_component_pieces(std::string_view pattern) {
  auto tokens = tokenize(pattern, TokenizePolicy::strict);
  if (!tokens) return tokens.error();
  // Pieces start with one empty string. Each "*" opens a new piece, so "a*b" gives {"a", "b"}, and
  // "*" gives {"", ""}.
  std::vector<std::string> pieces(1);
  // Starting at `end` lets a leading "*" through, while "**" is refused.
  TokenType previous = TokenType::end;
  for (const Token& token : *tokens) {
    switch (token.type) {
      case TokenType::character:
      case TokenType::escaped_character:
        // Escaped characters are appended without their backslash.
        pieces.back() += token.value;
        break;
      case TokenType::asterisk:
        if (previous == TokenType::asterisk) return Error{"modifiers are not supported"};
        pieces.emplace_back();
        break;
      case TokenType::end:
        break;
      case TokenType::name:
        return Error{"named groups are not supported"};
      case TokenType::regexp:
        return Error{"regular expressions are not supported"};
      case TokenType::open:
      case TokenType::close:
        return Error{"groups are not supported"};
      case TokenType::other_modifier:
        return Error{"modifiers are not supported"};
      case TokenType::invalid_character:
        return Error{"invalid pattern syntax"};
    }
    previous = token.type;
  }
  return pieces;
}

}  // namespace pane::detail
