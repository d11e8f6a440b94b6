// Fits the float constants that instructions read into aligned windows.
#include "model/constant_windows.h"

#include "core/compiler.h"
#include "model/machine_model.h"
#include "model/target.h"

namespace k17::sc {
namespace {

constexpr int kNarrow = 16;
constexpr int kWide = 32;
constexpr int kReservedWindowConstants = 8;

int ConstantIndex(const IrInstruction* load) { return InstOperandIndexInst(load, 0); }

bool SameSource(const ConstantWindow& a, const ConstantWindow& b) {
    return a.constantSlot == b.constantSlot && a.indexSource == b.indexSource;
}

}  // namespace

ConstantWindow WindowFor(const IrInstruction* load) {
    IrInstruction* source = load->def(1);
    return {
        .constantSlot = load->classData.slotNumber,
        .base = ConstantIndex(load) / kNarrow * kNarrow,
        .size = kNarrow,
        .kindCode = load->dest().kind == RegKind::kc_al ? ConstantWindow::Addressing::ByLoop
                                                        : ConstantWindow::Addressing::Direct,
        .indexSource = source && source->is(Op::WindowIndex) ? source : nullptr,
    };
}

bool WindowServes(ConstantWindow* window, const IrInstruction* load, MachineModel* model) {
    const ConstantWindow wanted = WindowFor(load);
    if (window->kindCode != wanted.kindCode) return false;
    if (!SameSource(*window, wanted) &&
        !model->ModelSameConstantBank(window->constantSlot, wanted.constantSlot))
        return false;

    const int offset = ConstantIndex(load) - window->base;
    if (offset >= 0 && offset < window->size) return true;
    const bool mayGrow = window->size == kNarrow &&
                         window->kindCode == ConstantWindow::Addressing::Direct &&
                         model->compiler->target->TargetSchedConstantWindow(load) == kWide;
    if (!mayGrow || offset < -kNarrow || offset >= kWide) return false;
    window->size = kWide;
    if (offset < 0) window->base -= kNarrow;
    return true;
}

int WindowToClaim(std::span<const ConstantWindow> windows, const IrInstruction* load,
                  const Compiler* compiler) {
    const bool firstReserved = CompilerOption(compiler, Option::ReserveFirstWindow);
    if (firstReserved && ConstantIndex(load) < kReservedWindowConstants && !windows.empty())
        return 0;
    for (int i = firstReserved ? 1 : 0; i < std::ssize(windows); ++i) {
        if (windows[i].constantSlot < 0) return i;
    }
    return -1;
}

bool ConstantWindowFits(MachineModel* model, const IrInstruction* load,
                        std::span<ConstantWindow> windows) {
    const ConstantWindow wanted = WindowFor(load);
    for (ConstantWindow& window : windows) {
        ConstantWindow grown = window;
        if (!WindowServes(&grown, load, model)) continue;
        if (!SameSource(window, wanted) && !model->ModelSharedWindowUsable()) return false;
        window = grown;
        return true;
    }
    const int claimed = WindowToClaim(windows, load, model->compiler);
    if (claimed >= 0) windows[claimed] = wanted;
    return claimed >= 0;
}

}  // namespace k17::sc
