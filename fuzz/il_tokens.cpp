// IL token streams, through the whole shader compiler.
#include "compiler_session.h"
#include "fuzzer.h"
#include "il_random.h"

std::vector<std::string> seeds() {
    std::vector<std::string> all;
    for (uint64_t seed = 0; seed < 200; ++seed)
        all.push_back(bytes_of(k17::il::RandomProgram(seed)));
    return all;
}

void try_input(std::string_view input) { k17::test::CompilerSession().Compile(words_of(input)); }
