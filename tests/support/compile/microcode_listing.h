// The compiler's disassembler listing as a string, for expectations and failure messages.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <span>
#include <string>

#include "backend/listing/disassembler.h"

namespace k17::test {

class StringListing final : public sc::ListingWriter {
public:
    void ListingWriterPrint(const char* format, ...) override {
        char piece[256];
        std::va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(piece, sizeof piece, format, arguments);
        va_end(arguments);
        text += piece;
    }

    std::string text;
};

inline std::string listing_of(std::span<const std::uint32_t> image, std::uint32_t flags = 0) {
    StringListing listing;
    sc::DisPrintProgram(&listing, image.data(), static_cast<int>(image.size()), flags, nullptr,
                        false);
    return listing.text;
}

}  // namespace k17::test
