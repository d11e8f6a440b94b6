// The IL reader hands the translator one framed instruction at a time. On the way it does the
// control-flow work that needs no IR: it inlines calls by reading the stream again, decides IFs on
// known constants, drops dead code and spells out the conditional short-hands.
#pragma once

#include <array>
#include <initializer_list>

#include "core/compiler.h"
#include "core/containers.h"
#include "frontend/il_operand.h"

namespace k17::sc {

// Where the next token comes from.
enum class FetchState : il::Token {
    Stream,
    Queue,
    Ended,
    Chain,     // The chained program is about to be entered.
    AtCursor,  // Only in a frame: back to the stream, wherever the cursor stands by then.
};

// What is being passed over.
enum class ReaderState : il::Token {
    Normal,
    SeekingLabel,
    SkippingThen,
    SkippingElse,
    SeekingDefault,
    SeekingEndSwitch,
};

enum class IfKind : std::uint8_t { Dynamic, ConstantTrue, ConstantFalse };

// An open loop, switch or inlined call. Positions index the stream; 0 stands for none.
struct IlConstruct {
    il::Opcode opcode = il::Opcode::None;
    bool deferred = false;
    std::size_t savedPosition = 0;
    int dynamicIfCount = 0;
    std::size_t lastCasePosition = 0;
    bool replay = false;
};

// What an inlined call starts afresh.
struct IlCallLevel {
    bool returnMarker = false;  // A return was handed on inside dynamic flow.
    int loopDepth = 0;
    int dynamicIfDepth = 0;
    int outerIfs = 0;  // Entries of the IF stack that belong to the callers.
};

struct IlConstant {
    int number;
    ConstantVector values;
};

struct IlReader {
    static constexpr int kBufferTokens = 128;
    static constexpr int kMaxSources = 6;
    static constexpr int kMatrixRows = 4;
    static constexpr int kSourceReplicaTokens = 5;
    static constexpr int kDestinationReplicaTokens = 30;
    static constexpr int kMaxCallDepth = 32;

    IlReader(IlProgram tokens, Compiler* compiler);

    il::Token instruction() const { return buffer[0]; }
    il::Token trailing(int i = 0) const { return buffer[firstTrailing + i]; }

    SparseSet* writtenTemps = nullptr;  // The translator's.
    Compiler* compiler;

    // One entry for each register number.
    PtrArray<IlConstant> boolConstants;
    PtrArray<IlConstant> intLiterals;
    PtrArray<IlConstant> floatLiterals;

    // The stream.
    IlProgram stream;
    IlProgram chained;
    bool chainedStarted = false;
    std::size_t cursor = il::kFramingWords;
    std::size_t instructionPosition = 0;  // Where the current instruction began.
    FetchState fetchState = FetchState::Stream;
    ReaderState state = ReaderState::Normal;
    // A stack of tokens to read first, and of the frames that lead back to the stream.
    PtrArray<il::Token> pending;
    std::size_t instructionCounter = 0;
    int jumps = 0;

    // Control flow.
    bool deadCode = false;
    bool noInline = false;
    PtrArray<IfKind> ifStack;
    PtrArray<IlConstruct> constructs;
    IlCallLevel level;
    PtrArray<IlCallLevel> callerLevels;
    int callDepth = 0;
    il::Token wantedLabel = 0;

    // The current instruction. The translator rewrites its groups in place.
    std::array<il::Token, kBufferTokens> buffer{};
    int tokenCount = 0;
    int firstTrailing = 0;
    int trailingCount = 0;
    bool extraWord = false;  // The last head token holds texel offsets.
    // By matrix row; rows from 1 point at replicas of the group.
    std::array<il::Token*, kMatrixRows> destinations{};
    std::array<std::array<il::Token*, kMaxSources>, kMatrixRows> sources{};
    il::Token destinationReplicas[kMatrixRows - 1][kDestinationReplicaTokens];
    il::Token sourceReplicas[kMatrixRows - 1][kMaxSources][kSourceReplicaTokens];
};

// Aborts when the program is too short to have one.
il::Token IlVersionToken(IlProgram tokens, Compiler* compiler);
void SelectStageTarget(il::Token version, Compiler* compiler);

// False when the program has ended. A malformed stream aborts the compile.
bool IlReadInstruction(IlReader* reader);

inline il::Opcode IlTokenLow16(const IlReader* reader) { return il::OpcodeOf(reader->buffer[0]); }
inline int IlReaderGetTokenCount(const IlReader* reader) { return reader->tokenCount; }
inline void IlReaderSetTokenCount(IlReader* reader, int count) { reader->tokenCount = count; }
// The main program has ended, and the next read enters the chained one.
inline bool IlIsState3(const IlReader* reader) { return reader->fetchState == FetchState::Chain; }
// The opcode that opened the innermost construct.
inline il::Opcode IlLastOpcode(const IlReader* reader) {
    return reader->constructs.empty() ? il::Opcode::None : reader->constructs.back().opcode;
}

bool IlIsIfOpener(const il::Token* instruction);
bool IlIsElse(const il::Token* instruction);
bool IlIsEndIf(const il::Token* instruction);
bool IlIsLabel(const il::Token* instruction);
bool IlIsBlockCloser(const il::Token* instruction);
bool IlIsBlockOpener(const il::Token* instruction);

// ---- Constants known to the reader ----

void IlAddBoolConstant(IlReader* reader, int number, bool value);
void IlAddLiteral(IlReader* reader, int number, const ConstantVector& floats);
void IlAddLiteral2(IlReader* reader, int number, const ConstantVector& integers);
const IlConstant* IlFindConstant(const PtrArray<IlConstant>& constants, int number);
// A float literal as a source with this modifier reads it, short of the clamp.
bool IlEvalLiteralSource(const IlReader* reader, int number, std::array<float, 4>* result,
                         il::Token modifier);

// ---- The token level, beneath IlReadInstruction ----

// False at the end of the stream.
bool IlFetchToken(IlReader* reader, int slot);
// Frames the next instruction, whatever becomes of it.
bool IlReadTokens(IlReader* reader);
void IlEnterChainedProgram(IlReader* reader);

void IlPushFrame(IlReader* reader, ReaderState state, FetchState fetchState, std::size_t position);
// These tokens are read next, ahead of whatever is queued already.
void IlQueueTokens(IlReader* reader, std::span<const il::Token> tokens);
// Counts a return to an earlier place in the stream, and aborts when there are too many.
void IlNoteJump(IlReader* reader);

}  // namespace k17::sc
