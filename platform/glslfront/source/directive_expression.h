// The integer expressions of #if, #elif and #line.
#pragma once

#include <span>

#include "source/lexer.h"

namespace k17::glsl {

// Evaluates the expression at the front of the macro-expanded `tokens` and removes it from them.
int32_t read_directive_expression(std::span<const Token>& tokens, Location at);

}  // namespace k17::glsl
