// A batch: its lanes made ready for the draw, and the control flow, with the step limits that end
// a program that would not end by itself. Each clause's steps run in alu_executors.cpp and
// fetch_executor.cpp.
#include "executor.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace k17::gpu::mc {
namespace {

// Control-flow instructions per batch; ends a program that would not end by itself. The way through
// the control flow depends on the constants, and on the lanes only where a loop may end early, so a
// program that runs out in one batch of a draw runs out in the others too. Each later batch gets
// far fewer steps, and all of them together no more than one batch had, or a large draw would take
// hours.
constexpr std::uint32_t kStepLimit = 1u << 18;
constexpr std::uint32_t kStepLimitAfterOverrun = 1u << 12;
constexpr std::uint32_t kStepsAfterOverrun = kStepLimit;
constexpr std::int32_t kMaxLoopCount = 255;

}  // namespace

std::size_t MicrocodeExecutor::scratch_size(const Code& code) {
    return sizeof(Workspace) + code.register_count * sizeof(Vec4Lanes) +
           code.constant_lanes.size() * sizeof(Lanes);
}

void MicrocodeExecutor::prepare(const Environment& environment) {
    Workspace& work = *reinterpret_cast<Workspace*>(environment.scratch);
    work.ready_lanes = 0;
    work.overrun = false;
    work.steps_after_overrun = 0;
}

MicrocodeExecutor::MicrocodeExecutor(const Code& code, const MicrocodeConstants& constants,
                                     const Environment& environment, int count)
    : code_(code),
      constants_(constants),
      environment_(environment),
      work_(*reinterpret_cast<Workspace*>(environment.scratch)),
      registers_(reinterpret_cast<Vec4Lanes*>(environment.scratch + sizeof(Workspace))) {
    // Batches of one quad and full ones have code of their own, where loops unroll whole.
    size_ = code.batch_size_code ? batch_size(count) : BatchSize::Any;
    if (count > work_.ready_lanes) {
        // A lone triangle is a draw of one quad.
        if (work_.ready_lanes == 0 && size_ == BatchSize::OneQuad) {
            make_ready(0, std::integral_constant<int, kQuadLanes>());
        } else {
            make_ready(work_.ready_lanes, count);
        }
        work_.ready_lanes = count;
    }
}

// Gives lanes [from, to) what a fresh draw starts with: zeros where the program may read before
// it writes, which is all that the earlier zeroing of the whole scratch memory could show, and the
// constants. The registers that the program always writes first keep whatever the memory held.
template <class To>
void MicrocodeExecutor::make_ready(int from, To to) {
    const auto fill = [from, to](Lanes& lanes, Float4 value) {
        for (int lane = from; lane < to; lane += kQuadLanes) store_quad(lanes, lane, value);
    };
    const auto fill_all = [&](auto& group) {
        for (Lanes& lanes : group) fill(lanes, splat(0.0f));
    };
    fill(work_.previous, splat(0.0f));
    fill(work_.zero, splat(0.0f));
    fill(work_.one, splat(1.0f));
    fill_all(work_.scalar_export.c);
    for (int lane = from; lane < to; lane += kQuadLanes) {
        const Int4 zeros{};
        std::memcpy(&work_.address[static_cast<std::size_t>(lane)], &zeros, sizeof zeros);
    }
    if (code_.samples) {
        fill(work_.lod, splat(0.0f));
        fill_all(work_.horizontal_gradients);
        fill_all(work_.vertical_gradients);
    }
    if (code_.exported_channels[kExportMemoryData] != 0) {
        fill_all(work_.memory_address.c);
        fill_all(work_.memory_data.c);
    }
    Lanes* const register_lanes = registers_[0].c;
    for (const std::uint16_t lanes : code_.unset_lanes) fill(register_lanes[lanes], splat(0.0f));
    Lanes* constant_lanes = registers_[code_.register_count].c;
    // Held apart: the stores below could otherwise be taken to change where it leads.
    const float* const driver_constants = environment_.constants.data();
    for (const ConstantLanes& constant : code_.constant_lanes) {
        const float value =
            constant.bank == Bank::Literal ? constant.literal : driver_constants[constant.index];
        const auto bits =
            (std::bit_cast<std::uint32_t>(value) & constant.kept_bits) ^ constant.flipped_bits;
        fill(*constant_lanes++, splat(std::bit_cast<float>(bits)));
    }
}

bool MicrocodeExecutor::overrun(const Environment& environment) {
    return reinterpret_cast<const Workspace*>(environment.scratch)->overrun;
}

LaneMask MicrocodeExecutor::run(const Stage& stage) {
    stage_ = &stage;
    count_ = stage.count;
    all_ = first_lanes(count_);

    const std::uint32_t limit =
        work_.overrun ? std::min(kStepLimitAfterOverrun, work_.steps_after_overrun) : kStepLimit;
    std::uint32_t steps = 0;
    const bool ended = follow_control_flow(limit, steps);
    if (work_.overrun) {
        work_.steps_after_overrun -= steps;
    } else if (!ended) {
        work_.overrun = true;
        work_.steps_after_overrun = kStepsAfterOverrun;
    }
    return killed_;
}

bool MicrocodeExecutor::follow_control_flow(std::uint32_t limit, std::uint32_t& steps) {
    std::array<std::uint32_t, kStackDepth> returns;
    std::size_t call_depth = 0;
    std::uint32_t next = 0;
    while (next < code_.control.size()) {
        if (steps == limit) return false;
        ++steps;
        const ControlStep& step = code_.control[next++];
        const auto taken = [&] {
            return !step.conditional || constants_.bools[step.constant] == step.condition;
        };
        switch (step.op) {
        case CfOp::LoopStart:
            if (!start_loop(step)) next = step.target;
            break;
        case CfOp::LoopEnd:
            if (repeat_loop(step)) next = step.target;
            break;
        case CfOp::Jump:
            if (taken()) next = step.target;
            break;
        case CfOp::Call:
            if (!taken()) break;
            if (call_depth == returns.size()) return true;
            returns[call_depth++] = next;
            next = step.target;
            break;
        case CfOp::Return:
            if (call_depth == 0) return true;
            next = returns[--call_depth];
            break;
        default:
            run_clause(step);
            if (ends_program(step.op)) return true;
        }
    }
    return true;
}

bool MicrocodeExecutor::start_loop(const ControlStep& step) {
    const LoopConstant& loop = constants_.loops[step.constant];
    if (loop.count <= 0 || loop_depth_ == loops_.size()) return false;
    loops_[loop_depth_++] = {std::min(loop.count, kMaxLoopCount), step.repeat ? 0 : loop.step,
                             loop_index_};
    if (!step.repeat) loop_index_ = loop.start;
    return true;
}

bool MicrocodeExecutor::repeat_loop(const ControlStep& step) {
    if (loop_depth_ == 0) return false;
    Loop& loop = loops_[loop_depth_ - 1];
    const bool all_left = step.conditional && predicate_ == (step.condition ? all_ : 0);
    if (--loop.remaining > 0 && !all_left) {
        loop_index_ = wrapping_add(loop_index_, loop.step);
        return true;
    }
    loop_index_ = loop.outer_index;
    --loop_depth_;
    return false;
}

}  // namespace k17::gpu::mc
