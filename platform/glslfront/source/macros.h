// The macro table and macro expansion.
#pragma once

#include <deque>
#include <span>
#include <string>
#include <unordered_map>

#include "source/lexer.h"

namespace k17::glsl {

class Macros {
public:
    Macros();

    // Both texts must outlive the table.
    void predefine(std::string_view name, std::string_view number);
    // `definition` is what follows "#define", starting with the name.
    void define(std::span<const Token> definition);
    void undefine(const Token& name);
    bool is_defined(std::string_view name) const { return table_.contains(name); }

    // Append the expansion to `out`; the tokens may point into this table. A condition's expansion
    // also resolves `defined`.
    void expand(std::span<const Token> text, Tokens& out) { expand(text, false, out); }
    void expand_condition(std::span<const Token> text, Tokens& out) { expand(text, true, out); }

private:
    struct Macro {
        bool predefined = false;
        bool takes_arguments = false;
        bool expanding = false;
        std::vector<std::string_view> parameters;
        Tokens body;
    };
    class Input;

    static bool same_definition(const Macro& a, const Macro& b);
    static std::vector<Tokens> read_arguments(Input& input, const Token& name, const Macro& macro);
    void check_changeable(const Token& name) const;
    void expand(std::span<const Token> text, bool in_condition, Tokens& out);
    Token resolve_defined(Input& input, Location at) const;
    Tokens substitute(const Macro& macro, const std::vector<Tokens>& arguments, bool in_condition,
                      Location at);
    Token number_token(int value, Location at);
    void charge(size_t tokens, Location at);

    std::unordered_map<std::string_view, Macro> table_;
    std::deque<std::string> generated_numbers_;
    size_t tokens_handled_ = 0;
    int depth_ = 0;
};

}  // namespace k17::glsl
