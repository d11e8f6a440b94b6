// The reader's control-flow rules: which instructions reach the translator, and in what order.
#include <optional>
#include <utility>

#include "core/swizzle.h"
#include "frontend/il_reader.h"
#include "model/ir_opcodes.h"

namespace k17::sc {
namespace {

using il::InstructionToken;
using il::Opcode;
using il::Token;

enum class Verdict { HandOn, Swallow };
using enum Verdict;

// How many instructions inlining may add to a program; the GPU holds far fewer.
constexpr std::size_t kMaxInlinedInstructions = 8192;
// A conditional short-hand stands for three instructions: an IF, its body and an ENDIF.
constexpr std::size_t kInstructionsPerShortHand = 3;

// Loads a count from a constant buffer, and runs the repeated body in a loop until it is reached.
constexpr Token kCountBuffer =
    il::RegisterToken(il::RegisterType::ConstantBuffer, 0) | il::reg::kHasImmediate(1);
constexpr Token kCounter = il::RegisterToken(il::RegisterType::Temp, 0);
constexpr Token kModifiedCounter = kCounter | il::reg::kHasModifier(1);
constexpr Token Splat(il::Select select) {
    return il::SourceModifier(select, select, select, select);
}
// clang-format off
constexpr Token kRepeatSequence[] = {
    InstructionToken(Opcode::DataBlock), kCountBuffer, 1,
    InstructionToken(Opcode::Move), kCounter, kCountBuffer, 0,
    InstructionToken(Opcode::While),
    InstructionToken(Opcode::IntegerCompare),
        kModifiedCounter, il::dst::Mode(kW)(il::Write::Result),
        kModifiedCounter, Splat(il::Select::X),
        kModifiedCounter, Splat(il::Select::Y),
    InstructionToken(Opcode::IfNonZero), kModifiedCounter, Splat(il::Select::W),
    InstructionToken(Opcode::Break),
    InstructionToken(Opcode::EndIf),
    InstructionToken(Opcode::RepeatBody),
    InstructionToken(Opcode::EndLoop),
};
// clang-format on

bool Holds(il::Relation relation, float a, float b) {
    switch (relation) {
    case il::Relation::NotEqual:
        return a != b;
    case il::Relation::Equal:
        return a == b;
    case il::Relation::GreaterEqual:
        return a >= b;
    case il::Relation::Greater:
        return a > b;
    case il::Relation::LessEqual:
        return a <= b;
    case il::Relation::Less:
        return a < b;
    }
    return false;
}

int NumberOf(const Token* group) { return static_cast<int>(il::reg::kNumber.get(*group)); }

// Judges the instructions of one call of IlReadInstruction.
class FlowRules {
public:
    explicit FlowRules(IlReader* reader) : r_(*reader) {}

    Verdict Judge() {
        switch (r_.state) {
        case ReaderState::SkippingThen:
        case ReaderState::SkippingElse:
            return SkipBranch();
        case ReaderState::SeekingLabel:
            return SeekLabel();
        default:
            break;
        }
        if (!Reached(ReaderState::SeekingDefault, Opcode::Default)) return Swallow;
        if (!Reached(ReaderState::SeekingEndSwitch, Opcode::EndSwitch)) return Swallow;
        if (r_.deadCode && StillDead()) return Swallow;
        return ByOpcode();
    }

private:
    const Token* token() const { return r_.buffer.data(); }
    Opcode opcode() const { return IlTokenLow16(&r_); }
    bool Inlining() const { return r_.compiler->retry.inlineSubroutines && !r_.noInline; }
    bool InLoop() const { return IsOneOf(IlLastOpcode(&r_), Opcode::Loop, Opcode::While); }

    void Require(bool condition) const {
        if (!condition) CompilerAbort(r_.compiler, Status::BadProgram);
    }

    IlConstruct& Construct() const {
        Require(!r_.constructs.empty());
        return r_.constructs.back();
    }

    // ---- Passing over instructions ----

    Verdict SkipBranch() {
        const bool elseEnds = r_.state == ReaderState::SkippingThen && IlIsElse(token());
        if (nesting_ == 0 && (elseEnds || IlIsEndIf(token()))) {
            if (!elseEnds) PopIf();
            r_.state = ReaderState::Normal;
        } else {
            nesting_ += IlIsIfOpener(token()) - IlIsEndIf(token());
        }
        return Swallow;
    }

    Verdict SeekLabel() {
        if (IlIsLabel(token()) && il::kLabelNumber.get(r_.trailing()) == r_.wantedLabel) {
            r_.state = ReaderState::Normal;
        }
        return Swallow;
    }

    // The state to go back to waits on the pending queue.
    void Seek(ReaderState state) {
        r_.pending.push_back(static_cast<Token>(r_.state));
        r_.state = state;
    }

    // False while the reader is in the seeking state and has met neither `wanted` nor the end of
    // the switch.
    bool Reached(ReaderState seeking, Opcode wanted) {
        if (r_.state != seeking) return true;
        if (!IsOneOf(opcode(), wanted, Opcode::EndSwitch)) return false;
        Require(!r_.pending.empty());
        r_.state = static_cast<ReaderState>(r_.pending.pop());
        return true;
    }

    bool StillDead() {
        if (IlIsElse(token()) && nesting_ > 0) return true;
        if (IlIsBlockCloser(token())) {
            if (--nesting_ >= 0) return true;
            nesting_ = 0;
            r_.deadCode = false;
            return false;
        }
        nesting_ += IlIsBlockOpener(token());
        return true;
    }

    // ---- Queueing ----

    void ResumeHereAfterwards() { IlPushFrame(&r_, r_.state, r_.fetchState, r_.cursor); }

    void QueueBreak() {
        const Token word = InstructionToken(Opcode::Break);
        IlQueueTokens(&r_, {&word, 1});
    }

    // Reads the current instruction again as an IF around `body`.
    Verdict ReplayAs(Opcode opener, std::initializer_list<Token> body) {
        const Token closer = InstructionToken(Opcode::EndIf);
        il::instruction::kOpcode.set(r_.buffer[0], opener);
        ResumeHereAfterwards();
        IlQueueTokens(&r_, {&closer, 1});
        IlQueueTokens(&r_, {body.begin(), body.size()});
        IlQueueTokens(&r_, std::span(r_.buffer).first(IlReaderGetTokenCount(&r_)));
        return Swallow;
    }

    void JumpTo(std::size_t position) {
        IlNoteJump(&r_);
        r_.cursor = position;
    }

    void SetOnlyTrailing(Token word) {
        r_.buffer[1] = word;
        r_.firstTrailing = r_.trailingCount = 1;
        IlReaderSetTokenCount(&r_, 2);
    }

    // ---- IF ----

    void CountDynamicIf(int change) {
        r_.level.dynamicIfDepth += change;
        if (!r_.constructs.empty()) r_.constructs.back().dynamicIfCount += change;
    }

    IfKind PopIf() {
        Require(!r_.ifStack.empty());
        return r_.ifStack.pop();
    }

    Verdict OpenIf(std::optional<bool> known) {
        if (!known) {
            r_.ifStack.push_back(IfKind::Dynamic);
            CountDynamicIf(1);
            return HandOn;
        }
        r_.ifStack.push_back(*known ? IfKind::ConstantTrue : IfKind::ConstantFalse);
        if (!*known) r_.state = ReaderState::SkippingThen;
        nesting_ = 0;
        return Swallow;
    }

    // An indexed or clamped source is left to the GPU.
    std::optional<float> LiteralOf(const Token* group) const {
        std::array<float, 4> value;
        const Token modifier = IlSrcModifier(group);
        const bool plain = il::TypeOf(*group) == il::RegisterType::FloatConstant &&
                           il::RelativeOf(*group) == il::Relative::None &&
                           !il::src::kClamp.test(modifier);
        if (!plain || !IlEvalLiteralSource(&r_, NumberOf(group), &value, modifier)) return {};
        return value[0];
    }

    std::optional<bool> KnownRelation() const {
        if (!CompilerOption(r_.compiler, Option::StaticConditions)) return {};
        const std::optional<float> a = LiteralOf(r_.sources[0][0]);
        const std::optional<float> b = LiteralOf(r_.sources[0][1]);
        if (!a || !b) return {};
        return Holds(static_cast<il::Relation>(il::instruction::kRelation.get(*token())), *a, *b);
    }

    std::optional<bool> KnownBoolean() const {
        const IlConstant* constant = IlFindConstant(r_.boolConstants, NumberOf(r_.sources[0][0]));
        if (!constant) return {};
        return constant->values[0] != 0;
    }

    Verdict Else() {
        Require(!r_.ifStack.empty());
        if (r_.ifStack.back() != IfKind::ConstantTrue) return HandOn;
        r_.state = ReaderState::SkippingElse;
        nesting_ = 0;
        return Swallow;
    }

    Verdict EndIf() {
        if (PopIf() != IfKind::Dynamic) return Swallow;
        CountDynamicIf(-1);
        return HandOn;
    }

    // ---- Loops and switches ----

    Verdict OpenConstruct() {
        r_.constructs.push_back({opcode()});
        r_.level.loopDepth += InLoop();
        return HandOn;
    }

    Verdict EndLoop() {
        Require(InLoop());
        r_.constructs.pop();
        --r_.level.loopDepth;
        return HandOn;
    }

    Verdict StartDeadCode() {
        r_.deadCode = true;
        return HandOn;
    }

    Verdict Break() {
        if (r_.constructs.empty()) return Swallow;
        if (InLoop()) return StartDeadCode();
        IlConstruct& construct = Construct();
        if (construct.dynamicIfCount != 0) {
            r_.buffer[0] = InstructionToken(Opcode::SwitchBreak);
        } else if (construct.replay) {
            Seek(ReaderState::SeekingEndSwitch);
            return Swallow;
        } else {
            construct.deferred = false;
        }
        return HandOn;
    }

    // A switch is read twice: first for its default body, then for its cases.
    Verdict Default() {
        IlConstruct& construct = Construct();
        if (construct.replay) return Swallow;
        if (construct.deferred) {
            if (!construct.savedPosition) construct.savedPosition = r_.instructionPosition;
            return Swallow;
        }
        if (construct.savedPosition) {
            JumpTo(std::exchange(construct.savedPosition, 0));
            r_.state = ReaderState::Normal;
            return Swallow;
        }
        construct.deferred = true;
        return HandOn;
    }

    Verdict Case() {
        IlConstruct& construct = Construct();
        construct.lastCasePosition = r_.instructionPosition;
        if (construct.replay) return HandOn;
        if (!construct.deferred) Seek(ReaderState::SeekingDefault);
        return Swallow;
    }

    Verdict EndSwitch() {
        IlConstruct& construct = Construct();
        const std::size_t saved = std::exchange(construct.savedPosition, 0);
        if (construct.deferred) {
            // The default body ran into the end; it gets the break that it lacks.
            if (!saved) construct.deferred = false;
            IlNoteJump(&r_);
            IlPushFrame(&r_, ReaderState::Normal, FetchState::Stream,
                        saved ? saved : r_.instructionPosition);
            QueueBreak();
        } else if (saved) {
            JumpTo(saved);
            r_.fetchState = FetchState::Stream;
        } else if (!construct.replay && construct.lastCasePosition) {
            JumpTo(construct.lastCasePosition);
            construct.replay = true;
        } else {
            r_.constructs.pop();
            return HandOn;
        }
        return Swallow;
    }

    // ---- Subroutines ----

    Verdict Call() {
        if (r_.callDepth == IlReader::kMaxCallDepth) return Swallow;
        if (!Inlining()) return HandOn;
        ResumeHereAfterwards();
        ++r_.callDepth;
        r_.callerLevels.push_back(std::exchange(r_.level, {.outerIfs = r_.ifStack.size()}));
        r_.constructs.push_back({Opcode::Call});
        r_.wantedLabel = r_.trailing();
        JumpTo(il::kFramingWords);
        r_.fetchState = FetchState::Stream;
        r_.state = ReaderState::SeekingLabel;
        return Swallow;
    }

    Verdict ConditionalCall(Opcode opener) {
        if (r_.callDepth >= IlReader::kMaxCallDepth) return Swallow;
        // This GPU's table gives the integer forms no operands, so there is no label to take off.
        if (r_.trailingCount == 0) CompilerAbort(r_.compiler, Status::UnsupportedOpcode);
        IlReaderSetTokenCount(&r_, r_.tokenCount - 1);
        return ReplayAs(opener, {InstructionToken(Opcode::Call), r_.buffer[r_.tokenCount]});
    }

    Verdict EndSubroutine() {
        if (!Inlining()) return HandOn;
        const bool needsMarker = r_.level.returnMarker;
        // A return may leave from inside constant IFs, whose ends are then never read.
        while (r_.ifStack.size() > r_.level.outerIfs) r_.ifStack.pop();
        --r_.callDepth;
        r_.level = r_.callerLevels.empty() ? IlCallLevel{} : r_.callerLevels.pop();
        if (IlLastOpcode(&r_) == Opcode::Call) r_.constructs.pop();
        r_.fetchState = FetchState::Queue;
        if (!needsMarker) return Swallow;
        r_.buffer[0] = InstructionToken(Opcode::InlineEnd);
        SetOnlyTrailing(r_.callDepth + 1);
        return HandOn;
    }

    Verdict Return() {
        const bool inSwitch =
            IlLastOpcode(&r_) == Opcode::Switch && Construct().dynamicIfCount == 0;
        const bool unconditional =
            r_.level.dynamicIfDepth == 0 && r_.level.loopDepth == 0 && !inSwitch;
        if (!Inlining()) {
            if (unconditional) {
                r_.buffer[0] = InstructionToken(Opcode::EndSubroutine);
                r_.level = {};
            }
            return HandOn;
        }
        if (unconditional) return EndSubroutine();

        SetOnlyTrailing(r_.callDepth);
        r_.level.returnMarker = true;
        if (!inSwitch) return StartDeadCode();
        if (Construct().replay) {
            Seek(ReaderState::SeekingEndSwitch);
        } else {
            ResumeHereAfterwards();
            QueueBreak();
        }
        return HandOn;
    }

    // ---- The rest ----

    Verdict Definition() {
        if (CompilerOption(r_.compiler, Option::IgnoreLiteralDeclarations)) return Swallow;
        if (!CompilerOption(r_.compiler, Option::StaticConditions)) return HandOn;
        const Token* target = r_.destinations[0];
        if (opcode() == Opcode::DefineBool) {
            IlAddBoolConstant(&r_, NumberOf(target), r_.trailing() != 0);
            return HandOn;
        }
        const ConstantVector values{r_.trailing(0), r_.trailing(1), r_.trailing(2), r_.trailing(3)};
        if (il::TypeOf(*target) == il::RegisterType::FloatConstant) {
            IlAddLiteral(&r_, NumberOf(target), values);
        } else if (il::TypeOf(*target) == il::RegisterType::IntConstant) {
            IlAddLiteral2(&r_, NumberOf(target), values);
        }
        return HandOn;
    }

    Verdict ByOpcode() {
        constexpr Token kBreak = InstructionToken(Opcode::Break);
        constexpr Token kReturn = InstructionToken(Opcode::Return);
        switch (opcode()) {
        case Opcode::If:
            return OpenIf(KnownRelation());
        case Opcode::IfBool:
            return OpenIf(KnownBoolean());
        case Opcode::IfZero:
        case Opcode::IfNonZero:
            return OpenIf({});
        case Opcode::Else:
            return Else();
        case Opcode::EndIf:
            return EndIf();

        case Opcode::Loop:
        case Opcode::While:
        case Opcode::Switch:
            return OpenConstruct();
        case Opcode::EndLoop:
            return EndLoop();
        case Opcode::Break:
            return Break();
        case Opcode::Continue:
            return StartDeadCode();
        case Opcode::BreakIf:
            return ReplayAs(Opcode::If, {kBreak});
        case Opcode::BreakIfZero:
            return ReplayAs(Opcode::IfZero, {kBreak});
        case Opcode::BreakIfNonZero:
            return ReplayAs(Opcode::IfNonZero, {kBreak});
        case Opcode::Default:
            return Default();
        case Opcode::Case:
            return Case();
        case Opcode::EndSwitch:
            return EndSwitch();

        case Opcode::Call:
            return Call();
        case Opcode::CallIfBool:
            return ConditionalCall(Opcode::IfBool);
        case Opcode::CallIfZero:
            return ConditionalCall(Opcode::IfZero);
        case Opcode::CallIfNonZero:
            return ConditionalCall(Opcode::IfNonZero);
        case Opcode::EndSubroutine:
            return EndSubroutine();
        case Opcode::Return:
            return Return();
        case Opcode::ReturnIfZero:
            return ReplayAs(Opcode::IfZero, {kReturn});
        case Opcode::ReturnIfNonZero:
            return ReplayAs(Opcode::IfNonZero, {kReturn});
        case Opcode::NoInline:
            r_.noInline = true;
            return HandOn;

        case Opcode::Comment:
            return Swallow;
        case Opcode::DefineLiteral:
        case Opcode::DefineBool:
            return Definition();
        case Opcode::RepeatBlock:
            ResumeHereAfterwards();
            IlQueueTokens(&r_, kRepeatSequence);
            return Swallow;
        case Opcode::PhaseA:
        case Opcode::PhaseB:
        case Opcode::PhaseC:
            IlPushFrame(&r_, r_.state, FetchState::AtCursor, 0);
            return HandOn;
        default:
            return HandOn;
        }
    }

    IlReader& r_;
    int nesting_ = 0;  // Blocks opened inside what is being passed over.
};

}  // namespace

bool IlIsIfOpener(const Token* instruction) {
    return IsOneOf(il::OpcodeOf(*instruction), Opcode::If, Opcode::IfBool, Opcode::IfZero,
                   Opcode::IfNonZero);
}
bool IlIsElse(const Token* instruction) { return il::OpcodeOf(*instruction) == Opcode::Else; }
bool IlIsEndIf(const Token* instruction) { return il::OpcodeOf(*instruction) == Opcode::EndIf; }
bool IlIsLabel(const Token* instruction) { return il::OpcodeOf(*instruction) == Opcode::Label; }

bool IlIsBlockCloser(const Token* instruction) {
    return IsOneOf(il::OpcodeOf(*instruction), Opcode::Else, Opcode::End, Opcode::EndIf,
                   Opcode::EndLoop, Opcode::EndMain, Opcode::EndSubroutine);
}

bool IlIsBlockOpener(const Token* instruction) {
    return IlIsIfOpener(instruction) ||
           IsOneOf(il::OpcodeOf(*instruction), Opcode::Else, Opcode::Label, Opcode::Loop);
}

bool IlReadInstruction(IlReader* reader) {
    FlowRules rules(reader);
    do {
        if (IlIsState3(reader)) IlEnterChainedProgram(reader);
        if (!IlReadTokens(reader)) return false;
    } while (rules.Judge() == Swallow);

    const std::size_t written =
        kInstructionsPerShortHand * (reader->stream.size() + reader->chained.size());
    if (++reader->instructionCounter > written + kMaxInlinedInstructions) {
        CompilerAbort(reader->compiler, Status::ProgramTooLong);
    }
    return true;
}

}  // namespace k17::sc
