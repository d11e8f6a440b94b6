// Prints an image of microcode as a readable listing.
#pragma once

#include <cstdint>
#include <cstdio>

namespace k17::sc {

// The bits of ListingWriter::listFlags.
inline constexpr std::uint32_t kListClausesLast = 0x1;  // Else each follows its exec line.
inline constexpr std::uint32_t kListRawWords = 0x2;
inline constexpr std::uint32_t kListIndent = 0x4;

class ListingWriter {
public:
    virtual ~ListingWriter() = default;
    [[gnu::format(printf, 2, 3)]] virtual void ListingWriterPrint(const char* format, ...) = 0;

    std::uint32_t listFlags = 0;
    const std::uint32_t* clauseEnd = nullptr;  // Just after the last clause printed.
    std::FILE* outFile = nullptr;
    bool keepGoing = false;  // A bad fetch selector does not end the listing.
};

// Prints to outFile.
class FileListing final : public ListingWriter {
public:
    [[gnu::format(printf, 2, 3)]] void ListingWriterPrint(const char* format, ...) override;
};

inline FileListing DisassemblerCtor() { return {}; }

// Reads no more than `lengthDwords`. False when a clause could not be printed.
bool DisPrintProgram(ListingWriter* writer, const std::uint32_t* code, int lengthDwords,
                     std::uint32_t flags, std::FILE* file, bool keepGoing);

}  // namespace k17::sc
