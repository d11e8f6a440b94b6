// Splits source text into preprocessing tokens, a line at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "diagnostics.h"

namespace k17::glsl {

// A character outside the language is `Invalid`: an error only if it survives preprocessing.
enum class TokenKind : uint8_t { Identifier, Number, Punctuator, Invalid, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string_view text;
    Location at;
    bool follows_space = false;
    bool never_expands = false;  // a macro's name that was met inside its own expansion

    bool is(std::string_view other) const { return text == other; }
};

using Tokens = std::vector<Token>;

class Lexer {
public:
    explicit Lexer(std::string_view source) : rest_(source) {}

    // Replaces `line` with the next line's tokens; false at the end. A block comment counts as one
    // blank, so a line may span several lines of text.
    bool read_line(Tokens& line);

    Location location() const { return at_; }
    void set_location(Location at) { at_ = at; }

private:
    bool skip_line_break();
    bool skip_blank_or_comment();
    Token read_token();

    std::string_view rest_;
    Location at_{0, 1};
};

// The value of a decimal, octal or hexadecimal literal of up to 32 bits.
std::optional<uint32_t> parse_integer(std::string_view text);
// The value of a floating-point literal; too large a one is infinite, too small a one zero.
std::optional<float> parse_float(std::string_view text);

}  // namespace k17::glsl
