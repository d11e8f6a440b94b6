// The reader's token level: fetching from the stream or the pending queue, and framing one
// instruction into its head, its register groups and its trailing words.
#include <algorithm>

#include "frontend/il_reader.h"
#include "model/target.h"

namespace k17::sc {
namespace {

using il::Opcode;
using il::Token;

// Where an instruction token is expected, this word opens a frame on the pending queue.
constexpr Token kFrameMarker = ~Token{0};

// Inlining multiplies a program, twice-recursive calls beyond any patience. Nothing that fits the
// GPU comes near this.
constexpr int kMaxJumps = 4096;

void Require(const IlReader* reader, bool condition) {
    if (!condition) CompilerAbort(reader->compiler, Status::BadProgram);
}

Token PopPending(IlReader* reader) {
    Require(reader, !reader->pending.empty());
    return reader->pending.pop();
}

void PopFrame(IlReader* reader) {
    reader->state = static_cast<ReaderState>(PopPending(reader));
    reader->fetchState = static_cast<FetchState>(PopPending(reader));
    if (reader->fetchState == FetchState::AtCursor) {
        reader->fetchState = FetchState::Stream;
    } else {
        reader->cursor = PopPending(reader);
    }
}

// A reader that pops past everything it queued has reached the end.
void StartProgram(IlReader* reader, IlProgram tokens) {
    reader->stream = tokens;
    reader->cursor = il::kFramingWords;
    reader->fetchState = FetchState::Stream;
    reader->pending.clear();
    IlPushFrame(reader, ReaderState::Normal, FetchState::Ended, il::kFramingWords);
}

bool EndsStream(const IlReader* reader, Opcode opcode) {
    const bool subroutinesAreInlined =
        reader->compiler->retry.inlineSubroutines && !reader->noInline;
    return opcode == Opcode::End || (opcode == Opcode::EndMain && subroutinesAreInlined);
}

Token* Take(IlReader* reader) {
    Require(reader, IlFetchToken(reader, reader->tokenCount));
    return &reader->buffer[reader->tokenCount++];
}

void Take(IlReader* reader, unsigned count) {
    while (count-- > 0) Take(reader);
}

void SkipWords(IlReader* reader, std::size_t count) {
    Require(reader, count <= reader->stream.size() - reader->cursor);
    reader->cursor += count;
}

int HeadTokenCount(IlReader* reader, Token token) {
    namespace field = il::instruction;
    using enum Opcode;
    const Opcode opcode = il::OpcodeOf(token);
    if (IsOneOf(opcode, DataBlock, DeclareUnflaggedA, DeclareUnflaggedB, CountedDataA,
                CountedDataB)) {
        return 0;
    }
    if (IsOneOf(opcode, ResourceInfo, SampleInfo, SamplePosition))
        return IlHasExtraSourcePair(token);

    const int common = field::kFirstHead.test(token) + field::kSecondHead.test(token);
    const bool samples =
        opcode == ResourceLod || IlHasExtraSourcePair(token | field::kIndexedResource(1));
    if (!samples) return common;
    reader->extraWord = field::kOffsetWord.test(token);
    return common + field::kIndexedResource.test(token) + reader->extraWord;
}

int SourceCount(Token token, const IlTranslationTable& table) {
    const Opcode opcode = il::OpcodeOf(token);
    const bool indexed =
        IlHasExtraSourcePair(token) ||
        (opcode == Opcode::ResourceLod && il::instruction::kIndexedResource.test(token));
    // The resource and the sampler of an indexed access each take a source of their own.
    constexpr int kIndexSources = 2;
    return IlOpInfoLow16(opcode, table) + (indexed ? kIndexSources : 0);
}

// Negative numbers belong to the translator's temporaries.
void CheckRegister(const IlReader* reader, Token token) {
    Require(reader, static_cast<std::int16_t>(il::reg::kNumber.get(token)) >= 0 &&
                        !il::reg::kExtended.test(token));
}

void CheckSelects(const IlReader* reader, const Token* group, il::Select highest) {
    for (int c = 0; c < kComponents; ++c) {
        Require(reader, IlSrcComponentSelect(group, c) <= static_cast<int>(highest));
    }
}

// The relative-address tokens and the immediate of one register token.
void TakeAddressing(IlReader* reader, Token* part, bool destination) {
    const bool indexed = il::RelativeOf(*part) == il::Relative::Index;
    if (indexed) {
        Require(reader, il::index::kComponent.get(*Take(reader)) <= kW);
    } else if (il::RelativeOf(*part) == il::Relative::Register) {
        const Token* index = Take(reader);
        CheckRegister(reader, *index);
        Take(reader, destination ? IlDstIndexTokens(*index) : 1);
        CheckSelects(reader, index, il::Select::W);
    }
    if (!il::reg::kHasImmediate.test(*part)) return;

    // The immediate is the base of an indexed register. Only a buffer still needs its own number.
    const Token immediate = *Take(reader);
    if (!indexed || IlSourceIsSpecialRegister(part)) return;
    Require(reader, immediate <= INT16_MAX);
    il::reg::kNumber.set(*part, immediate);
}

Token* TakeSourcePart(IlReader* reader) {
    Token* part = Take(reader);
    CheckRegister(reader, *part);
    Take(reader, IlHasModifier(part));
    CheckSelects(reader, part, il::Select::One);
    TakeAddressing(reader, part, false);
    return part;
}

// Copies the group that was just taken, for a register further on in its last dimension.
Token* Replicate(IlReader* reader, const Token* group, const IlRegisterPart& last, int row,
                 std::span<Token> replica) {
    const Token* end = reader->buffer.data() + reader->tokenCount;
    Require(reader, end - group <= std::ssize(replica));
    std::copy(group, end, replica.begin());

    if (last.immediate) replica[last.immediate - group] += row;
    if (!last.immediate || !IlSourceIsSpecialRegister(group)) {
        Token& token = replica[last.token - group];
        il::reg::kNumber.set(token, il::reg::kNumber.get(token) + row);
        CheckRegister(reader, token);
    }
    return replica.data();
}

void TakeDestination(IlReader* reader) {
    Token* group = reader->destinations[0] = Take(reader);
    CheckRegister(reader, *group);
    Take(reader, IlHasModifier(group) + IlDstExtraTokens(*group));
    TakeAddressing(reader, group, true);
    for (int row = 1; row <= IlOperandRegisterRepeat(IlTokenLow16(reader), 0); ++row) {
        reader->destinations[row] = Replicate(reader, group, IlParseDestination(group), row,
                                              reader->destinationReplicas[row - 1]);
    }
}

void TakeSource(IlReader* reader, int index) {
    Require(reader, index < IlReader::kMaxSources);
    Token* group = reader->sources[0][index] = TakeSourcePart(reader);
    if (il::reg::kSecondDimension.test(*group)) TakeSourcePart(reader);
    for (int row = 1; row <= IlOperandRegisterRepeat(IlTokenLow16(reader), index + 1); ++row) {
        reader->sources[row][index] = Replicate(reader, group, IlLastDimension(group), row,
                                                reader->sourceReplicas[row - 1][index]);
    }
}

// The words stay in the stream; the buffer gets their count and the count's position.
void TakeDataBlock(IlReader* reader) {
    const auto position = static_cast<Token>(reader->cursor);
    SkipWords(reader, *Take(reader));
    reader->firstTrailing = reader->tokenCount;
    reader->buffer[reader->tokenCount++] = position;
}

// What remains is a comment of one empty word.
void SkipCommentText(IlReader* reader) {
    Token& length = reader->buffer[reader->firstTrailing];
    SkipWords(reader, il::kCommentLength.get(length));
    il::kCommentLength.set(length, 1);
    reader->buffer[reader->firstTrailing + 1] = 0;
}

void ResolveOpcode(IlReader* reader, const IlTranslationTable& table) {
    Token& token = reader->buffer[0];
    Require(reader, il::instruction::kOpcode.get(token) < il::kOpcodeCount);
    if (IlOpInfoWord2(il::OpcodeOf(token), table) != IlClass::MacroForm) return;
    const unsigned opcode = unsigned(Opcode::Matrix4x4) + il::instruction::kControl.get(token);
    Require(reader, opcode <= unsigned(Opcode::Matrix3x2));
    il::instruction::kOpcode.set(token, opcode);
}

void FrameInstruction(IlReader* reader) {
    const IlTranslationTable& table = reader->compiler->target->ilTranslation;
    ResolveOpcode(reader, table);
    const Token token = reader->instruction();
    const Opcode opcode = il::OpcodeOf(token);
    if (opcode == Opcode::DataBlock && il::instruction::kFirstHead.test(token)) {
        return TakeDataBlock(reader);
    }

    Take(reader, HeadTokenCount(reader, token));
    if (IlOpInfoBits16to19(opcode, table) > 0) TakeDestination(reader);
    for (int i = 0, count = SourceCount(token, table); i < count; ++i) TakeSource(reader, i);

    reader->firstTrailing = reader->tokenCount;
    reader->trailingCount = IlOpInfoHigh12(opcode, table);
    if (IsOneOf(opcode, Opcode::CountedDataA, Opcode::CountedDataB)) {
        reader->trailingCount =
            std::max<int>(reader->trailingCount, il::instruction::kControl.get(token));
    }
    Take(reader, reader->trailingCount);
    if (opcode == Opcode::Comment) SkipCommentText(reader);
}

}  // namespace

IlReader::IlReader(IlProgram tokens, Compiler* owner)
    : compiler(owner),
      boolConstants(owner->passArena()),
      intLiterals(owner->passArena()),
      floatLiterals(owner->passArena()),
      pending(owner->passArena()),
      ifStack(owner->passArena()),
      constructs(owner->passArena()),
      callerLevels(owner->passArena()) {
    SelectStageTarget(IlVersionToken(tokens, owner), owner);
    StartProgram(this, tokens);
}

IlReader* IlReaderCreate(IlProgram tokens, SparseSet* writtenTemps, Compiler* compiler) {
    IlReader* reader = ArenaNew<IlReader>(compiler->passArena(), tokens, compiler);
    reader->writtenTemps = writtenTemps;
    return reader;
}

void IlReaderSetNext(IlReader* reader, IlProgram next) { reader->chained = next; }

// Its arrays go with the pass arena.
void IlReaderDtor(IlReader* reader) { ArenaDelete(reader); }

const Token* IlSourceGroup(const IlReader* reader, int index) { return reader->sources[0][index]; }

void IlEnterChainedProgram(IlReader* reader) {
    IlVersionToken(reader->chained, reader->compiler);
    reader->callDepth = 0;
    StartProgram(reader, reader->chained);
}

void IlPushFrame(IlReader* reader, ReaderState state, FetchState fetchState, std::size_t position) {
    if (fetchState != FetchState::AtCursor) reader->pending.push_back(static_cast<Token>(position));
    reader->pending.push_back(static_cast<Token>(fetchState));
    reader->pending.push_back(static_cast<Token>(state));
    reader->pending.push_back(kFrameMarker);
}

void IlQueueTokens(IlReader* reader, std::span<const Token> tokens) {
    for (std::size_t i = tokens.size(); i-- > 0;) reader->pending.push_back(tokens[i]);
    reader->fetchState = FetchState::Queue;
}

void IlNoteJump(IlReader* reader) {
    if (++reader->jumps > kMaxJumps) CompilerAbort(reader->compiler, Status::ProgramTooLong);
}

bool IlFetchToken(IlReader* reader, int slot) {
    Require(reader, slot < IlReader::kBufferTokens);
    Token& token = reader->buffer[slot];
    while (reader->fetchState == FetchState::Queue) {
        token = PopPending(reader);
        if (slot != 0 || token != kFrameMarker) break;
        PopFrame(reader);
    }
    if (reader->fetchState == FetchState::Ended) {
        token = il::InstructionToken(Opcode::EndMain);
        return false;
    }
    if (slot == 0) reader->instructionPosition = reader->cursor;
    if (reader->fetchState == FetchState::Stream) {
        Require(reader, reader->cursor < reader->stream.size());
        token = reader->stream[reader->cursor++];
    }
    if (slot == 0 && reader->state == ReaderState::Normal &&
        EndsStream(reader, il::OpcodeOf(token))) {
        reader->fetchState = FetchState::Ended;
        return false;
    }
    return true;
}

bool IlReadTokens(IlReader* reader) {
    reader->extraWord = false;
    reader->trailingCount = 0;
    reader->destinations = {};
    reader->sources = {};
    reader->tokenCount = 1;
    if (IlFetchToken(reader, 0)) {
        FrameInstruction(reader);
        return true;
    }
    ++reader->instructionCounter;
    if (reader->chained.empty() || reader->chainedStarted) return false;
    // The end instruction is handed on, so that the translator sees the seam.
    reader->fetchState = FetchState::Chain;
    reader->chainedStarted = true;
    reader->state = ReaderState::Normal;
    return true;
}

}  // namespace k17::sc
