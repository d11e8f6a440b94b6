// The stage hooks that run before scheduling, and the pixel stage's: it gives every input its
// register, and declares what the interpolators have to put there.
#include <algorithm>

#include "backend/backend.h"
#include "backend/outputs/declarations.h"
#include "core/input_flags.h"
#include "model/target.h"

namespace k17::sc {
namespace {

int InterleavedColourIndex(int index, bool secondary) { return 2 * index + (secondary ? 1 : 0); }

// Modes 1 and 2 make the component's default 0 and 1; any other mode gives it none.
std::uint8_t InterpolationCode(const Semantic& semantic) {
    constexpr std::array<std::uint8_t, 3> kByMode{kUnused, kSelectZero, kSelectOne};
    return kByMode[semantic.mode < kByMode.size() ? semantic.mode : 0];
}

// Block order, except that fog, the primitive's inputs and AP come last. Of several of these, only
// the last gets a register.
PtrArray<IrInstruction*> OrderInputs(Target* target, Cfg* cfg) {
    Arena* arena = cfg->compiler->passArena();
    PtrArray<IrInstruction*> order(arena);
    PtrArray<IrInstruction*> barycentric(arena);
    IrInstruction *fog = nullptr, *primitive = nullptr, *ap = nullptr;
    for (IrInstruction* inst : DeclarationBlock(cfg)->insts) {
        if (!inst->live() || !inst->is(Op::InputDecl)) continue;
        switch (inst->classData.decl.kind) {
        case RegKind::AP:
            ap = inst;
            break;
        case RegKind::INFOG:
            fog = inst;
            break;
        case RegKind::PRIMC:
        case RegKind::PRIMT:
            primitive = inst;
            break;
        default:
            (inst->classData.decl.kind == RegKind::BARY_COORD ? barycentric : order)
                .push_back(inst);
        }
    }
    target->TargetOrderExports(&barycentric, cfg->compiler);
    for (IrInstruction* last : {fog, primitive, ap}) {
        if (last) order.push_back(last);
    }
    return order;
}

class InputPlacer {
public:
    InputPlacer(Target* target, Cfg* cfg) : target_(target), cfg_(cfg), compiler_(cfg->compiler) {}

    int Place(IrInstruction* input, bool hasSemantics) {
        return hasSemantics && target_->TargetTempArrayFlag() ? PlaceInLocalMemory(input)
                                                              : PlaceInRegister(input);
    }

private:
    int PlaceInLocalMemory(IrInstruction* input) {
        int reg = -1;
        if (target_->TargetExportOrderCount() > 0) {
            const auto& semantics = input->classData.decl.semantics;
            const auto first = std::ranges::find_if(semantics, &Semantic::mode);
            if (first != semantics.end()) reg = first->index;
        } else {
            reg = nextParameter_++;
        }
        if (reg >= target_->TargetInputRegisterLimit(compiler_)) {
            CompilerAbort(compiler_, Status::ResourceLimit);
        }
        input->dest().kind = RegKind::LDS_PARAM;
        return input->dest().number = reg;
    }

    int PlaceInRegister(IrInstruction* input) {
        const int limit = target_->TargetMaxTemps(compiler_);
        IrOperand& dest = input->dest();
        if (!input->has(InstFlag::PhysicalDest) || dest.kind != RegKind::R) {
            while (nextRegister_ < limit && !(RegPoolIsAssignable(cfg_, nextRegister_) &&
                                              RegPoolIsFree(cfg_, nextRegister_))) {
                ++nextRegister_;
            }
            if (nextRegister_ == limit) CompilerAbort(compiler_, Status::OutOfInputRegisters);
            dest.kind = RegKind::R;
            dest.number = nextRegister_++;
            RegPoolMarkUsed(cfg_, dest.number);
            input->flags0.set(InstFlag::PhysicalDest);
        }
        if (dest.number < 0 || (dest.number >= limit && !target_->has(Capability::IndexedTemps))) {
            CompilerAbort(compiler_, Status::OutOfInputRegisters);
        }
        return dest.number;
    }

    Target* target_;
    Cfg* cfg_;
    Compiler* compiler_;
    int nextParameter_ = 0;
    int nextRegister_ = 0;
};

// One declaration for each set of components that share a semantic.
void DeclareSemantics(Target* target, Cfg* cfg, const IrInstruction* input, int reg) {
    const Declaration& decl = input->classData.decl;
    InterfaceDeclaration declaration{.slot = reg,
                                     .select = input->operand(1).select,
                                     .flagA = (decl.inputFlags & kInputCentroid) != 0,
                                     .flagB = (decl.inputFlags & kInputNoPerspective) != 0,
                                     .flagC = (decl.inputFlags & kInputConstant) != 0,
                                     .flagD = (decl.inputFlags & kInputReserved) != 0,
                                     .index = decl.index};
    std::ranges::transform(decl.semantics, declaration.interpolationCodes.begin(),
                           InterpolationCode);

    CompSet open = CompSet::From(
        [&](int c) { return decl.semantics[c].mode != 0 && DestWritesComponent(input, c); });
    for (int c = 0; c < kComponents; ++c) {
        if (!open.has(c)) continue;
        const Semantic& semantic = decl.semantics[c];
        const CompSet group =
            open & CompSet::From([&](int k) { return SameSemantic(decl.semantics[k], semantic); });
        open = open & ~group;

        const bool isColour =
            IsOneOf(int{semantic.type}, Semantic::kPrimaryColour, Semantic::kSecondaryColour);
        declaration.usage = OpcodeTableD(semantic.type);
        declaration.usageIndex =
            isColour ? InputColourIndex(decl.kind, decl.index) : semantic.index;
        declaration.componentMask = group.bits();
        target->TargetDeclareOutput(declaration, cfg);
    }
}

}  // namespace

void RunStageOutputHooks(Cfg* cfg) {
    Target* target = cfg->compiler->target;
    if (cfg->stage == Stage::Vertex) target->TargetVertexInputHook(cfg);
    if (cfg->stage == Stage::Pixel) target->TargetPixelInputHook(cfg);
    if (IsOneOf(cfg->stage, Stage::Vertex, Stage::Domain)) target->TargetEmitOutputDecls(cfg);
}

void AssignPixelInputs(Target* target, Cfg* cfg) {
    InputPlacer placer(target, cfg);
    for (IrInstruction* input : OrderInputs(target, cfg)) {
        // Asked first, since placing the input changes its destination's kind.
        const bool hasSemantics = InstIsInputLoad(input, cfg->compiler);
        const int reg = placer.Place(input, hasSemantics);
        CfgNotePixelInput(cfg, reg);
        if (!hasSemantics) continue;
        if (input->classData.decl.kind == RegKind::PIVO) input->classData.decl.index = reg;
        if (input->classData.decl.kind != RegKind::AP) DeclareSemantics(target, cfg, input, reg);
    }
}

int InputColourIndex(RegKind kind, int index) {
    if (!IsOneOf(kind, RegKind::INC0, RegKind::INC1) || !IsOneOf(index, 0, 1)) return index;
    return InterleavedColourIndex(index, kind == RegKind::INC1);
}

int OutputRegisterIndex(int semanticType, int semanticIndex) {
    if (!IsOneOf(semanticType, Semantic::kPrimaryColour, Semantic::kSecondaryColour))
        return semanticIndex;
    return InterleavedColourIndex(semanticIndex, semanticType == Semantic::kSecondaryColour);
}

}  // namespace k17::sc
