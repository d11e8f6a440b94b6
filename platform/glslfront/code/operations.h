// What the language's operators and constructors compute, in scalar operations. The type checker
// folds constant expressions through the same functions that code generation uses.
#pragma once

#include "code/emitter.h"
#include "language/ast.h"

namespace k17::glsl {

// A scalar operand stands for itself in every component.
inline Value component(const Values& values, size_t index) {
    return values[values.size() == 1 ? 0 : index];
}

Value dot(Emitter& emit, const Values& a, const Values& b);

Values apply_binary(Emitter& emit, Operator op, const Type& left_type, const Values& left,
                    const Type& right_type, const Values& right);

// The value of an expression that depends on nothing but its operands' values.
Values apply(Emitter& emit, const Expression& expression, std::span<const Values> operands);

}  // namespace k17::glsl
