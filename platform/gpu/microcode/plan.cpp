// The choice of each ALU step's executor. Each condition says what the executor that asks it would
// otherwise get wrong; the executors check the same in the sanitizer builds.
#include "plan.h"

#include <algorithm>

#include "gpu/bypass.h"

namespace k17::gpu::mc {
namespace {

// The plain executors compute straight into the destination, which the decoder allows only for an
// operation that writes nothing but its masked channels and has no other effect, into a register
// or an export that is not by the loop index and that no source of the word sees written.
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

// The whole-batch executor differs from the general one only by these two writes.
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

constexpr PathCondition kWholeBatch[] = {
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

// In the order of AluPath, which is the order of the choice. The whole-batch path has no switch of
// its own: each of its two writes without the lane mask has one (`in_place` in the decoder,
// `direct_scalar_write` here), and the general path is where every switch leads.
constexpr PathChoice kChoices[] = {
    {AluPath::Plain, kPlain, &::gpu::Bypass::plain_executor},
    {AluPath::PlainScalar, kPlainScalar, &::gpu::Bypass::plain_scalar_executor},
    {AluPath::WholeBatch, kWholeBatch, nullptr},
    {AluPath::General, {}, nullptr},
};
static_assert(std::size(kChoices) == kAluPaths);

bool meets(const AluStep& step, std::span<const PathCondition> conditions) {
    return std::ranges::all_of(
        conditions, [&](const PathCondition& condition) { return condition.holds(step); });
}

}  // namespace

std::span<const PathCondition> path_conditions(AluPath path) {
    return kChoices[static_cast<std::size_t>(path)].conditions;
}

std::span<const PathCondition> scalar_to_register_conditions() { return kScalarToRegister; }

void choose_path(AluStep& step, const ::gpu::Bypass& bypass) {
    // The whole-batch path's condition asks this first.
    step.scalar_to_register = !bypass.direct_scalar_write && meets(step, kScalarToRegister);
    for (const PathChoice& choice : kChoices) {
        if (choice.bypassed && bypass.*choice.bypassed) continue;
        if (!meets(step, choice.conditions)) continue;
        step.path = choice.path;
        return;
    }
}

}  // namespace k17::gpu::mc
