// Checks the rules of the microcode that an interpreter running in order does not depend on.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace k17::test {

// The first fault of the image, or an empty string. It looks at the sizes and addresses of clauses,
// the pairing of loops, the allocation before each export, and the wait between a fetch and the
// use of its result.
std::string validate_microcode(std::span<const std::uint32_t> image);

}  // namespace k17::test
