// UTF-8 conversion that does not depend on the application's locale.
#include "text.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace k17os {
namespace {

// A UTF-8 continuation byte: its top bits mark it, the rest carry six bits of the code point.
constexpr uint32_t kContinuationMark = 0x80;
constexpr uint32_t kContinuationBits = 0x3F;
constexpr int kBitsPerContinuation = 6;

// The largest code points that one, two and three bytes carry; four bytes carry 21 bits.
constexpr uint32_t kLargestInBytes[] = {0x7F, 0x7FF, 0xFFFF};
constexpr uint32_t kCodePointBits = (1u << 21) - 1;
// The mark of a sequence's first byte, by the number of continuation bytes that follow it.
constexpr uint32_t kLead[] = {0, 0xC0, 0xE0, 0xF0};

}  // namespace

std::string narrow(std::wstring_view text) {
    std::string bytes;
    for (const wchar_t character : text) {
        const auto code = static_cast<uint32_t>(character) & kCodePointBits;
        const auto trailing = static_cast<int>(std::ranges::count_if(
            kLargestInBytes, [&](uint32_t largest) { return code > largest; }));
        bytes += static_cast<char>(kLead[trailing] | code >> kBitsPerContinuation * trailing);
        for (int i = trailing - 1; i >= 0; --i)
            bytes += static_cast<char>(kContinuationMark |
                                       (code >> kBitsPerContinuation * i & kContinuationBits));
    }
    return bytes;
}

std::wstring widen(std::string_view text) {
    std::wstring wide;
    for (const char character : text) {
        const auto byte = static_cast<uint8_t>(character);
        const int ones = std::countl_one(byte);
        if (ones == 1 && !wide.empty()) {
            wide.back() =
                static_cast<wchar_t>(static_cast<uint32_t>(wide.back()) << kBitsPerContinuation |
                                     (byte & kContinuationBits));
        } else {
            // A lead byte carries the bits below its marking ones and the zero that ends them.
            wide += static_cast<wchar_t>(byte & kLargestInBytes[0] >> ones);
        }
    }
    return wide;
}

std::string lower_case(std::string text) {
    for (char& character : text) {
        if (character >= 'A' && character <= 'Z') character += 'a' - 'A';
    }
    return text;
}

}  // namespace k17os
