// Microcode images: listed, and run as a vertex and as a pixel program.
#include <stdexcept>

#include "compiler_session.h"
#include "fuzzer.h"
#include "il_random.h"
#include "microcode_listing.h"
#include "microcode_runner.h"

using namespace k17::test;

std::vector<std::string> seeds() {
    std::vector<std::string> all;
    for (uint64_t seed = 0; seed < 100; ++seed) {
        CompilerSession session;
        session.Compile(k17::il::RandomProgram(seed));
        all.push_back(bytes_of(session.microcode()));
    }
    return all;
}

void try_input(std::string_view input) try {
    const std::vector<uint32_t> image = words_of(input);
    listing_of(image);
    MicrocodeState state;
    state.program.loops.fill({3, -2, 100});
    state.constants.fill({1e9f, -2.5f, 0, 300});
    const std::vector<MicrocodeInputs> lanes = {
        {{0, {1, 2, 3, 4}}}, {}, {{1, {-1e30f, 0, 0.5f, -7}}}, {}};
    run_vertices(image, state, lanes);
    run_pixels(image, state, lanes);
} catch (const std::exception&) {
    // The interpreter refused the image.
}
