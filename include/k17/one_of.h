// Tests a value against a short list of constants.
#pragma once

namespace k17 {

template <class T, class... Candidates>
constexpr bool is_one_of(T value, Candidates... candidates) {
    return ((value == static_cast<T>(candidates)) || ...);
}

}  // namespace k17
