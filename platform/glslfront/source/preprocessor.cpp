// Directives and conditional compilation.
#include "source/preprocessor.h"

#include <algorithm>

#include "source/directive_expression.h"

namespace k17::glsl {
namespace {

std::string spell(std::span<const Token> tokens) {
    std::string text;
    for (const Token& token : tokens) {
        if (token.follows_space) text += ' ';
        text += token.text;
    }
    return text;
}

bool spells(std::span<const Token> tokens, std::initializer_list<std::string_view> words) {
    return std::ranges::equal(tokens, words, {}, &Token::text);
}

void expect_end(Location at, std::span<const Token> rest) {
    if (!rest.empty()) fail(at, "unexpected " + quote(rest[0].text) + " after directive");
}

const Token& single_name(const Token& directive, std::span<const Token> operands) {
    if (operands.empty() || operands[0].kind != TokenKind::Identifier) {
        fail(directive.at, "expected a macro name");
    }
    expect_end(directive.at, operands.subspan(1));
    return operands[0];
}

ExtensionBehaviour parse_behaviour(const Token& word) {
    if (word.is("require") || word.is("enable")) return ExtensionBehaviour::Enable;
    if (word.is("warn")) return ExtensionBehaviour::Warn;
    if (word.is("disable")) return ExtensionBehaviour::Disable;
    fail(word.at, "unknown extension behaviour " + quote(word.text));
}

}  // namespace

Preprocessor::Preprocessor(std::string_view source, Dialect& dialect)
    : lexer_(source), dialect_(dialect) {
    macros_.predefine("__VERSION__", "100");
    macros_.predefine("GL_ES", "1");
    macros_.predefine("GL_FRAGMENT_PRECISION_HIGH", "1");
    for (std::string_view name : kExtensionNames) macros_.predefine(name, "1");
}

Tokens Preprocessor::run() {
    Tokens line;
    while (lexer_.read_line(line)) {
        if (line.empty()) continue;
        if (line[0].is("#")) {
            flush_text();
            if (line.size() > 1) directive(line[1], Operands(line).subspan(2));
        } else if (!skipping()) {
            text_.insert(text_.end(), line.begin(), line.end());
        }
        on_first_line_ = false;
    }
    flush_text();
    if (!conditionals_.empty()) fail(lexer_.location(), "missing #endif");
    output_.push_back({TokenKind::End, "end of source", lexer_.location()});
    return std::move(output_);
}

void Preprocessor::flush_text() {
    macros_.expand(text_, output_);
    text_.clear();
}

void Preprocessor::directive(const Token& name, Operands operands) {
    if (name.is("if") || name.is("ifdef") || name.is("ifndef")) {
        return open_conditional(name, operands);
    }
    if (name.is("elif") || name.is("else") || name.is("endif")) {
        return continue_conditional(name, operands);
    }
    if (skipping()) return;

    if (name.is("define")) {
        if (operands.empty()) fail(name.at, "expected a macro name");
        return macros_.define(operands);
    }
    if (name.is("undef")) return macros_.undefine(single_name(name, operands));
    if (name.is("version")) return version(name.at, operands);
    if (name.is("extension")) return extension(name.at, operands);
    if (name.is("pragma")) return pragma(operands);
    if (name.is("line")) return line(name.at, operands);
    if (name.is("error")) fail(name.at, "#error" + spell(operands));
    fail(name.at, "unknown directive " + quote(name.text));
}

bool Preprocessor::condition(const Token& name, Operands operands) {
    if (name.is("ifdef")) return macros_.is_defined(single_name(name, operands).text);
    if (name.is("ifndef")) return !macros_.is_defined(single_name(name, operands).text);
    Tokens expanded;
    macros_.expand_condition(operands, expanded);
    Operands rest = expanded;
    const bool holds = read_directive_expression(rest, name.at) != 0;
    expect_end(name.at, rest);
    return holds;
}

void Preprocessor::open_conditional(const Token& name, Operands operands) {
    const bool skipped = skipping();
    const bool active = !skipped && condition(name, operands);
    conditionals_.push_back(
        {.active = active, .finished = active || skipped, .inside_skipped_text = skipped});
}

void Preprocessor::continue_conditional(const Token& name, Operands operands) {
    if (conditionals_.empty()) fail(name.at, quote(name.text) + " without #if");
    Conditional& conditional = conditionals_.back();
    if (!name.is("elif") && !conditional.inside_skipped_text) expect_end(name.at, operands);
    if (name.is("endif")) return conditionals_.pop_back();

    if (conditional.seen_else) fail(name.at, quote(name.text) + " after #else");
    conditional.seen_else = name.is("else");
    conditional.active =
        !conditional.finished && (conditional.seen_else || condition(name, operands));
    conditional.finished |= conditional.active;
}

void Preprocessor::version(Location at, Operands operands) const {
    if (!on_first_line_) fail(at, "#version must come before anything else");
    if (!spells(operands, {"100"})) fail(at, "unsupported language version" + spell(operands));
}

void Preprocessor::extension(Location at, Operands operands) {
    if (operands.size() != 3 || operands[0].kind != TokenKind::Identifier || !operands[1].is(":")) {
        fail(at, "expected '#extension name : behaviour'");
    }
    if (!output_.empty()) fail(at, "#extension must come before any code");
    const Token& name = operands[0];
    const ExtensionBehaviour behaviour = parse_behaviour(operands[2]);

    if (name.is("all")) {
        if (behaviour == ExtensionBehaviour::Enable)
            fail(at, "'all' takes only 'warn' or 'disable'");
        return dialect_.extensions.fill(behaviour);
    }
    const auto known = std::ranges::find(kExtensionNames, name.text);
    if (known != kExtensionNames.end()) {
        dialect_.extensions[known - kExtensionNames.begin()] = behaviour;
        return;
    }
    const std::string message = "extension " + quote(name.text) + " is not supported";
    if (operands[2].is("require")) fail(at, message);
    dialect_.warn(at, message);
}

// Every other pragma is ignored, optimize and debug included.
void Preprocessor::pragma(Operands operands) {
    if (spells(operands, {"GL_TVX_flat_varying"})) dialect_.flat_varyings = true;
    if (spells(operands, {"STDGL", "invariant", "(", "all", ")"})) dialect_.all_invariant = true;
}

void Preprocessor::line(Location at, Operands operands) {
    Tokens expanded;
    macros_.expand(operands, expanded);
    Operands rest = expanded;
    Location next = lexer_.location();
    next.line = read_directive_expression(rest, at);
    if (!rest.empty()) next.source = read_directive_expression(rest, at);
    expect_end(at, rest);
    if (next.line < 0 || next.source < 0) fail(at, "#line needs numbers that are not negative");
    lexer_.set_location(next);
}

}  // namespace k17::glsl
