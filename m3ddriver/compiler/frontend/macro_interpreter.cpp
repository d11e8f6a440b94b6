// Runs the macro program of one IL instruction.
#include <utility>

#include "core/vreg_classes.h"
#include "frontend/code_maps.h"
#include "frontend/translator.h"
#include "model/opcode_info.h"

namespace k17::sc {
namespace {

constexpr unsigned Number(MacroWord word) { return static_cast<unsigned>(word); }

constexpr unsigned kMacroTemps = Number(MacroWord::Temp8) - Number(MacroWord::Temp0) + 1;

class MacroInterpreter {
public:
    MacroInterpreter(Translator& t, const MacroWord* program)
        : t_(t),
          cfg_(t.cfg),
          next_(program),
          frames_(t.compiler->passArena()),
          tests_(t.compiler->passArena()) {}

    void Run() {
        while (Execute(*next_++)) {
            if (inst_ && operand_ == InstFixedSourceCount(inst_) + 1) Complete();
        }
    }

private:
    std::uint32_t Argument() { return Number(*next_++); }
    unsigned Control() const { return il::instruction::kControl.get(t_.token()); }
    int Sampler() const { return static_cast<int>(il::instruction::kSampler.get(t_.token())); }

    // ---- The instruction under construction ----

    Op Substituted(Op op) const {
        if (cfg_->il.projectedSampling) return Op::SampleBiasA;
        if (Control() == 0 || !CompilerTargetFeature(t_.compiler)) return op;
        // Normalising the zero vector relies on the zero rule.
        return op == Op::Mul && t_.opcode() == il::Opcode::Normalize ? op : IeeeVariant(op);
    }

    void Complete() {
        AppendMainInst(t_, std::exchange(inst_, nullptr));
        operand_ = 0;
        pending_ = {.maskOverridesModes = pending_.maskOverridesModes};
    }

    void TakeSource(const Source& source) {
        SetSource(cfg_, inst_, operand_++,
                  source[std::exchange(pending_.select, Swizzle::Identity())]);
    }

    void TakeRegister(Reg reg) {
        if (operand_ > 0) return TakeSource(reg);
        SetDestination(inst_, reg);
        TranslateDestMask(cfg_, nullptr, inst_, pending_.mask, pending_.maskOverridesModes);
        ++operand_;
    }

    void TakeTemp(unsigned index) {
        if (!temps_[index]) temps_[index] = NewTemp(cfg_);
        TakeRegister(temps_[index]);
    }

    void TakeIlOperand(MacroWord word) {
        IrInstruction* followUp = TranslateOperandByLayout(cfg_, word, operand_++, t_.reader, inst_,
                                                           &pending_, t_.current);
        if (followUp) ListPrepend(&t_.post, followUp);
    }

    void TakeImmediate(int words) {
        LiteralBits bits;
        for (int c = 0; c < kComponents; ++c) bits[c] = c < words ? Argument() : bits[0];
        TakeSource(Literal(LiteralTag::Float, bits));
    }

    void TakeBiasedSource() {
        const auto bias = static_cast<il::SelectBias>(il::instruction::kSelectBias.get(t_.token()));
        if (bias == il::SelectBias::None) return;
        t_.Require(bias <= il::SelectBias::PlusOne);
        using enum il::SelectBias;
        const Source amount = Float(IsOneOf(bias, MinusHalf, PlusHalf) ? 0.5f : 1.0f);
        const bool lowers = IsOneOf(bias, MinusHalf, MinusOne);
        TakeSource(
            t_.emitter().Value(Op::Add, {SourceOf(cfg_, t_.source(0)), lowers ? -amount : amount}));
        ++next_;
    }

    void MarkRounding() {
        if (Control() == 0 || t_.namedDestination.kind != RegKind::SA) return;
        static_cast<VRegTemp*>(Lookup(cfg_, t_.namedDestination))->tempFlag = 1;
    }

    // ---- Sub-programs and choices ----

    void Call(const MacroWord* callee, Block* restored) {
        t_.Require(callee != nullptr);
        next_ = PushMacroFrame(next_, restored, callee, &frames_);
    }

    bool Return() {
        if (frames_.empty()) return false;
        const MacroFrame frame = IlPtrArrayPop(&frames_);
        next_ = frame.resumeAt;
        if (frame.block) t_.current = frame.block;
        return true;
    }

    bool Holds(MacroTest test) const {
        switch (test) {
        case MacroTest::FourComponents:
            return il::instruction::kNormalize4.test(t_.token());
        case MacroTest::KillByTexel:
            return il::instruction::kKillByTexel.test(t_.token());
        default:
            return test == MacroTest::ColourUnclamped;
        }
    }

    // Of all arguments only an opcode can look like the word sought.
    void SkipTo(MacroWord word) {
        while (*next_ != word) next_ += *next_ == MacroWord::Instruction ? 2 : 1;
    }

    // False ends the program.
    bool Execute(MacroWord word) {
        using enum MacroWord;
        switch (word) {
        case Begin:
        case Nothing:
        case Projection:
            break;
        case End:
            return Return();

        case Instruction:
            inst_ = InstCreate(Substituted(static_cast<Op>(Argument())), t_.compiler);
            break;
        case Saturate:
            inst_->clamp = true;
            break;
        case MaskOverridesModes:
            pending_.maskOverridesModes = true;
            break;
        case ResultSelector:
            inst_->resultSelect = Swizzle(Argument());
            break;
        case NameSampler:
            sc::NameSampler(cfg_, inst_, Sampler());
            break;
        case UseSampler:
            sc::UseSampler(cfg_, inst_, Sampler());
            break;
        case MarkRounding:
            this->MarkRounding();
            break;
        case Keep:
            CfgAddInst2(cfg_, inst_);
            inst_->flags0.set(InstFlag::OutputChain);
            break;

        case Selector:
            pending_.select = Swizzle(Argument());
            break;
        case Mask:
            pending_.mask = WriteMask(Argument());
            break;
        case Negate:
            inst_->operand(operand_).mods.toggle(Modifier::Negate);
            break;
        case Absolute:
            inst_->operand(operand_).mods.set(Modifier::Absolute);
            break;
        case Immediate:
            TakeImmediate(1);
            break;
        case ImmediateVector:
            TakeImmediate(kComponents);
            break;
        case KillTarget:
            TakeRegister({RegKind::KN, 0});
            break;
        case BiasedSrc0:
            TakeBiasedSource();
            break;

        case CallLog2:
        case CallLogPartial:
        case CallLogE:
        case CallSelect:
        case CallInvertX:
        case CallInvertY:
        case CallInvertZ:
        case CallInvertW:
        case CallReciprocal:
        case CallReciprocalSqrt:
        case CallInverseLength:
        case CallReflect:
            Call(MacroSubProgram(word, t_.token()), t_.current);
            break;
        case CallSet:
            Call(SelectMacroVariant(il::instruction::kRelation.get(t_.token()), t_.compiler, false),
                 t_.current);
            break;
        case CallBreak:
            if (IsOneOf(IlLastOpcode(t_.reader), il::Opcode::Loop, il::Opcode::While)) {
                Call(MacroSubProgram(word, t_.token()), nullptr);
            }
            break;

        case Test:
            tests_.push_back(Holds(static_cast<MacroTest>(Argument())));
            break;
        case Then:
            if (!tests_.back()) SkipTo(Otherwise);
            break;
        case Otherwise:
            if (tests_.back()) SkipTo(EndTest);
            break;
        case EndTest:
            tests_.pop();
            break;

        case If:
            TranslateIf(t_, static_cast<MacroIf>(Argument()), Swizzle::Splat(pending_.select[kX]));
            break;
        case Else:
            TranslateElse(t_);
            break;
        case EndIf:
            TranslateEndIf(t_);
            break;
        case Loop:
            TranslateLoop(t_);
            break;
        case EndLoop:
            TranslateEndLoop(t_);
            break;
        case Break:
            TranslateBreak(t_);
            break;
        case Continue:
            TranslateContinue(t_);
            break;
        case SampleTexture:
            TranslateSampling(t_);
            break;
        case Refuse:
            CompilerAbort(t_.compiler, Status::BadProgram);

        default:
            if (IsLayoutWord(word)) {
                TakeIlOperand(word);
            } else if (word >= Temp0 && word <= Temp8) {
                TakeTemp(Number(word) - Number(Temp0));
            } else {
                return false;
            }
        }
        return true;
    }

    Translator& t_;
    Cfg* const cfg_;
    const MacroWord* next_;
    PtrArray<MacroFrame> frames_;
    PtrArray<bool> tests_;
    std::array<Reg, kMacroTemps> temps_;

    IrInstruction* inst_ = nullptr;
    int operand_ = 0;  // The next one to fill.
    PendingOperand pending_;
};

}  // namespace

const MacroWord* PushMacroFrame(const MacroWord* resumeAt, Block* block, const MacroWord* callee,
                                PtrArray<MacroFrame>* frames) {
    frames->push_back({resumeAt, block});
    return callee;
}

void RunMacroProgram(Translator& t, const MacroWord* program) {
    MacroInterpreter(t, program).Run();
}

}  // namespace k17::sc
