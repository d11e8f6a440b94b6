// Passes a call on to es2core, which checks the arguments and records any error itself.
#pragma once

#include "core/context.h"

namespace k17::es1 {

// Without a context, or without the entry, the result is 0.
template <class Result, class... Parameters>
Result forward(const Es2Slot<Result (*)(Parameters...)>& entry,
               std::type_identity_t<Parameters>... arguments) {
    return current_context() && entry ? entry(arguments...) : Result();
}

}  // namespace k17::es1
