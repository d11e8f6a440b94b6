// Macro definition and expansion, by the rules of C++ without the # and ## operators.
#include "source/macros.h"

#include <algorithm>

namespace k17::glsl {
namespace {

// A few lines of macros can expand exponentially; real shaders stay far below this.
constexpr size_t kMaxTokensHandled = 1 << 20;
constexpr int kMaxArgumentNesting = 64;
constexpr size_t kMaxParameters = 256;

// Reads "(a, b)" from the front of `rest`.
std::vector<std::string_view> read_parameters(std::span<const Token>& rest) {
    const Location at = rest[0].at;
    std::vector<std::string_view> parameters;
    if (rest.size() > 1 && rest[1].is(")")) {
        rest = rest.subspan(2);
        return parameters;
    }
    do {
        if (rest.size() < 3 || rest[1].kind != TokenKind::Identifier ||
            !(rest[2].is(",") || rest[2].is(")"))) {
            fail(at, "malformed macro parameter list");
        }
        if (std::ranges::count(parameters, rest[1].text) != 0) {
            fail(at, "duplicate macro parameter " + quote(rest[1].text));
        }
        if (parameters.size() == kMaxParameters) fail(at, "too many macro parameters");
        parameters.push_back(rest[1].text);
        rest = rest.subspan(2);
    } while (!rest[0].is(")"));
    rest = rest.subspan(1);
    return parameters;
}

}  // namespace

// The text being expanded, with replacements pushed back in front of it for rescanning. A macro
// counts as expanding until a token after its replacement is taken.
class Macros::Input {
public:
    explicit Input(std::span<const Token> text) : pending_(text.rbegin(), text.rend()) {}
    ~Input() {
        for (const Replacement& replacement : replacements_) replacement.macro->expanding = false;
    }
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    bool empty() const { return pending_.empty(); }
    bool next_is(std::string_view text) const { return !empty() && pending_.back().is(text); }

    Token take() {
        while (!replacements_.empty() && pending_.size() <= replacements_.back().tokens_after) {
            replacements_.back().macro->expanding = false;
            replacements_.pop_back();
        }
        if (empty()) return {};
        const Token token = pending_.back();
        pending_.pop_back();
        return token;
    }

    void push(Macro& macro, const Tokens& replacement) {
        macro.expanding = true;
        replacements_.push_back({&macro, pending_.size()});
        pending_.insert(pending_.end(), replacement.rbegin(), replacement.rend());
    }

private:
    struct Replacement {
        Macro* macro;
        size_t tokens_after;
    };
    Tokens pending_;  // last token first
    std::vector<Replacement> replacements_;
};

Macros::Macros() {
    table_["__LINE__"].predefined = true;
    table_["__FILE__"].predefined = true;
}

void Macros::predefine(std::string_view name, std::string_view number) {
    Macro& macro = table_[name];
    macro.predefined = true;
    macro.body = {Token{TokenKind::Number, number, {}}};
}

void Macros::check_changeable(const Token& name) const {
    if (name.kind != TokenKind::Identifier) fail(name.at, "expected a macro name");
    const auto found = table_.find(name.text);
    if (name.text.starts_with("GL_") || name.is("defined") ||
        (found != table_.end() && found->second.predefined)) {
        fail(name.at, "macro name " + quote(name.text) + " is reserved");
    }
}

bool Macros::same_definition(const Macro& a, const Macro& b) {
    const auto same_token = [](const Token& x, const Token& y) {
        return x.text == y.text && x.follows_space == y.follows_space;
    };
    return a.takes_arguments == b.takes_arguments && a.parameters == b.parameters &&
           std::ranges::equal(a.body, b.body, same_token);
}

void Macros::define(std::span<const Token> definition) {
    const Token& name = definition[0];
    check_changeable(name);

    Macro macro;
    std::span<const Token> rest = definition.subspan(1);
    macro.takes_arguments = !rest.empty() && rest[0].is("(") && !rest[0].follows_space;
    if (macro.takes_arguments) macro.parameters = read_parameters(rest);
    macro.body.assign(rest.begin(), rest.end());
    if (!macro.body.empty()) macro.body[0].follows_space = false;

    const auto [existing, added] = table_.try_emplace(name.text, macro);
    if (!added && !same_definition(existing->second, macro)) {
        fail(name.at, "macro " + quote(name.text) + " redefined");
    }
}

void Macros::undefine(const Token& name) {
    check_changeable(name);
    table_.erase(name.text);
}

void Macros::charge(size_t tokens, Location at) {
    tokens_handled_ += tokens;
    if (tokens_handled_ > kMaxTokensHandled) fail(at, "too much text after macro expansion");
}

Token Macros::number_token(int value, Location at) {
    return {TokenKind::Number, generated_numbers_.emplace_back(std::to_string(value)), at};
}

Token Macros::resolve_defined(Input& input, Location at) const {
    const bool parenthesised = input.next_is("(");
    if (parenthesised) input.take();
    const Token name = input.take();
    if (name.kind != TokenKind::Identifier || (parenthesised && !input.take().is(")"))) {
        fail(at, "'defined' needs a macro name");
    }
    return {TokenKind::Number, is_defined(name.text) ? "1" : "0", at};
}

std::vector<Tokens> Macros::read_arguments(Input& input, const Token& name, const Macro& macro) {
    std::vector<Tokens> arguments(1);
    input.take();
    for (int open = 0;;) {
        if (input.empty()) fail(name.at, "unterminated call of macro " + quote(name.text));
        const Token token = input.take();
        if (open == 0 && token.is(")")) break;
        if (open == 0 && token.is(",")) {
            arguments.emplace_back();
            continue;
        }
        open += token.is("(") - token.is(")");
        arguments.back().push_back(token);
    }
    if (macro.parameters.empty() && arguments.size() == 1 && arguments[0].empty())
        arguments.clear();
    if (arguments.size() != macro.parameters.size()) {
        fail(name.at, "wrong number of arguments for macro " + quote(name.text));
    }
    return arguments;
}

Tokens Macros::substitute(const Macro& macro, const std::vector<Tokens>& arguments,
                          bool in_condition, Location at) {
    std::vector<Tokens> expanded(arguments.size());
    for (size_t i = 0; i < arguments.size(); ++i) {
        const NestingGuard guard(depth_, kMaxArgumentNesting, at);
        expand(arguments[i], in_condition, expanded[i]);
    }

    Tokens replacement;
    charge(macro.body.size(), at);
    for (Token token : macro.body) {
        const auto parameter = std::ranges::find(macro.parameters, token.text);
        if (parameter == macro.parameters.end()) {
            token.at = at;
            replacement.push_back(token);
            continue;
        }
        const Tokens& argument = expanded[parameter - macro.parameters.begin()];
        charge(argument.size(), at);
        replacement.insert(replacement.end(), argument.begin(), argument.end());
    }
    return replacement;
}

void Macros::expand(std::span<const Token> text, bool in_condition, Tokens& out) {
    if (text.empty()) return;
    charge(text.size(), text[0].at);
    Input input(text);
    while (!input.empty()) {
        Token token = input.take();
        if (in_condition && token.is("defined")) {
            out.push_back(resolve_defined(input, token.at));
            continue;
        }
        const bool candidate = token.kind == TokenKind::Identifier && !token.never_expands;
        const auto found = candidate ? table_.find(token.text) : table_.end();
        if (found == table_.end()) {
            out.push_back(token);
            continue;
        }

        Macro& macro = found->second;
        token.never_expands = macro.expanding;
        if (macro.expanding || (macro.takes_arguments && !input.next_is("("))) {
            out.push_back(token);
        } else if (token.is("__LINE__")) {
            out.push_back(number_token(token.at.line, token.at));
        } else if (token.is("__FILE__")) {
            out.push_back(number_token(token.at.source, token.at));
        } else {
            std::vector<Tokens> arguments;
            if (macro.takes_arguments) arguments = read_arguments(input, token, macro);
            input.push(macro, substitute(macro, arguments, in_condition, token.at));
        }
    }
}

}  // namespace k17::glsl
