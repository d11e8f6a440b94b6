// The preprocessor: turns source text into the tokens that the parser reads.
#pragma once

#include <span>

#include "source/dialect.h"
#include "source/lexer.h"
#include "source/macros.h"

namespace k17::glsl {

class Preprocessor {
public:
    Preprocessor(std::string_view source, Dialect& dialect);

    // The tokens end with one of kind End, and point into the source and into this object.
    Tokens run();

private:
    using Operands = std::span<const Token>;

    struct Conditional {
        bool active;    // the current group is compiled
        bool finished;  // no later group will be
        bool inside_skipped_text;
        bool seen_else = false;
    };

    bool skipping() const { return !conditionals_.empty() && !conditionals_.back().active; }
    void flush_text();
    void directive(const Token& name, Operands operands);
    void open_conditional(const Token& name, Operands operands);
    void continue_conditional(const Token& name, Operands operands);
    bool condition(const Token& name, Operands operands);
    void version(Location at, Operands operands) const;
    void extension(Location at, Operands operands);
    void pragma(Operands operands);
    void line(Location at, Operands operands);

    Lexer lexer_;
    Macros macros_;
    Dialect& dialect_;
    std::vector<Conditional> conditionals_;
    Tokens text_;  // since the last directive, unexpanded: a macro call may span lines
    Tokens output_;
    bool on_first_line_ = true;  // nothing but blanks and comments came before
};

}  // namespace k17::glsl
