// A clause's steps, each ALU step by the executor of the path that the plan chose (plan.cpp), and
// the way of operands into the units and of results out of them. The plain executors run straight
// from the clause; the direct-write and the general executor share one body.
#include "executor.h"

#include <bit>
#include <cmath>
#include <cstddef>

#include "k17/check.h"
#include "placement.h"

namespace k17::gpu::mc {
namespace {

constexpr float kAddressLimit = 256;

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

// The modifiers' bits applied to each lane.
Float4 with_sign_bits(Float4 value, Uint4 kept, Uint4 flipped) {
    return std::bit_cast<Float4>((std::bit_cast<Uint4>(value) & kept) ^ flipped);
}

Int4 lanes_of_quad(QuadMask quad) {
    const auto lane = [quad](int n) { return -static_cast<std::int32_t>((quad >> n) & 1); };
    return Int4{lane(0), lane(1), lane(2), lane(3)};
}

}  // namespace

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
            } else if (alu->path == AluPath::Direct && lanes == all_) {
                execute_direct(*alu);
            } else if (lanes != 0) {
                execute(*alu, lanes);
            }
        } else {
            const auto& fetch = std::get<FetchStep>(step);
            if (const LaneMask lanes = lanes_for(fetch.predicate)) execute(fetch, lanes);
        }
    }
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

// The general executor, and with kDirect the direct-write one, which runs only where every lane
// of the batch writes and writes one half or both without the lane mask: the vector result
// computed in place, the scalar result copied straight to its register.
template <bool kDirect>
[[gnu::always_inline]] inline void MicrocodeExecutor::execute_general(const AluStep& step,
                                                                      LaneMask lanes) {
    const std::byte* const scratch = environment_.scratch;
    K17_CHECK(operands_placed(step, code_));
    K17_CHECK(!kDirect || (step.path == AluPath::Direct && lanes == all_));
    Effect vector_effect = Effect::None;
    bool vector_written = false;
    if (step.vector_op) {
        const VectorOperands operands(scratch, step.vector_offsets);
        stage_vector_operands(step);
        Vec4Lanes* destination = nullptr;
        if (kDirect && step.vector_in_place) {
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
    if (kDirect && step.scalar_to_register) {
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

void MicrocodeExecutor::execute_direct(const AluStep& step) { execute_general<true>(step, all_); }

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

}  // namespace k17::gpu::mc
