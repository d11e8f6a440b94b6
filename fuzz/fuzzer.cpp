// libFuzzer's entries. The seeds go into the corpus folder that the command line names.
#include "fuzzer.h"

#include <filesystem>
#include <fstream>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    const std::filesystem::path corpus = (*argv)[*argc - 1];
    if (!std::filesystem::is_directory(corpus)) return 0;
    int count = 0;
    for (const std::string& seed : seeds())
        std::ofstream(corpus / ("seed-" + std::to_string(count++))) << seed;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try_input({reinterpret_cast<const char*>(data), size});
    return 0;
}
