// Walks the control-flow program of an image, and lists it with the clauses that it runs.
#include "backend/listing/disassembler.h"

#include <algorithm>
#include <cstdarg>

#include "backend/listing/instruction_listing.h"

namespace k17::sc {
namespace {

using namespace microcode;

constexpr const char* kAllocTypeNames[] = {"0", "POSITION", "PARAM/PIXEL", "MEMORY"};
constexpr const char* kExecNames[] = {"EXEC ",          "EXEC_END ",       "EXEC_COND ",
                                      "COND_EXEC_END ", "COND_PRED_EXEC ", "COND_PRED_EXEC_END "};

bool IsPlainExec(CfOp op) { return op == CfOp::Exec || op == CfOp::ExecEnd; }

class ProgramListing {
public:
    ProgramListing(ListingWriter* writer, std::span<const std::uint32_t> dwords)
        : writer_(writer), dwords_(dwords), image_(dwords) {}

    bool Walk(bool printControl, bool printClauses) {
        std::uint32_t programUnits = image_.unit_count();
        bool lengthKnown = false;
        for (std::uint32_t i = 0; i < image_.cf_capacity(); ++i) {
            if (i / kCfPerUnit == programUnits) break;
            const CfInstruction word = image_.cf(i);
            if (printControl) PrintControlLine(i, word);
            if (!is_exec(word.op())) continue;
            if (!IsPlainExec(word.op())) break;

            const std::uint32_t address = word.get(cf::kExecAddress);
            if (!lengthKnown) programUnits = address;
            lengthKnown = true;
            const std::uint32_t end = (address + word.get(cf::kExecCount)) * kUnitDwords;
            if (end <= dwords_.size()) {
                if (printClauses && !DisPrintClause(word)) return false;
            } else if (printControl) {
                writer_->ListingWriterPrint(
                    "Length and code parse disagree. Length = %zu parse = %u\n", dwords_.size(),
                    end);
            }
        }
        return true;
    }

private:
    bool RawWords() const { return writer_->listFlags & kListRawWords; }
    void Print(const char* text) { writer_->ListingWriterPrint("%s", text); }

    void PrintField(const char* format, const CfInstruction& word, CfField field) {
        writer_->ListingWriterPrint(format, word.get(field));
    }
    void PrintIfSet(const char* format, const CfInstruction& word, CfField field) {
        if (word.get(field) != 0) PrintField(format, word, field);
    }

    void PrintControlLine(std::uint32_t index, const CfInstruction& word) {
        const Instruction pair = image_.unit(index / kCfPerUnit);
        const bool first = index % kCfPerUnit == 0;
        if (index > 0) Print("\n");
        DisPrintWord(writer_, pair.words[first ? 0 : 2]);
        writer_->ListingWriterPrint("%02u ", index);
        if (first) {
            DisPrintWord(writer_, pair.words[1]);
        } else if (RawWords()) {
            DisPrintIndent(writer_);
            Print("              //    ");
        }
        DisPrintIndent(writer_);
        PrintControl(word);
    }

    void PrintControl(const CfInstruction& word) {
        if (is_exec(word.op())) return PrintExec(word);
        switch (word.op()) {
        case CfOp::Nop:
            return Print("NOP");
        case CfOp::LoopStart:
            return PrintLoopStart(word);
        case CfOp::LoopEnd:
            return PrintLoopEnd(word);
        case CfOp::Call:
            return PrintField("CCALL (target = %u)", word, cf::kTarget);
        case CfOp::Return:
            return Print("ret ");
        case CfOp::Jump:
            return PrintJump(word);
        case CfOp::Alloc:
            writer_->ListingWriterPrint("ALLOC %s SIZE(0x%x)",
                                        kAllocTypeNames[word.get(cf::kAllocType)],
                                        word.get(cf::kAllocSize));
            return PrintIfSet("*** debug = 0x%x ", word, cf::kAllocDebug);
        default:
            return PrintField("unknown opcode = 0x%x ", word, cf::kOpcode);
        }
    }

    void PrintExec(const CfInstruction& word) {
        Print(kExecNames[word.get(cf::kOpcode) - static_cast<std::uint32_t>(CfOp::Exec)]);
        if (!IsPlainExec(word.op())) return;
        PrintField("ADDR(0x%x) ", word, cf::kExecAddress);
        PrintField("CNT(0x%x) ", word, cf::kExecCount);
        PrintIfSet("SERIALIZE(0x%x) ", word, cf::kExecSequence);
        PrintIfSet("VCACHE(0x%x) ", word, cf::kExecVertexCache);
        PrintIfSet("*** reserved = 0x%x", word, cf::kExecReserved);
        PrintIfSet("addressing = 0x%x", word, cf::kAddressing);
    }

    void PrintLoopStart(const CfInstruction& word) {
        PrintField("loop jump_address = 0x%x ", word, cf::kTarget);
        PrintIfSet("*** reserved = 0x%x ", word, cf::kLoopReserved);
        PrintField("loop_id = %u ", word, cf::kLoopId);
        PrintIfSet("*** reserved2 = 0x%x ", word, cf::kLoopStartReserved2);
        PrintField("addressing = 0x%x ", word, cf::kAddressing);
    }

    void PrintLoopEnd(const CfInstruction& word) {
        PrintField("loop_end start_address = 0x%x ", word, cf::kTarget);
        PrintIfSet("*** reserved = 0x%x ", word, cf::kLoopReserved);
        PrintField("loop_id = %u ", word, cf::kLoopId);
        PrintField("pred_break = 0x%x ", word, cf::kLoopPredicateBreak);
        PrintIfSet("*** reserved2 = 0x%x ", word, cf::kLoopEndReserved2);
        PrintField("\n         pred_vector = 0x%x ", word, cf::kLoopPredicateVector);
        PrintIfSet("*** reserved3 = 0x%x ", word, cf::kLoopEndReserved3);
        PrintField("cond = %u ", word, cf::kCondition);
        PrintField("addressing = 0x%x ", word, cf::kAddressing);
    }

    void PrintJump(const CfInstruction& word) {
        const std::uint32_t target = word.get(cf::kTarget);
        writer_->ListingWriterPrint("JUMP ADDR(0x%x(%u)%s) %s", target, target,
                                    word.get(cf::kAddressing) ? "(ABSOLUTE)" : "",
                                    word.get(cf::kForced) ? "FORCE_JMP " : "");
        PrintIfSet("*** reserved = 0x%x ", word, cf::kJumpReserved);
        if (word.get(cf::kJumpForwardOnly)) Print("FW_ONLY ");
        PrintField("BOOL(0x%x) ", word, cf::kJumpBool);
        PrintField("COND(0x%x) ", word, cf::kCondition);
    }

    bool DisPrintClause(const CfInstruction& exec) {
        const std::uint32_t address = exec.get(cf::kExecAddress);
        const std::uint32_t count = exec.get(cf::kExecCount);
        const std::uint32_t sequence = exec.get(cf::kExecSequence);
        for (std::uint32_t slot = 0; slot < count; ++slot) {
            const Instruction word = image_.unit(address + slot);
            const char* waits = sequence & cf::wait_slot_bit(slot) ? "(S)" : "   ";
            Print("\n");
            DisPrintWord(writer_, word.words[0]);
            if (sequence & cf::fetch_slot_bit(slot)) {
                writer_->ListingWriterPrint("    %4d %sFETCH: ", fetchCounter_++, waits);
                const bool vcacheBit = (exec.get(cf::kExecVertexCache) >> slot) & 1;
                if (!DisPrintFetchInst(writer_, word, vcacheBit)) return false;
            } else {
                writer_->ListingWriterPrint("    %4d %sALU: ", aluCounter_++, waits);
                PrintAluSlot(word);
            }
        }
        writer_->clauseEnd = dwords_.data() + (address + count) * kUnitDwords;
        return true;
    }

    void PrintAluSlot(const AluInstruction& word) {
        if (word.has(alu::kPredicated))
            Print(word.has(alu::kPredicateSense) ? " ?(p) " : " ?(!p) ");
        DisPrintWord(writer_, word.words[1]);
        DisPrintIndent(writer_);
        DisPrintAluInst(writer_, word);

        // A three-source vector operation leaves no operand for the scalar half.
        const bool vectorOnly = source_count(alu::vector_op(word)) == alu::kSources.size();
        if (vectorOnly && RawWords()) Print("\n");
        DisPrintWord(writer_, word.words[2]);
        if (vectorOnly) return;
        DisPrintIndent(writer_);
        DisPrintScalarInst(writer_, word);
    }

    ListingWriter* writer_;
    std::span<const std::uint32_t> dwords_;
    Image image_;
    int aluCounter_ = 0;
    int fetchCounter_ = 0;
};

}  // namespace

void FileListing::ListingWriterPrint(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::vfprintf(outFile, format, arguments);
    va_end(arguments);
}

bool DisPrintProgram(ListingWriter* writer, const std::uint32_t* code, int lengthDwords,
                     std::uint32_t flags, std::FILE* file, bool keepGoing) {
    writer->listFlags = flags;
    writer->outFile = file;
    writer->keepGoing = keepGoing;

    ProgramListing listing(writer, {code, static_cast<std::size_t>(std::max(lengthDwords, 0))});
    const bool clausesLast = flags & kListClausesLast;
    if (!listing.Walk(true, !clausesLast)) return false;
    if (clausesLast && !listing.Walk(false, true)) return false;
    writer->ListingWriterPrint("\n");
    return true;
}

}  // namespace k17::sc
