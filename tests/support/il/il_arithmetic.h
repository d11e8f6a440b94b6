// What each IL opcode computes, from the opcode's definition and not from its expansion into IR.
#pragma once

#include <functional>

#include "frontend/il_tokens.h"
#include "il_value.h"

namespace k17::il {

// Source `index` with its modifiers applied; `row` counts the further registers of a matrix.
using SourceReader = std::function<Value4(int index, int row)>;

// The components of a result; an empty one leaves the destination's component as it is.
using Outcome = std::array<std::optional<Value>, 4>;

// `previous` is the destination's content, and `row` which of a matrix destination's registers.
Outcome Compute(Opcode opcode, Token instruction, const SourceReader& source,
                const Value4& previous, int row);

Value4 ApplySourceModifier(const Value4& value, Token modifier);
void ApplyDestinationModifier(const Outcome& outcome, Token modifier, Value4& destination);

Truth Compare(Value a, Relation relation, Value b);
Value Floor(Value a);

}  // namespace k17::il
