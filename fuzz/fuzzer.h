// What each fuzzer supplies. Both run on one thread, so a fuzzer keeps its set-up in statics.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Valid inputs to start from.
std::vector<std::string> seeds();
void try_input(std::string_view input);

inline std::string bytes_of(std::span<const uint32_t> words) {
    return {reinterpret_cast<const char*>(words.data()), words.size_bytes()};
}

// Exactly as long as the whole words, so that the sanitizer sees a read past them.
inline std::vector<uint32_t> words_of(std::string_view bytes) {
    std::vector<uint32_t> words(bytes.size() / sizeof(uint32_t));
    if (!words.empty()) std::memcpy(words.data(), bytes.data(), words.size() * sizeof(uint32_t));
    return words;
}
