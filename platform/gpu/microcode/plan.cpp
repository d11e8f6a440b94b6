// The plan of each step: computing in place, the kernels of an in-place step, the lanes that a draw
// clears, and the choice of each ALU step's executor. Each condition says what would otherwise go
// wrong; the executors check what they rely on in the sanitizer builds.
#include "plan.h"

#include <algorithm>

#include "arithmetic.h"
#include "gpu/bypass.h"
#include "placement.h"

namespace k17::gpu::mc {
namespace {

// Computing in place. Where every lane of the batch writes, a step may compute straight into its
// destination, and save the copy out of the result lanes, when nothing can tell that from computing
// apart and writing afterwards: the destination ends holding just what the masked write would have
// left, it is the same place throughout the step, and nothing that the step reads there is written
// before it has been read. The rules below say how each kind of step meets that; the executors ask
// on each batch whether every lane writes.

// Operations whose whole result is one value and which do nothing else with it.
bool is_plain_broadcast(VectorOp op) {
    return op == VectorOp::Dot4 || op == VectorOp::Dot3 || op == VectorOp::Dot2Add ||
           op == VectorOp::Max4;
}

// Whether writing `mask` of register `number` can change what `source` reads. The channels of a
// vector operation go from x to w, each reading position i of the sources after the channels
// before it were written; `in_order` says that the source is read that way.
bool may_see_write(const Operand& source, std::uint32_t number, unsigned mask, bool in_order) {
    if (source.bank != Bank::Register || source.positions_read == 0) return false;
    if (source.indexing != Indexing::None) return true;
    if (source.number != number) return false;
    for (unsigned i = 0; i < kChannels; ++i) {
        if (!has_channel(source.positions_read, i)) continue;
        const unsigned channel = source.channel[i];
        if (has_channel(mask, channel) && (!in_order || channel < i)) return true;
    }
    return false;
}

// The vector half: an operation that writes only its masked channels and has no other effect (a
// broadcast that only spreads its value, nothing that cubes, measures a distance, kills or sets
// the predicate or the address), into a register or an export that is not by the loop index and
// that no source of the word sees written. The memory exports are stored by the masked write.
bool may_compute_in_place(const AluStep& step) {
    if (!step.vector_op) return false;
    const VectorOp op = *step.vector_op;
    const bool broadcast = is_broadcast(op);
    if ((broadcast && !is_plain_broadcast(op)) || op == VectorOp::Cube || op == VectorOp::Dst) {
        return false;
    }
    const Destination& destination = step.vector_destination;
    if (destination.relative || destination.mask == 0) return false;
    if (step.is_export) {
        return destination.number != kExportMemoryAddress &&
               destination.number != kExportMemoryData;
    }
    // A broadcast is not read in order: it writes its first channel while it still reads the
    // later positions (the maximum of four takes them one after another).
    const auto seen = [&](bool in_order) {
        return [&, in_order](const Operand& source) {
            return may_see_write(source, destination.number, destination.mask, in_order);
        };
    };
    return std::ranges::none_of(step.vector_sources, seen(!broadcast)) &&
           (!step.scalar_op || std::ranges::none_of(step.scalar_sources, seen(false)));
}

FetchSelect destination_select(const FetchStep& step, unsigned channel) {
    return static_cast<FetchSelect>(step.word.get(fetch::destination_select(channel)));
}

// A fetch: a vertex fetch has read its index before it writes, and a sample that reads nothing of
// its destination may write it while it still reads coordinates from every lane; the other fetches
// give their result elsewhere first. The whole result lands in the destination, so each channel
// there must take the same channel of the result, or a constant that is written after it.
bool may_fetch_in_place(const FetchStep& step) {
    const FetchOp op = fetch::op(step.word);
    const bool apart = !step.destination.relative && step.source.indexing == Indexing::None &&
                       step.destination.number != step.source.number;
    if (op != FetchOp::Vertex &&
        !(op >= FetchOp::Sample && op <= FetchOp::SampleMultisample && apart)) {
        return false;
    }
    for (unsigned channel = 0; channel < kChannels; ++channel) {
        const FetchSelect select = destination_select(step, channel);
        if (static_cast<unsigned>(select) != channel && select != FetchSelect::Zero &&
            select != FetchSelect::One) {
            return false;
        }
    }
    return true;
}

void plan_fetch(FetchStep& step, const ::gpu::Bypass& bypass) {
    step.selects_in_order = true;
    for (unsigned channel = 0; channel < kChannels; ++channel) {
        step.selects_in_order &=
            static_cast<unsigned>(destination_select(step, channel)) == channel;
    }
    step.fetches_in_place = !bypass.in_place && may_fetch_in_place(step);
}

// The kernels of an in-place step. Constants are the same in every lane, unless an index picks
// them lane by lane, so a product's constant factor and whether it is zero are found once.
std::array<InPlaceKernel, kBatchSizes> kernels_of(const AluStep& step,
                                                  const ::gpu::Bypass& bypass) {
    const auto uniform = [&](unsigned slot) {
        const Operand& source = step.vector_sources[slot];
        return !bypass.uniform_factors && source.bank != Bank::Register &&
               source.indexing == Indexing::None;
    };
    const UniformSource uniform_source = uniform(1)   ? UniformSource::Second
                                         : uniform(0) ? UniformSource::First
                                                      : UniformSource::None;
    return in_place_kernels(*step.vector_op, uniform_source);
}

// The register lanes that a draw fills with zeros when it first has them.
void list_unset_lanes(Code& code) {
    for (std::uint32_t number = 0; number < code.register_count; ++number) {
        const unsigned channels = code.unset_channels[number];
        for (unsigned channel = 0; channel < kChannels; ++channel) {
            if (has_channel(channels, channel)) {
                code.unset_lanes.push_back(
                    static_cast<std::uint16_t>(kChannels * number + channel));
            }
        }
    }
}

// The executors' conditions.

// The plain executors have no result lanes: they compute the vector half in place.
bool vector_in_place(const AluStep& step) { return step.vector_in_place; }

// The plain executors and the straight scalar write find their register's lanes at an offset
// planned once; an export goes to the place that the stage gives it, with its ones and zeros.
bool to_a_register(const AluStep& step) { return !step.is_export; }

// The plain executor runs the vector half alone.
bool no_scalar(const AluStep& step) { return !step.scalar_op; }

bool a_scalar(const AluStep& step) { return step.scalar_op.has_value(); }

// The plain scalar executor puts no operand together: it reads each where it lies.
bool scalar_operands_placed(const AluStep& step) { return step.scalar_staged == 0; }
bool vector_operands_placed(const AluStep& step) { return step.vector_staged == 0; }

// A register by the loop index is a different one in each loop pass.
bool scalar_register_fixed(const AluStep& step) { return !step.scalar_destination.relative; }

// The plain scalar executor and the straight write copy the result as it is, to the previous
// value and to the register alike.
bool scalar_unclamped(const AluStep& step) { return !step.scalar_destination.clamp; }

// Beside a scalar operation, the plain scalar executor computes the vector half in place or not
// at all.
bool vector_none_or_in_place(const AluStep& step) {
    return !step.vector_op || step.vector_in_place;
}

bool scalar_writes(const AluStep& step) {
    return step.scalar_op && step.scalar_destination.mask != 0;
}

// The masked write puts each channel's vector result before its scalar one, so a channel that both
// halves write ends with the scalar's. Written straight, ahead of the masked write, the scalar
// result must find the vector's channels written already: in place, or none.
bool no_vector_channels_left(const AluStep& step) {
    return step.vector_destination.mask == 0 || step.vector_in_place;
}

// The direct-write executor differs from the general one only by these two writes.
bool a_half_without_the_mask(const AluStep& step) {
    return step.vector_in_place || step.scalar_to_register;
}

constexpr PathCondition kPlain[] = {
    {"the vector result computed in place", vector_in_place},
    {"a register destination", to_a_register},
    {"no scalar operation", no_scalar},
};

constexpr PathCondition kPlainScalar[] = {
    {"a scalar operation", a_scalar},
    {"scalar operands where they lie", scalar_operands_placed},
    {"a register destination", to_a_register},
    {"a scalar register not by the loop index", scalar_register_fixed},
    {"an unclamped scalar result", scalar_unclamped},
    {"no vector operation, or one computed in place", vector_none_or_in_place},
    {"vector operands where they lie", vector_operands_placed},
};

constexpr PathCondition kDirect[] = {
    {"a half written without the lane mask", a_half_without_the_mask},
};

constexpr PathCondition kScalarToRegister[] = {
    {"a scalar result to write", scalar_writes},
    {"a register destination", to_a_register},
    {"an unclamped scalar result", scalar_unclamped},
    {"no vector channel left to the masked write", no_vector_channels_left},
};

struct PathChoice {
    AluPath path;
    std::span<const PathCondition> conditions;
    bool ::gpu::Bypass::*bypassed;
};

// In the order of AluPath, which is the order of the choice. The direct-write path has no switch
// of its own: each of its two writes without the lane mask has one (`in_place` for the vector
// result computed in place, `direct_scalar_write` for the scalar one), and the general path is
// where every switch leads.
constexpr PathChoice kChoices[] = {
    {AluPath::Plain, kPlain, &::gpu::Bypass::plain_executor},
    {AluPath::PlainScalar, kPlainScalar, &::gpu::Bypass::plain_scalar_executor},
    {AluPath::Direct, kDirect, nullptr},
    {AluPath::General, {}, nullptr},
};
static_assert(std::size(kChoices) == kAluPaths);

bool meets(const AluStep& step, std::span<const PathCondition> conditions) {
    return std::ranges::all_of(
        conditions, [&](const PathCondition& condition) { return condition.holds(step); });
}

// Sets step.path and step.scalar_to_register; the step's operands must already be placed.
void choose_path(AluStep& step, const ::gpu::Bypass& bypass) {
    // The direct-write path's condition asks this first.
    step.scalar_to_register = !bypass.direct_scalar_write && meets(step, kScalarToRegister);
    for (const PathChoice& choice : kChoices) {
        if (choice.bypassed && bypass.*choice.bypassed) continue;
        if (!meets(step, choice.conditions)) continue;
        step.path = choice.path;
        return;
    }
}

void plan_alu(AluStep& step, Code& code, const MicrocodeConstants& constants,
              const ::gpu::Bypass& bypass) {
    step.vector_in_place = !bypass.in_place && may_compute_in_place(step);
    if (step.vector_in_place) step.in_place_kernels = kernels_of(step, bypass);
    place_operands(step, code, constants, bypass);
    choose_path(step, bypass);
}

}  // namespace

void plan_program(Code& code, const MicrocodeConstants& constants) {
    // The switches are read once, here, so that a program runs the same code in every draw.
    const ::gpu::Bypass& bypass = ::gpu::bypass();
    code.batch_size_code = !bypass.sized_batches;
    list_unset_lanes(code);
    for (Step& any : code.steps) {
        if (auto* fetch = std::get_if<FetchStep>(&any)) {
            plan_fetch(*fetch, bypass);
        } else {
            plan_alu(std::get<AluStep>(any), code, constants, bypass);
        }
    }
}

std::span<const PathCondition> path_conditions(AluPath path) {
    return kChoices[static_cast<std::size_t>(path)].conditions;
}

std::span<const PathCondition> scalar_to_register_conditions() { return kScalarToRegister; }

}  // namespace k17::gpu::mc
