// Builds the one-block pixel programs of the back-end tests.
#include "backend/pixel_ir.h"

#include <utility>

#include "model/opcode_info.h"
#include "passes/dominators.h"

namespace k17::sc {
namespace {

constexpr std::string_view kLetters = "xyzw_";

}  // namespace

Read::Read(IrInstruction* value, std::string_view selects) {
    operand.def = value;
    operand.select =
        Swizzle::From([&](int c) { return kLetters.find(selects[c % selects.size()]); });
}

Read Read::operator-() const {
    Read negated = *this;
    negated.operand.mods.toggle(Modifier::Negate);
    return negated;
}

PixelIr::PixelIr(const std::function<void(AdjustableTarget&)>& adjust) {
    target = &session_.UseTarget<AdjustableTarget>();
    if (adjust) adjust(*target);
    SetUp();
}

void PixelIr::SetUp() {
    CompilerHandle* handle = session_.handle();
    compiler = handle->compiler;
    output->floatLiterals = {static_cast<std::uint32_t>(literals_.size()), 0, literals_.data()};
    handle->inputs.fill(&session_.input);
    handle->outputs.fill(output.get());
    compiler->handle = handle;
    compiler->output = output.get();
    compiler->limits.retryLimit = 0;
    OpcodeTableInit();

    cfg = CfgNew(compiler);
    cfg->stage = Stage::Pixel;
    compiler->holder->TargetHolderSetupPixel();
    CfgSetUp(cfg);
    cfg->flags.set(CfgFlag::Ssa);
    body = BlockNew(compiler);
    CfgInsertBlockAfter(cfg, cfg->entryBlock, body);
    BlockAddEdge(cfg->entryBlock, body);
    BlockAddEdge(body, cfg->exitBlock);
    BuildDominatorTree(cfg);
}

IrInstruction* PixelIr::Input() {
    IrInstruction* input = InstCreate(Op::InputDecl, compiler);
    cfg->entryBlock->AddDeclaration(input);
    return In(inputCount_++, input);
}

IrInstruction* PixelIr::Add(Op op, std::string_view written, const std::vector<Read>& sources,
                            IrInstruction* previous) {
    IrInstruction* inst = InstCreate(op, compiler);
    const CompSet components =
        CompSet::From([&](int c) { return written.find(kLetters[c]) != written.npos; });
    inst->dest() = {.kind = RegKind::R, .mask = MaskFromCompSet(components)};
    for (std::size_t i = 0; i < sources.size(); ++i) {
        IrOperand& source = inst->operand(i + 1) = sources[i].operand;
        if (OpInfoCanFold(compiler, inst))
            source.select = SwizzleRestrictToMask(source.select, components);
    }
    if (previous) InstSetPreviousValue(inst, previous, false, compiler);
    BlockAppendInst(body, inst);
    return inst;
}

IrInstruction* PixelIr::In(int reg, IrInstruction* inst) {
    inst->dest().kind = RegKind::R;
    inst->dest().number = reg;
    inst->flags0.set(InstFlag::PhysicalDest);
    for (int used = 0; used <= reg; ++used) RegPoolMarkUsed(cfg, used);
    return inst;
}

IrInstruction* PixelIr::Export(Read value) {
    IrInstruction* inst = Add(Op::Export, "xyzw", {value});
    inst->dest().kind = RegKind::EC;
    inst->dest().number = 0;
    return inst;
}

std::vector<std::vector<Op>> PixelIr::Schedule() {
    RunScheduler(cfg);
    std::vector<std::vector<Op>> words;
    std::vector<Op> word;
    for (const IrInstruction* inst : body->insts) {
        if (!inst->has(InstFlag::NoIssueSlot)) word.push_back(inst->op());
        if (!inst->has(InstFlag::GroupedWithNext) && !word.empty())
            words.push_back(std::exchange(word, {}));
    }
    return words;
}

void PixelIr::AssignRegisters() {
    ForEachInstruction(cfg, [&](IrInstruction* inst) {
        if (InstWritesAllocatable(inst) && !inst->has(InstFlag::PhysicalDest)) {
            inst->dest().number = ++compiler->allocCounter;
        }
    });
    RunRegisterAssignment(cfg);
}

std::vector<std::uint32_t> PixelIr::Assemble() {
    if (!image_.empty()) return image_;
    AssignRegisters();
    AssignLiteralSlots(cfg, compiler);
    cfg->flags.set(CfgFlag::LiteralSlotsAssigned);
    EmitProgram(cfg, &compiler->programLength[0], 0);
    const auto* words = static_cast<const std::uint32_t*>(compiler->microcodeBuffer[0]);
    return image_ = {words, words + compiler->programLength[0]};
}

test::Float4 PixelIr::Run(const test::MicrocodeInputs& inputs) {
    const std::vector<std::uint32_t> image = Assemble();
    test::MicrocodeState state;
    for (const ConstantEntry& entry : output->floatLiterals) {
        state.program.literals[entry.reg][entry.component] = std::bit_cast<float>(entry.value);
    }
    return test::run_pixels(image, state, {inputs})[0].color;
}

Status PixelIr::StatusOf(const std::function<void()>& steps) {
    try {
        steps();
    } catch (const CompileAborted&) {
        // The compiler keeps the status.
    }
    return compiler->status;
}

std::vector<IrInstruction*> PixelIr::All(Op op) const {
    std::vector<IrInstruction*> found;
    ForEachInstruction(cfg, [&](IrInstruction* inst) {
        if (inst->is(op)) found.push_back(inst);
    });
    return found;
}

}  // namespace k17::sc
