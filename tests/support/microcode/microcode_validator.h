// Checks the rules of the microcode that an interpreter running in order does not depend on.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace k17::test {

// The first fault of the image, or an empty string. It looks at the sizes and addresses of clauses,
// the pairing of loops, the allocation before each export, and the wait between a fetch and the
// use of its result. A register read by the loop index may reach any register, unless the program
// promises with `relativeReach` that its index stays within so many registers from the base, as
// an IL program does with its declared input range: what lies beyond has no defined value.
std::string validate_microcode(std::span<const std::uint32_t> image,
                               std::optional<unsigned> relativeReach = {});

}  // namespace k17::test
