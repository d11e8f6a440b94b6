// The listing of single ALU and fetch instructions.
#pragma once

#include <cstddef>
#include <span>

#include "backend/listing/disassembler.h"
#include "microcode.h"

namespace k17::sc {

// Four blanks, when the listing is indented.
void DisPrintIndent(ListingWriter* writer);
// The raw word, when the listing shows them.
void DisPrintWord(ListingWriter* writer, std::uint32_t word);

void DisPrintAluInst(ListingWriter* writer, const microcode::AluInstruction& word);
void DisPrintScalarInst(ListingWriter* writer, const microcode::AluInstruction& word);
bool DisPrintFetchInst(ListingWriter* writer, const microcode::FetchInstruction& word,
                       bool vcacheBit);

enum class SelectorKind { Destination, Source };
// False for a value that selects nothing.
bool DisPrintSel(ListingWriter* writer, std::uint32_t value, SelectorKind kind);

}  // namespace k17::sc
