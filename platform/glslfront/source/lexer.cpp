// Tokens, comments, line counting and the values of literals.
#include "source/lexer.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace k17::glsl {
namespace {

// Longest first.
constexpr std::string_view kCompoundPunctuators[] = {
    "<<=", ">>=", "++", "--", "<=", ">=", "==", "!=", "&&", "||", "^^",
    "+=",  "-=",  "*=", "/=", "%=", "&=", "|=", "^=", "<<", ">>"};
constexpr std::string_view kSinglePunctuators = "()[]{}.,;:?+-*/%<>=!~&|^#";

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_line_break(char c) { return c == '\n' || c == '\r'; }
bool is_hexadecimal(std::string_view text) {
    return text.starts_with("0x") || text.starts_with("0X");
}

size_t identifier_length(std::string_view text) {
    size_t length = 1;
    while (length < text.size() && (is_letter(text[length]) || is_digit(text[length]))) ++length;
    return length;
}

// Takes in trailing letters too, so that "1.0f" is one bad literal rather than two tokens.
size_t number_length(std::string_view text) {
    size_t length = 1;
    for (; length < text.size(); ++length) {
        const char c = text[length];
        const bool after_exponent = text[length - 1] == 'e' || text[length - 1] == 'E';
        const bool exponent_sign =
            (c == '+' || c == '-') && after_exponent && !is_hexadecimal(text);
        if (!is_letter(c) && !is_digit(c) && c != '.' && !exponent_sign) break;
    }
    return length;
}

size_t punctuator_length(std::string_view text) {
    for (std::string_view punctuator : kCompoundPunctuators) {
        if (text[0] == punctuator[0] && text.starts_with(punctuator)) return punctuator.size();
    }
    return 1;
}

// For a literal beyond even a double's range: whether it lies at the small end.
bool is_vanishingly_small(std::string_view text) {
    const size_t exponent = text.find_first_of("eE");
    if (exponent != std::string_view::npos) return text[exponent + 1] == '-';
    return text[text.find_first_not_of('0')] == '.';
}

}  // namespace

bool Lexer::skip_line_break() {
    if (rest_.empty() || !is_line_break(rest_[0])) return false;
    const bool pair = rest_.size() > 1 && is_line_break(rest_[1]) && rest_[1] != rest_[0];
    rest_.remove_prefix(pair ? 2 : 1);
    if (at_.line < std::numeric_limits<int>::max()) ++at_.line;
    return true;
}

bool Lexer::skip_blank_or_comment() {
    if (rest_[0] == ' ' || rest_[0] == '\t' || rest_[0] == '\v' || rest_[0] == '\f') {
        rest_.remove_prefix(1);
        return true;
    }
    if (rest_.starts_with("//")) {
        rest_.remove_prefix(std::min(rest_.find_first_of("\r\n"), rest_.size()));
        return true;
    }
    if (!rest_.starts_with("/*")) return false;

    const Location start = at_;
    rest_.remove_prefix(2);
    while (!rest_.starts_with("*/")) {
        if (rest_.empty()) fail(start, "unterminated comment");
        if (!skip_line_break()) rest_.remove_prefix(1);
    }
    rest_.remove_prefix(2);
    return true;
}

Token Lexer::read_token() {
    TokenKind kind = TokenKind::Invalid;
    size_t length = 1;
    if (is_letter(rest_[0])) {
        kind = TokenKind::Identifier;
        length = identifier_length(rest_);
    } else if (is_digit(rest_[0]) || (rest_[0] == '.' && rest_.size() > 1 && is_digit(rest_[1]))) {
        kind = TokenKind::Number;
        length = number_length(rest_);
    } else if (kSinglePunctuators.find(rest_[0]) != std::string_view::npos) {
        kind = TokenKind::Punctuator;
        length = punctuator_length(rest_);
    }
    const Token token{kind, rest_.substr(0, length), at_};
    rest_.remove_prefix(length);
    return token;
}

bool Lexer::read_line(Tokens& line) {
    line.clear();
    if (rest_.empty()) return false;
    bool follows_space = true;
    while (!rest_.empty() && !skip_line_break()) {
        if (skip_blank_or_comment()) {
            follows_space = true;
            continue;
        }
        line.push_back(read_token());
        line.back().follows_space = follows_space;
        follows_space = false;
    }
    return true;
}

std::optional<uint32_t> parse_integer(std::string_view text) {
    int base = text[0] == '0' ? 8 : 10;
    if (is_hexadecimal(text)) {
        base = 16;
        text.remove_prefix(2);
    }
    uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, base);
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

std::optional<float> parse_float(std::string_view text) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    if (text.find_first_of(".eE") == std::string_view::npos) return std::nullopt;
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (stop != end) return std::nullopt;
    if (error != std::errc()) return is_vanishingly_small(text) ? 0.0f : kInfinity;
    // Half a unit above the largest float: anything less still rounds to a finite value.
    constexpr double kOverflow = 0x1.ffffffp127;
    return value >= kOverflow ? kInfinity : static_cast<float>(value);
}

}  // namespace k17::glsl
