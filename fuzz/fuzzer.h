// What each fuzzer supplies. Both run on one thread, so a fuzzer keeps its set-up in statics.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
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

// One call of a seed's script: the byte that names the call, then its argument bytes.
template <class Call>
std::string call(Call which, std::initializer_list<uint8_t> bytes) {
    std::string script(1, static_cast<char>(which));
    script.append(bytes.begin(), bytes.end());
    return script;
}

// Takes an input apart from its front. Past the end every number reads as 0.
class InputReader {
public:
    explicit InputReader(std::string_view input) : rest_(input) {}

    bool empty() const { return rest_.empty(); }
    std::string_view rest() const { return rest_; }

    template <class Number = uint8_t>
    Number take() {
        Number value{};
        const size_t count = std::min(sizeof value, rest_.size());
        std::memcpy(&value, rest_.data(), count);
        rest_.remove_prefix(count);
        return value;
    }
    // One of the rows, chosen by the next byte.
    template <class Row, size_t kRows>
    const Row& pick(const Row (&rows)[kRows]) {
        return rows[take<uint8_t>() % kRows];
    }
    // At most `most` bytes.
    std::string_view take_bytes(size_t most) {
        const std::string_view bytes = rest_.substr(0, most);
        rest_.remove_prefix(bytes.size());
        return bytes;
    }

private:
    std::string_view rest_;
};
