// The sequencer, and the path of operands into the units and of results out of them. plan() places
// each step's operands once a program, and choose_path() (plan.cpp) gives each ALU step its path;
// run_clause() then hands a step to execute_plain(), execute_plain_scalar() or execute(), the
// general executor, which is also the whole-batch one on a batch whose every lane writes.
#include "executor.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "gpu/bypass.h"
#include "k17/check.h"
#include "plan.h"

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
constexpr float kAddressLimit = 256;
constexpr float kIndexLimit = 0x1p31f;

// NaN becomes `low`.
float limit(float value, float low, float high) {
    return value > low ? (value < high ? value : high) : low;
}

std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

LaneMask zero_lanes(const Lanes& values, int count) {
    LaneMask mask = 0;
    for (int lane = 0; lane < count; lane += kQuadLanes) {
        mask |= LaneMask{to_mask(load_quad(values, lane) == 0.0f)} << lane;
    }
    return mask;
}

// NaN becomes 0.
Float4 saturate(Float4 value) {
    const Float4 below_one = value < 1.0f ? value : splat(1.0f);
    return value > 0.0f ? below_one : splat(0.0f);
}

constexpr std::uint32_t kSignBit = 0x8000'0000u;
constexpr std::uint32_t kValueBits = ~kSignBit;

// Absolute value clears the sign and negation flips it, whatever the value, NaN included.
Float4 with_sign_bits(Float4 value, Uint4 kept, Uint4 flipped) {
    return std::bit_cast<Float4>((std::bit_cast<Uint4>(value) & kept) ^ flipped);
}

Int4 lanes_of_quad(QuadMask quad) {
    const auto lane = [quad](int n) { return -static_cast<std::int32_t>((quad >> n) & 1); };
    return Int4{lane(0), lane(1), lane(2), lane(3)};
}

FilterChoice filter_choice(std::uint32_t code) {
    constexpr std::array kChoices{FilterChoice::Nearest, FilterChoice::Linear, FilterChoice::Linear,
                                  FilterChoice::Bound};
    return kChoices[code];
}

MipChoice mip_choice(std::uint32_t code) {
    constexpr std::array kChoices{MipChoice::Nearest, MipChoice::Linear, MipChoice::BaseLevel,
                                  MipChoice::Bound};
    return kChoices[code];
}

// A sign and a magnitude in half texels.
float texel_offset(std::uint32_t code) {
    constexpr std::uint32_t kSign = 0x10;
    return static_cast<float>(code & ~kSign) * ((code & kSign) ? -0.5f : 0.5f);
}

// (d/dx, d/dy) of the first coordinate, then of the second.
void quad_gradients(const std::array<const Lanes*, 3>& coord, int count, Vec4Lanes& out) {
    for (int lane = 0; lane < count; ++lane) {
        const int corner = lane - lane % kQuadLanes;
        for (int i = 0; i < 2; ++i) {
            const Lanes& values = *coord[i];
            out[2 * i][lane] = values[corner + kQuadRight] - values[corner];
            out[2 * i + 1][lane] = values[corner + kQuadBelow] - values[corner];
        }
    }
}

// The byte offset in the scratch memory of lanes `index`, counted from the first register's.
constexpr std::uint32_t lanes_at(std::size_t index) {
    return static_cast<std::uint32_t>(sizeof(Workspace) + index * sizeof(Lanes));
}

// Whether each operand position that the step reads is where its offset leads: in its staging
// lanes where the plan staged it, else where it lies with its modifiers applied, which only an
// operand without an index has: a register without modifiers in its own channel, a constant in the
// lanes that the draw spreads it over. What the executors check in the sanitizer builds.
bool operands_placed(const AluStep& step, const Code& code) {
    const auto placed = [&](const Operand& source, unsigned position, bool staged,
                            std::size_t staging, std::uint32_t offset) {
        if (staged) return offset == staging;
        if (source.indexing != Indexing::None) return false;
        const std::uint8_t channel = source.channel[position];
        if (source.bank == Bank::Register) {
            return !source.absolute && !source.negate &&
                   offset == lanes_at(kChannels * source.number + channel);
        }
        const std::uint32_t first = lanes_at(kChannels * code.register_count);
        if (offset < first || (offset - first) % sizeof(Lanes) != 0) return false;
        const std::size_t index = (offset - first) / sizeof(Lanes);
        if (index >= code.constant_lanes.size()) return false;
        const ConstantLanes& lanes = code.constant_lanes[index];
        return lanes.bank == source.bank && lanes.number == source.number &&
               lanes.channel == channel && lanes.absolute == source.absolute &&
               lanes.negate == source.negate;
    };
    for (unsigned slot = 0; slot < step.vector_sources.size(); ++slot) {
        const Operand& source = step.vector_sources[slot];
        for (unsigned i = 0; i < kChannels; ++i) {
            if (!has_channel(source.positions_read, i)) continue;
            const unsigned index = kChannels * slot + i;
            const std::size_t staging =
                offsetof(Workspace, vector_operands) + index * sizeof(Lanes);
            if (!placed(source, i, has_channel(step.vector_staged, index), staging,
                        step.vector_offsets[index])) {
                return false;
            }
        }
    }
    if (!step.scalar_op) return true;
    for (unsigned i = 0; i < step.scalar_sources.size(); ++i) {
        const Operand& source = step.scalar_sources[i];
        if (source.positions_read == 0) continue;
        const std::size_t staging = offsetof(Workspace, scalar_operands) + i * sizeof(Lanes);
        if (!placed(source, 0, has_channel(step.scalar_staged, i), staging,
                    step.scalar_offsets[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::size_t MicrocodeExecutor::scratch_size(const Code& code) {
    return sizeof(Workspace) + code.register_count * sizeof(Vec4Lanes) +
           code.constant_lanes.size() * sizeof(Lanes);
}

// Where the program's ALU operands lie in the scratch memory: registers and constants where they
// are kept, anything else in the staging lanes of the workspace. Constants that every lane reads
// alike get lanes of their own after the registers. Then, with the operands placed, each ALU
// step's path (choose_path(), plan.cpp).
void MicrocodeExecutor::plan(Code& code, const MicrocodeConstants& program_constants) {
    const ::gpu::Bypass& bypass = ::gpu::bypass();
    const auto constant_at = [&](const Operand& source, unsigned position) {
        const std::uint8_t channel = source.channel[position];
        const bool literal = source.bank == Bank::Literal;
        const ConstantLanes constant{
            .bank = source.bank,
            .number = source.number,
            .channel = channel,
            .absolute = source.absolute,
            .negate = source.negate,
            .index = static_cast<std::uint16_t>(literal ? 0 : kChannels * source.number + channel),
            .literal = literal ? program_constants.literals[source.number][channel] : 0.0f,
            .kept_bits = source.absolute ? kValueBits : ~0u,
            .flipped_bits = source.negate ? kSignBit : 0u};
        std::vector<ConstantLanes>& constants = code.constant_lanes;
        auto found = std::ranges::find(constants, constant);
        if (found == constants.end()) found = constants.insert(found, constant);
        return lanes_at(kChannels * code.register_count +
                        static_cast<std::size_t>(found - constants.begin()));
    };
    // False when the operand must be put together in `staging`.
    const auto place = [&](const Operand& source, unsigned position, std::uint32_t staging,
                           std::uint32_t& offset) {
        offset = staging;
        if (bypass.placed_operands || source.indexing != Indexing::None) return false;
        if (source.bank != Bank::Register) {
            offset = constant_at(source, position);
        } else if (!source.absolute && !source.negate) {
            offset = lanes_at(kChannels * source.number + source.channel[position]);
        } else {
            return false;
        }
        return true;
    };
    for (std::uint32_t number = 0; number < code.register_count; ++number) {
        const unsigned channels = code.unset_channels[number];
        for (unsigned channel = 0; channel < kChannels; ++channel) {
            if (has_channel(channels, channel)) {
                code.unset_lanes.push_back(
                    static_cast<std::uint16_t>(kChannels * number + channel));
            }
        }
    }
    code.sized_batches = !bypass.sized_batches;
    for (Step& any : code.steps) {
        auto* step = std::get_if<AluStep>(&any);
        if (!step) continue;
        if (step->vector_in_place) {
            // Constants are the same in every lane, unless an index picks them lane by lane.
            const auto uniform = [&](unsigned slot) {
                const Operand& source = step->vector_sources[slot];
                return !bypass.uniform_factors && source.bank != Bank::Register &&
                       source.indexing == Indexing::None;
            };
            const UniformSource uniform_source = uniform(1)   ? UniformSource::Second
                                                 : uniform(0) ? UniformSource::First
                                                              : UniformSource::None;
            step->in_place_kernels = in_place_kernels(*step->vector_op, uniform_source);
        }
        for (unsigned slot = 0; slot < step->vector_sources.size(); ++slot) {
            const Operand& source = step->vector_sources[slot];
            for (unsigned i = 0; i < kChannels; ++i) {
                if (!has_channel(source.positions_read, i)) continue;
                const unsigned index = kChannels * slot + i;
                const auto staging = static_cast<std::uint32_t>(
                    offsetof(Workspace, vector_operands) + index * sizeof(Lanes));
                if (!place(source, i, staging, step->vector_offsets[index])) {
                    step->vector_staged |= static_cast<std::uint16_t>(1u << index);
                }
            }
        }
        for (unsigned i = 0; i < step->scalar_offsets.size(); ++i) {
            const Operand& source = step->scalar_sources[i];
            step->scalar_offsets[i] = offsetof(Workspace, zero);
            if (!step->scalar_op || !source.positions_read) continue;
            const auto staging = static_cast<std::uint32_t>(offsetof(Workspace, scalar_operands) +
                                                            i * sizeof(Lanes));
            if (!place(source, 0, staging, step->scalar_offsets[i])) {
                step->scalar_staged |= static_cast<std::uint8_t>(1u << i);
            }
        }
        step->destination_offset = lanes_at(kChannels * step->vector_destination.number);
        step->scalar_destination_offset = lanes_at(kChannels * step->scalar_destination.number);
        choose_path(*step, bypass);
    }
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
    size_ = code.sized_batches ? batch_size(count) : BatchSize::Any;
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

inline LaneMask MicrocodeExecutor::lanes_for(PredicateMode mode) const {
    if (mode == PredicateMode::Always) return all_;
    return mode == PredicateMode::WhenTrue ? predicate_ : all_ & ~predicate_;
}

void MicrocodeExecutor::run_clause(const ControlStep& control) {
    const std::span steps(code_.steps.data() + control.target, control.count);
    std::byte* const scratch = environment_.scratch;
    for (const Step& step : steps) {
        if (const auto* alu = std::get_if<AluStep>(&step)) {
            // Every path but the general one writes without the lane mask.
            const LaneMask lanes = lanes_for(alu->predicate);
            if (alu->path == AluPath::Plain && lanes == all_) [[likely]] {
                execute_plain(*alu, scratch);
            } else if (alu->path == AluPath::PlainScalar && lanes == all_) {
                execute_plain_scalar(*alu);
            } else if (alu->path == AluPath::WholeBatch && lanes == all_) {
                execute_whole_batch(*alu);
            } else if (lanes != 0) {
                execute(*alu, lanes);
            }
        } else {
            const auto& fetch = std::get<FetchStep>(step);
            if (const LaneMask lanes = lanes_for(fetch.predicate)) execute(fetch, lanes);
        }
    }
}

std::uint32_t MicrocodeExecutor::register_number(std::uint32_t number, bool relative) const {
    return relative ? (number + static_cast<std::uint32_t>(loop_index_)) % kRegisterCount : number;
}

float MicrocodeExecutor::constant(std::int32_t number, unsigned channel) const {
    if (number < 0 || number >= kConstantRegisters) return 0;
    return environment_.constants[kChannels * static_cast<std::uint32_t>(number) + channel];
}

// A register without modifiers is used where it lies; anything else is put together in `spare`.
const Lanes& MicrocodeExecutor::read(const Operand& operand, unsigned position, Lanes& spare) {
    const unsigned channel = operand.channel[position];
    const bool by_loop_index = operand.indexing == Indexing::LoopIndex;
    const Uint4 kept = splat(operand.absolute ? kValueBits : ~0u);
    const Uint4 flipped = splat(operand.negate ? kSignBit : 0u);

    if (operand.bank == Bank::Register) {
        const Lanes& values = registers_[register_number(operand.number, by_loop_index)][channel];
        if (!operand.absolute && !operand.negate) return values;
        with_count(size_, count_, [&](auto lanes) {
            map_lanes(
                lanes, spare, [=](Float4 v) { return with_sign_bits(v, kept, flipped); }, values);
        });
    } else if (operand.indexing == Indexing::AddressRegister) {
        for (int lane = 0; lane < count_; ++lane) {
            spare[lane] = with_sign_bits(
                splat(constant(operand.number + work_.address[lane], channel)), kept, flipped)[0];
        }
    } else {
        const float value =
            operand.bank == Bank::Literal
                ? constants_.literals[operand.number][channel]
                : constant(wrapping_add(operand.number, by_loop_index ? loop_index_ : 0), channel);
        const Float4 values = with_sign_bits(splat(value), kept, flipped);
        with_count(size_, count_,
                   [&](auto lanes) { map_lanes(lanes, spare, [=] { return values; }); });
    }
    return spare;
}

void MicrocodeExecutor::stage_operand(const Operand& operand, unsigned position, Lanes& spare) {
    const Lanes& values = read(operand, position, spare);
    if (&values != &spare) copy_lanes(size_, count_, values, spare);
}

void MicrocodeExecutor::write(Lanes& to, const Lanes& value, bool clamp, LaneMask lanes) const {
    if (lanes == all_) {
        if (clamp) {
            with_count(size_, count_, [&](auto lanes) { map_lanes(lanes, to, saturate, value); });
        } else {
            copy_lanes(size_, count_, value, to);
        }
        return;
    }
    for (int lane = 0; lane < count_; lane += kQuadLanes) {
        const auto quad = static_cast<QuadMask>(lanes >> lane) & kWholeQuad;
        if (quad == 0) continue;
        const Float4 result = clamp ? saturate(load_quad(value, lane)) : load_quad(value, lane);
        store_quad(to, lane, lanes_of_quad(quad) ? result : load_quad(to, lane));
    }
}

// Null when there is nothing to write, or no place for it.
inline Vec4Lanes* MicrocodeExecutor::target(const Destination& destination, bool is_export) {
    const std::uint32_t number = register_number(destination.number, destination.relative);
    if (!is_export) return destination.mask != 0 ? &registers_[number] : nullptr;
    if (number == kExportMemoryAddress) return &work_.memory_address;
    return number == kExportMemoryData ? &work_.memory_data : stage_->export_place(number);
}

inline void MicrocodeExecutor::stage_vector_operands(const AluStep& step) {
    for (unsigned staged = step.vector_staged; staged != 0; staged &= staged - 1) {
        const auto bit = static_cast<unsigned>(std::countr_zero(staged));
        const unsigned slot = bit / kChannels, position = bit % kChannels;
        stage_operand(step.vector_sources[slot], position, work_.vector_operands[slot][position]);
    }
}

// All lanes write, and the operation writes nothing but its masked channels.
[[gnu::always_inline]] inline void MicrocodeExecutor::compute_in_place(
    const AluStep& step, const VectorOperands& operands, Vec4Lanes& out) {
    const Destination& destination = step.vector_destination;
    step.in_place_kernels[static_cast<std::size_t>(size_)](operands, destination.mask, count_, out);
    if (!destination.clamp) return;
    for (unsigned left = destination.mask; left != 0; left &= left - 1) {
        Lanes& channel = out[std::countr_zero(left)];
        with_count(size_, count_,
                   [&](auto lanes) { map_lanes(lanes, channel, saturate, channel); });
    }
}

// A vector operation alone into a register, on every lane.
[[gnu::always_inline]] inline void MicrocodeExecutor::execute_plain(const AluStep& step,
                                                                    std::byte* scratch) {
    auto& destination = *reinterpret_cast<Vec4Lanes*>(scratch + step.destination_offset);
    K17_CHECK(step.vector_op && step.vector_in_place && !step.scalar_op);
    K17_CHECK(!step.is_export && step.export_zeros == 0 && step.export_ones == 0);
    K17_CHECK(!step.vector_destination.relative &&
              &destination == &registers_[step.vector_destination.number]);
    K17_CHECK(operands_placed(step, code_));
    K17_CHECK(lanes_for(step.predicate) == all_);
    stage_vector_operands(step);
    compute_in_place(step, VectorOperands(scratch, step.vector_offsets), destination);
}

// On every lane; in the order of execute(), without its questions.
[[gnu::always_inline]] inline void MicrocodeExecutor::execute_plain_scalar(const AluStep& step) {
    std::byte* const scratch = environment_.scratch;
    K17_CHECK(step.scalar_op && step.scalar_staged == 0 && !step.scalar_destination.clamp);
    K17_CHECK(!step.is_export && !step.scalar_destination.relative &&
              step.scalar_destination_offset ==
                  reinterpret_cast<const std::byte*>(&registers_[step.scalar_destination.number]) -
                      scratch);
    K17_CHECK(!step.vector_op || (step.vector_in_place && step.vector_staged == 0 &&
                                  !step.vector_destination.relative));
    K17_CHECK(operands_placed(step, code_));
    K17_CHECK(lanes_for(step.predicate) == all_);
    if (step.vector_op) {
        auto& destination = *reinterpret_cast<Vec4Lanes*>(scratch + step.destination_offset);
        K17_CHECK(&destination == &registers_[step.vector_destination.number]);
        compute_in_place(step, VectorOperands(scratch, step.vector_offsets), destination);
    }
    const auto operand = [&](std::size_t i) -> const Lanes& {
        return *reinterpret_cast<const Lanes*>(scratch + step.scalar_offsets[i]);
    };
    const Effect effect = compute_scalar(*step.scalar_op, operand(0), operand(1), work_.previous,
                                         size_, count_, work_.scalar_result);
    copy_lanes(size_, count_, work_.scalar_result, work_.previous);
    if (effect != Effect::None) apply(effect, work_.scalar_result, all_);
    auto& to = *reinterpret_cast<Vec4Lanes*>(scratch + step.scalar_destination_offset);
    for (unsigned mask = step.scalar_destination.mask; mask != 0; mask &= mask - 1) {
        copy_lanes(size_, count_, work_.scalar_result, to[std::countr_zero(mask)]);
    }
}

// The general executor, and with kWholeBatch the whole-batch one, which runs only on a batch whose
// every lane writes and writes one half or both without the lane mask.
template <bool kWholeBatch>
[[gnu::always_inline]] inline void MicrocodeExecutor::execute_general(const AluStep& step,
                                                                      LaneMask lanes) {
    const std::byte* const scratch = environment_.scratch;
    K17_CHECK(operands_placed(step, code_));
    K17_CHECK(!kWholeBatch || (step.path == AluPath::WholeBatch && lanes == all_));
    Effect vector_effect = Effect::None;
    bool vector_written = false;
    if (step.vector_op) {
        const VectorOperands operands(scratch, step.vector_offsets);
        stage_vector_operands(step);
        Vec4Lanes* destination = nullptr;
        if (kWholeBatch && step.vector_in_place) {
            destination = target(step.vector_destination, step.is_export);
        }
        if (destination) {
            compute_in_place(step, operands, *destination);
            vector_written = true;
        } else {
            vector_effect = compute_vector(*step.vector_op, operands, step.vector_destination.mask,
                                           size_, count_, work_.vector_result);
        }
    }

    Effect scalar_effect = Effect::None;
    if (step.scalar_op) {
        for (unsigned staged = step.scalar_staged; staged != 0; staged &= staged - 1) {
            const auto i = static_cast<unsigned>(std::countr_zero(staged));
            stage_operand(step.scalar_sources[i], 0, work_.scalar_operands[i]);
        }
        const auto operand = [&](std::size_t i) -> const Lanes& {
            return *reinterpret_cast<const Lanes*>(scratch + step.scalar_offsets[i]);
        };
        const Destination& destination = step.scalar_destination;
        scalar_effect = compute_scalar(*step.scalar_op, operand(0), operand(1), work_.previous,
                                       size_, count_, work_.scalar_result);
        write(work_.previous, work_.scalar_result, destination.clamp, lanes);
    }

    if (vector_effect != Effect::None) apply(vector_effect, work_.vector_result[0], lanes);
    if (scalar_effect != Effect::None) apply(scalar_effect, work_.scalar_result, lanes);
    const unsigned vector_mask = vector_written ? 0 : step.vector_destination.mask;
    unsigned scalar_mask = step.scalar_destination.mask;
    if (kWholeBatch && step.scalar_to_register) {
        // The common case of a scalar result that goes to a register after the vector result.
        K17_CHECK(!step.is_export && !step.scalar_destination.clamp && vector_mask == 0);
        Vec4Lanes& to = registers_[register_number(step.scalar_destination.number,
                                                   step.scalar_destination.relative)];
        for (; scalar_mask != 0; scalar_mask &= scalar_mask - 1) {
            copy_lanes(size_, count_, work_.scalar_result, to[std::countr_zero(scalar_mask)]);
        }
    }
    if ((vector_mask | scalar_mask | step.export_zeros | step.export_ones) != 0) {
        write_results(step, lanes, vector_mask, scalar_mask);
    }
}

void MicrocodeExecutor::execute(const AluStep& step, LaneMask lanes) {
    execute_general<false>(step, lanes);
}

void MicrocodeExecutor::execute_whole_batch(const AluStep& step) {
    execute_general<true>(step, all_);
}

// The vector channels in `vector_mask` and the scalar ones in `scalar_mask` are still to write.
void MicrocodeExecutor::write_results(const AluStep& step, LaneMask lanes, unsigned vector_mask,
                                      unsigned scalar_mask) {
    const Destination& vector = step.vector_destination;
    const Destination& scalar = step.scalar_destination;
    Vec4Lanes* vector_target = target(vector, step.is_export);
    if (step.is_export && !vector_target) return;
    Vec4Lanes* scalar_target = step.is_export ? vector_target : target(scalar, false);

    const unsigned channels = vector_mask | scalar_mask | step.export_zeros | step.export_ones;
    for (unsigned i = 0; channels >> i; ++i) {
        if (has_channel(vector_mask, i)) {
            write((*vector_target)[i], work_.vector_result[step.broadcast ? 0 : i], vector.clamp,
                  lanes);
        }
        if (has_channel(scalar_mask, i)) {
            write((*scalar_target)[i], work_.scalar_result, scalar.clamp, lanes);
        }
        if (has_channel(step.export_zeros, i)) write((*vector_target)[i], work_.zero, false, lanes);
        if (has_channel(step.export_ones, i)) write((*vector_target)[i], work_.one, false, lanes);
    }
    if (vector_target == &work_.memory_data) {
        store_to_memory(vector.mask | scalar.mask | step.export_zeros | step.export_ones, lanes);
    }
}

void MicrocodeExecutor::apply(Effect effect, const Lanes& result, LaneMask lanes) {
    switch (effect) {
    case Effect::None:
        return;
    case Effect::SetPredicate:
        predicate_ = (predicate_ & ~lanes) | (zero_lanes(result, count_) & lanes);
        return;
    case Effect::Kill:
        killed_ |= ~zero_lanes(result, count_) & lanes;
        return;
    case Effect::RoundToAddress:
    case Effect::FloorToAddress:
        for (int lane = 0; lane < count_; ++lane) {
            if (!(lanes & lane_bit(lane))) continue;
            const float value = result[lane] + (effect == Effect::RoundToAddress ? 0.5f : 0.0f);
            work_.address[lane] =
                static_cast<std::int32_t>(std::floor(limit(value, -kAddressLimit, kAddressLimit)));
        }
    }
}

// The address export's x names the element; it comes from a literal, so all lanes agree on it.
void MicrocodeExecutor::store_to_memory(unsigned mask, LaneMask lanes) {
    lanes &= stage_->live;
    if (!stage_->memory || lanes == 0) return;
    const float element = work_.memory_address[0][std::countr_zero(lanes)];
    stage_->memory->store(static_cast<int>(limit(element, 0, kAddressLimit)), work_.memory_data,
                          mask, lanes);
}

void MicrocodeExecutor::execute(const FetchStep& step, LaneMask lanes) {
    std::array<const Lanes*, 3> coord{};
    for (unsigned i = 0; has_channel(step.source.positions_read, i); ++i) {
        coord[i] = &read(step.source, i, work_.vector_operands[0][i]);
    }

    // The sampler and the vertex inputs may write over the coordinates or the index they read.
    const FetchOp op = fetch::op(step.word);
    Vec4Lanes& result =
        step.fetches_in_place && lanes == all_
            ? registers_[register_number(step.destination.number, step.destination.relative)]
            : work_.vector_result;
    switch (op) {
    case FetchOp::Vertex:
        fetch_vertices(step, *coord[0], result);
        break;
    case FetchOp::Sample:
    case FetchOp::Sample3dNoise:
    case FetchOp::SampleShadowMap:
    case FetchOp::SampleMultisample:
    case FetchOp::GetComputedLod:
        sample(step.word, coord, result);
        break;
    case FetchOp::GetGradient:
        quad_gradients(coord, count_, result);
        break;
    case FetchOp::SetLod:
        return write(work_.lod, *coord[0], false, lanes);
    case FetchOp::SetGradientH:
    case FetchOp::SetGradientV: {
        auto& gradients =
            op == FetchOp::SetGradientV ? work_.vertical_gradients : work_.horizontal_gradients;
        for (std::size_t i = 0; i < coord.size(); ++i) write(gradients[i], *coord[i], false, lanes);
        return;
    }
    default:
        result = {};
    }
    write_fetched(step, result, lanes);
}

// Each channel of the destination takes a channel of the result, a constant, or nothing.
void MicrocodeExecutor::write_fetched(const FetchStep& step, const Vec4Lanes& result,
                                      LaneMask lanes) {
    if (step.destination.mask == 0) return;
    Vec4Lanes& to = registers_[register_number(step.destination.number, step.destination.relative)];
    if (&to == &result && step.selects_in_order) return;
    for (unsigned i = 0; i < kChannels; ++i) {
        const auto select = static_cast<FetchSelect>(step.word.get(fetch::destination_select(i)));
        if (select <= FetchSelect::W) {
            if (&to != &result) write(to[i], result[static_cast<int>(select)], false, lanes);
        } else if (select != FetchSelect::Keep) {
            write(to[i], select == FetchSelect::One ? work_.one : work_.zero, false, lanes);
        }
    }
}

void MicrocodeExecutor::fetch_vertices(const FetchStep& step, const Lanes& index,
                                       Vec4Lanes& out) const {
    if (!stage_->vertex_inputs) {
        out = {{work_.zero, work_.zero, work_.zero, work_.one}};
        return;
    }
    const bool round = !step.word.has(vertex_fetch::kIndexNotRounded);
    std::array<std::uint32_t, kLanes> indices;
    for (int lane = 0; lane < count_; ++lane) {
        const double value = limit(index[lane], 0, kIndexLimit);
        indices[lane] = static_cast<std::uint32_t>(round ? value + 0.5 : value);
    }
    stage_->vertex_inputs->fetch(static_cast<int>(step.word.get(fetch::kConstantIndex)),
                                 indices.data(), count_, out);
}

void MicrocodeExecutor::sample(const FetchInstruction& word,
                               const std::array<const Lanes*, 3>& coord, Vec4Lanes& out) const {
    namespace field = texture_fetch;
    SampleRequest request;
    request.coord = coord;
    request.unnormalized = word.has(field::kUnnormalized);
    request.mag_filter = filter_choice(word.get(field::kMagFilter));
    request.min_filter = filter_choice(word.get(field::kMinFilter));
    request.mip_filter = mip_choice(word.get(field::kMipFilter));
    for (std::size_t i = 0; i < coord.size(); ++i) {
        request.texel_offset[i] = texel_offset(word.get(field::kOffsets[i]));
        request.ddx[i] = &work_.horizontal_gradients[i];
        request.ddy[i] = &work_.vertical_gradients[i];
    }
    if (word.has(field::kRegisterLod)) request.lod = &work_.lod;
    // The query of the level computes it whether or not the word would sample by it.
    const bool asks_level = fetch::op(word) == FetchOp::GetComputedLod;
    if (word.has(field::kRegisterGradients)) {
        request.lod_source = LodSource::Gradients;
    } else if ((!word.has(field::kUseComputedLod) && !asks_level) || !stage_->has_derivatives) {
        request.lod_source = LodSource::Explicit;
    }
    const int slot = static_cast<int>(word.get(fetch::kConstantIndex));
    if (asks_level) return environment_.textures.level_of_detail(slot, request, count_, out);
    environment_.textures.sample(slot, request, count_, out);
}

}  // namespace k17::gpu::mc
