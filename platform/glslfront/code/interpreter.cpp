// Runs the code that the generator wrote on a batch: each instruction is decoded once and applied
// to all lanes by a loop that the host compiler vectorises.
#include "code/interpreter.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace k17::glsl {
namespace {

using gpu::LaneMask;
using gpu::Lanes;

static_assert(kPortPosition == kRowComponents * gpu::kMaxVaryings);

// How many instructions the loops may repeat in one batch; after that each loop ends at its next
// turn. Once a batch has run out, the rest of the draw gets far fewer, or it would take hours.
constexpr int kStepLimit = 1 << 22;
constexpr int kStepLimitAfterOverrun = 1 << 12;

// Discarded and uncovered pixels run only for their neighbours' derivatives, on values that the
// shader never meant to loop over. They get this many turns of their own in one batch, so that they
// cannot use up the steps of the live ones.
constexpr int kIdleTurnLimit = 256;

// Lanes are processed in whole blocks, which leaves the vectorised loops without remainders.
constexpr int kBlockLanes = 8;
static_assert(gpu::kLanes % kBlockLanes == 0);

// The start of the scratch memory; the registers follow.
struct alignas(Lanes) DrawState {
    DrawRecord record;
};

// Four lanes, where the host takes them in one instruction (kInOrderQuads).
using Quad = float __attribute__((vector_size(16), may_alias));

// Sums and products keep their operands' order, four lanes at a time where the host has the
// instructions for it; the other operations vectorise as they are.
constexpr bool in_order_by_quads(Op op) {
    return kInOrderQuads && (op == Op::Add || op == Op::Multiply || op == Op::MultiplyAdd);
}

template <Op kOp>
[[gnu::always_inline]] inline void quads_in_order(float* out, const float* a, const float* b,
                                                  const float* c, int count) {
    if constexpr (in_order_by_quads(kOp)) {
        constexpr size_t kAlignment = alignof(Lanes);
        constexpr int kQuadLanes = sizeof(Quad) / sizeof(float);
        static_assert(kAlignment % alignof(Quad) == 0 && kBlockLanes % kQuadLanes == 0);
        Quad* const to = reinterpret_cast<Quad*>(std::assume_aligned<kAlignment>(out));
        const Quad* const x = reinterpret_cast<const Quad*>(std::assume_aligned<kAlignment>(a));
        const Quad* const y = reinterpret_cast<const Quad*>(std::assume_aligned<kAlignment>(b));
        const Quad* const z = reinterpret_cast<const Quad*>(std::assume_aligned<kAlignment>(c));
        const int quads = (count + kBlockLanes - 1) / kBlockLanes * (kBlockLanes / kQuadLanes);
        for (int i = 0; i < quads; ++i) {
            if constexpr (kOp == Op::Add) {
                to[i] = add_in_order(x[i], y[i]);
            } else if constexpr (kOp == Op::Multiply) {
                to[i] = multiply_in_order(x[i], y[i]);
            } else {
                to[i] = add_in_order(multiply_in_order(x[i], y[i]), z[i]);
            }
        }
    }
}

// Registers are aligned as Lanes are.
template <Op kOp>
void for_each_lane(float* __restrict out, const float* a, const float* b, const float* c,
                   int count) {
    if constexpr (in_order_by_quads(kOp)) return quads_in_order<kOp>(out, a, b, c, count);
    for (int block = 0; block < count; block += kBlockLanes) {
        for (int i = block; i < block + kBlockLanes; ++i) out[i] = compute<kOp>(a[i], b[i], c[i]);
    }
}

void move_where(float* __restrict out, const float* mask, const float* value, int count) {
    for (int block = 0; block < count; block += kBlockLanes) {
        for (int i = block; i < block + kBlockLanes; ++i) {
            out[i] = compute<Op::Select>(mask[i], value[i], out[i]);
        }
    }
}

// A full batch runs the cheap arithmetic through these: with the count fixed at every lane, the
// loop unrolls completely, and with the registers resolved once a program, an instruction costs one
// call. Lanes past the live ones are computed too, as the general loops do.
using FullBatchKernel = void (*)(float* out, const float* a, const float* b, const float* c);

// `out` may be one of the operands: each lane is read before it is written. Registers are aligned
// as Lanes are, which lets an operand come straight from memory.
template <Op kOp>
void full_batch_kernel(float* __restrict out, const float* a, const float* b, const float* c) {
    if constexpr (in_order_by_quads(kOp)) return quads_in_order<kOp>(out, a, b, c, gpu::kLanes);
    constexpr size_t kAlignment = alignof(Lanes);
    float* const to = std::assume_aligned<kAlignment>(out);
    const float* const x = std::assume_aligned<kAlignment>(a);
    const float* const y = std::assume_aligned<kAlignment>(b);
    const float* const z = std::assume_aligned<kAlignment>(c);
    for (int i = 0; i < gpu::kLanes; ++i) to[i] = compute<kOp>(x[i], y[i], z[i]);
}

// Whatever calls the host's maths library lane by lane gains nothing from the kernels, and would
// only grow the code.
constexpr bool calls_per_lane(Op op) {
    switch (op) {
    case Op::Sin:
    case Op::Cos:
    case Op::Tan:
    case Op::Asin:
    case Op::Acos:
    case Op::Atan:
    case Op::Atan2:
    case Op::Exp:
    case Op::Log:
    case Op::Exp2:
    case Op::Log2:
    case Op::Pow:
        return true;
    default:
        return false;
    }
}

// A move where a mask holds is a selection between the value and the register's own.
constexpr FullBatchKernel full_batch_kernel_for(Op op) {
    if (op == Op::MoveWhere) return full_batch_kernel<Op::Select>;
    if (calls_per_lane(op)) return nullptr;
    switch (op) {
#define K17_GLSL_KERNEL_CASE(name, formula) \
    case Op::name:                          \
        return full_batch_kernel<Op::name>;
        K17_GLSL_ARITHMETIC(K17_GLSL_KERNEL_CASE)
#undef K17_GLSL_KERNEL_CASE
    default:
        return nullptr;
    }
}

// What a full batch does at one instruction of the body: a kernel on registers resolved once, as
// byte offsets into the registers, or, without a kernel, the general code. `next_kernel` lets the
// general code run up to the next kernel with one comparison an instruction, rather than look at
// each step on its way.
struct FullBatchStep {
    FullBatchKernel kernel = nullptr;
    uint32_t next_kernel = 0;  // the first step from this one on that has a kernel, or the last
    std::array<uint32_t, 4> offsets{};  // of the result, then of a, b and c
};

uint32_t offset_of(Register r) { return static_cast<uint32_t>(std::max(r, 0)) * sizeof(Lanes); }

// One step for each instruction of the body, and a last one without a kernel, which ends each run
// of kernels. An absent operand gives some register, which the operation ignores.
std::vector<FullBatchStep> plan_full_batches(const Code& code) {
    std::vector<FullBatchStep> plan(code.body.size() + 1);
    for (size_t i = 0; i < code.body.size(); ++i) {
        const Instruction& instruction = code.body[i];
        FullBatchStep& step = plan[i];
        step.kernel = full_batch_kernel_for(instruction.op);
        if (!step.kernel) continue;
        step.offsets = {offset_of(instruction.out[0]), offset_of(instruction.in[0]),
                        offset_of(instruction.in[1]), offset_of(instruction.in[2])};
        if (instruction.op == Op::MoveWhere) step.offsets[3] = step.offsets[0];
    }
    uint32_t next_kernel = static_cast<uint32_t>(code.body.size());
    for (size_t i = plan.size(); i-- > 0;) {
        if (plan[i].kernel) next_kernel = static_cast<uint32_t>(i);
        plan[i].next_kernel = next_kernel;
    }
    return plan;
}

// Registers that hold one value in every lane of every batch of a draw: written only by the code
// that runs once a draw, which runs on every lane at once, from literals, uniforms and other such
// registers. An absent operand reads some register that the operation ignores. The generator's
// set-up code reads only what it wrote itself and holds no masked moves, so it is the body's writes
// that decide: the allocator hands the body registers that the set-up code used.
std::vector<bool> same_in_every_lane(const Code& code) {
    std::vector<bool> same(static_cast<size_t>(std::max(code.register_count, 1)), false);
    const auto agrees = [&same](Register r) { return r == kNoRegister || same[r]; };
    for (const Instruction& instruction : code.setup) {
        // A move where a mask holds keeps the register's own value elsewhere.
        const bool agree = std::ranges::all_of(instruction.in, agrees) &&
                           (instruction.op != Op::MoveWhere || agrees(instruction.out[0]));
        for (const Register r : instruction.out) {
            if (r != kNoRegister) same[r] = agree;
        }
    }
    for (const Instruction& instruction : code.body) {
        for (const Register r : instruction.out) {
            if (r != kNoRegister) same[r] = false;
        }
    }
    return same;
}

// `neighbour` is the distance between the two lanes of a quad that are compared.
void differentiate(Lanes& out, const Lanes& in, int neighbour, int count) {
    for (int i = 0; i < count; ++i) out[i] = in[i | neighbour] - in[i & ~neighbour];
}

bool holds_anywhere(const Lanes& mask, int count) {
    int found = 0;
    for (int i = 0; i < count; ++i) found |= mask[i] != 0;
    return found != 0;
}

bool holds_in_any_of(const Lanes& mask, LaneMask lanes) {
    for (; lanes != 0; lanes &= lanes - 1) {
        if (mask[std::countr_zero(lanes)] != 0) return true;
    }
    return false;
}

// Lanes that are not running may hold anything, NaN included.
int clamp_to_index(float value, int last) {
    return static_cast<int>(value > 0 ? std::min(value, static_cast<float>(last)) : 0);
}

Lanes& port(gpu::VertexBatch& batch, int number) {
    if (number < kPortPosition)
        return batch.varyings[number / kRowComponents][number % kRowComponents];
    return number == kPortPointSize ? batch.point_size : batch.position[number - kPortPosition];
}

Lanes& port(gpu::FragmentBatch& batch, int number) {
    if (number == kPortFogFactor) return batch.fog_factor;
    if (number >= kPortColor) return batch.color[number - kPortColor];
    if (number >= kPortLineCoord) return batch.line_coord[number - kPortLineCoord];
    if (number >= kPortPointCoord) return batch.point_coord[number - kPortPointCoord];
    if (number == kPortFrontFacing) return batch.front_facing;
    if (number >= kPortFragCoord) return batch.frag_coord[number - kPortFragCoord];
    return batch.varyings[number / kRowComponents][number % kRowComponents];
}

// Runs one stage's GLSL code: its registers during a draw, and the instructions that are the same
// in both stages.
class GlslExecutor {
public:
    // `plan` is the code's plan_full_batches, `same` its same_in_every_lane.
    GlslExecutor(const Code& code, std::span<const FullBatchStep> plan,
                 const std::vector<bool>& same, const gpu::Environment& environment, int count)
        : code_(code),
          plan_(plan),
          same_in_every_lane_(same),
          environment_(environment),
          registers_(reinterpret_cast<Lanes*>(environment.scratch + sizeof(DrawState))),
          count_(count),
          // The kernels know no count but the whole batch's.
          full_batch_(count == gpu::kLanes && !code.bypass.full_batch) {}

    static bool overrun(const gpu::Environment& environment) {
        return reinterpret_cast<const DrawState*>(environment.scratch)->record.step_limit ==
               kStepLimitAfterOverrun;
    }

    static size_t scratch_size(const Code& code) {
        return sizeof(DrawState) + sizeof(Lanes) * std::max(code.register_count, 1);
    }

    void run_setup() {
        record() = {.step_limit = kStepLimit, .paths = code_.paths};
        for (const Instruction& instruction : code_.setup) execute(instruction);
    }

    template <class Batch>
    void run_body(Batch& batch) {
        int steps_left = record().step_limit;
        const int end = static_cast<int>(code_.body.size());
        // Where the next run of kernels starts; each jump finds it again from where it lands.
        int kernels_at = kernels_from(0, end);
        for (int next = 0; next < end;) {
            if (next == kernels_at) {
                next = run_kernels(next);
                kernels_at = kernels_from(next, end);
                if (next == end) break;
            }
            const Instruction& instruction = code_.body[next++];
            switch (instruction.op) {
            case Op::Input:
                copy(result(instruction), port(batch, instruction.detail));
                break;
            case Op::Output:
                copy(port(batch, instruction.detail), operand(instruction, 0));
                break;
            case Op::Sample:
                sample(instruction);
                break;
            case Op::FetchAttribute:
            case Op::Discard:
                execute_for_stage(instruction, batch);
                break;
            case Op::JumpIfNone:
                if (!holds_anywhere(operand(instruction, 0), count_)) {
                    next = instruction.detail;
                    kernels_at = kernels_from(next, end);
                }
                break;
            case Op::LeaveLoop:
                if (!takes_turn(operand(instruction, 0), batch.live)) {
                    next = instruction.detail;
                    kernels_at = kernels_from(next, end);
                }
                break;
            case Op::Repeat:
                steps_left = std::max(steps_left - (next - instruction.detail), 0);
                if (steps_left > 0) {
                    next = instruction.detail;
                    kernels_at = kernels_from(next, end);
                }
                break;
            default:
                execute(instruction);
            }
        }
        if (steps_left == 0) record().step_limit = kStepLimitAfterOverrun;
    }

private:
    // The first step from `next` on that runs a kernel, or `end` where none will.
    int kernels_from(int next, int end) const {
        return full_batch_ ? static_cast<int>(plan_[next].next_kernel) : end;
    }

    // From `next` up to the first step that has no kernel; gives that step.
    int run_kernels(int next) {
        std::byte* const base = reinterpret_cast<std::byte*>(registers_);
        const auto lanes = [base](uint32_t offset) {
            return reinterpret_cast<float*>(base + offset);
        };
        const int first = next;
        for (const FullBatchStep* step = &plan_[next]; step->kernel; ++step, ++next) {
            step->kernel(lanes(step->offsets[0]), lanes(step->offsets[1]), lanes(step->offsets[2]),
                         lanes(step->offsets[3]));
        }
        took(Path::KernelStep, static_cast<uint32_t>(next - first));
        return next;
    }

    DrawRecord& record() { return reinterpret_cast<DrawState*>(environment_.scratch)->record; }
    void took(Path path, uint32_t times = 1) { count(record().paths, path, times); }
    Lanes& result(const Instruction& instruction) { return registers_[instruction.out[0]]; }

    // An absent operand gives some register, which the operation ignores.
    const Lanes& operand(const Instruction& instruction, int index) const {
        return registers_[std::max(instruction.in[index], 0)];
    }

    const Lanes* optional_operand(const Instruction& instruction, int index) const {
        return instruction.in[index] == kNoRegister ? nullptr : &operand(instruction, index);
    }

    bool takes_turn(const Lanes& mask, LaneMask live) {
        if (!holds_anywhere(mask, count_)) return false;
        return holds_in_any_of(mask, live) || ++idle_turns_ <= kIdleTurnLimit;
    }

    void copy(Lanes& to, const Lanes& from) const { std::copy_n(from.v, count_, to.v); }

    void deliver(const Instruction& instruction, const gpu::Vec4Lanes& values) {
        for (size_t i = 0; i < instruction.out.size(); ++i) {
            if (instruction.out[i] != kNoRegister) copy(registers_[instruction.out[i]], values[i]);
        }
    }

    void execute(const Instruction& instruction) {
        Lanes& out = registers_[std::max(instruction.out[0], 0)];
        const Lanes& a = operand(instruction, 0);
        const Lanes& b = operand(instruction, 1);
        const Lanes& c = operand(instruction, 2);
        switch (instruction.op) {
#define K17_GLSL_OP_CASE(name, formula) \
    case Op::name:                      \
        return for_each_lane<Op::name>(out.v, a.v, b.v, c.v, count_);
            K17_GLSL_ARITHMETIC(K17_GLSL_OP_CASE)
#undef K17_GLSL_OP_CASE
        case Op::Literal:
            return std::fill(out.v, out.v + gpu::kLanes, std::bit_cast<float>(instruction.detail));
        case Op::LoadUniform:
            return std::fill(out.v, out.v + gpu::kLanes,
                             environment_.constants[instruction.detail]);
        case Op::GatherUniform:
            return gather(out, &code_.uniform_addresses[instruction.detail], a);
        case Op::MoveWhere:
            return move_where(out.v, a.v, b.v, count_);
        case Op::DerivativeX:
            return differentiate(out, a, gpu::kQuadRight, count_);
        case Op::DerivativeY:
            return differentiate(out, a, gpu::kQuadBelow, count_);
        case Op::Sample:
            return sample(instruction);
        default:
            return;
        }
    }

    void gather(Lanes& out, const int* addresses, const Lanes& index) const {
        const int last = addresses[-1];
        for (int i = 0; i < count_; ++i) {
            out[i] = environment_.constants[addresses[clamp_to_index(index[i], last)]];
        }
    }

    void sample(const Instruction& instruction) {
        gpu::SampleRequest request;
        for (size_t i = 0; i < request.coord.size(); ++i) {
            request.coord[i] =
                optional_operand(instruction, kSampleCoordinates + static_cast<int>(i));
        }
        request.lod = optional_operand(instruction, kSampleLod);
        if (static_cast<SampleLod>(instruction.detail) == SampleLod::Explicit) {
            request.lod_source = gpu::LodSource::Explicit;
        }

        const Lanes& slots = operand(instruction, kSampleSlot);
        gpu::Vec4Lanes texels;
        environment_.textures.sample(slot_of(slots[0]), request, count_, texels);
        deliver(instruction, texels);

        // A slot that the per-draw code chose is the same in every lane, and needs no search.
        const bool chosen_once = same_in_every_lane_[std::max(instruction.in[kSampleSlot], 0)];
        int mixed = 0;
        if (!chosen_once) {
            for (int i = 0; i < count_; ++i) mixed |= slots[i] != slots[0];
        }
        if (mixed || code_.bypass.one_sampler_slot) {
            took(Path::SlotSearched);
            sample_other_slots(instruction, request, slots);
        } else {
            took(chosen_once ? Path::SlotChosenOnce : Path::SlotAgreed);
        }
    }

    static int slot_of(float value) { return clamp_to_index(value, gpu::kMaxTextureSlots - 1); }

    // An array of samplers was indexed differently from lane to lane.
    void sample_other_slots(const Instruction& instruction, const gpu::SampleRequest& request,
                            const Lanes& slots) {
        LaneMask done = 0;
        for (int first = 1; first < count_; ++first) {
            const int slot = slot_of(slots[first]);
            if (slot == slot_of(slots[0]) || (done & gpu::lane_bit(first))) continue;
            gpu::Vec4Lanes texels;
            environment_.textures.sample(slot, request, count_, texels);
            for (int lane = first; lane < count_; ++lane) {
                if (slot_of(slots[lane]) != slot) continue;
                done |= gpu::lane_bit(lane);
                for (size_t i = 0; i < instruction.out.size(); ++i) {
                    if (instruction.out[i] != kNoRegister)
                        registers_[instruction.out[i]][lane] = texels[i][lane];
                }
            }
        }
    }

    void execute_for_stage(const Instruction& fetch, gpu::VertexBatch& batch) {
        gpu::Vec4Lanes values;
        batch.inputs->fetch(fetch.detail, batch.index.data(), count_, values);
        deliver(fetch, values);
    }

    void execute_for_stage(const Instruction& discard, gpu::FragmentBatch& batch) const {
        const Lanes& mask = operand(discard, 0);
        for (int i = 0; i < count_; ++i) batch.live &= ~(LaneMask{mask[i] != 0} << i);
    }

    const Code& code_;
    std::span<const FullBatchStep> plan_;
    const std::vector<bool>& same_in_every_lane_;
    const gpu::Environment& environment_;
    Lanes* registers_;
    int count_;
    bool full_batch_;
    int idle_turns_ = 0;
};

template <class Traits, class Batch>
class InterpretedProgram final : public gpu::Program<Traits, Batch> {
public:
    InterpretedProgram(Code code, const Traits& traits)
        : code_(std::move(code)),
          plan_(plan_full_batches(code_)),
          same_in_every_lane_(same_in_every_lane(code_)),
          traits_(traits) {}

    const Traits& traits() const override { return traits_; }
    size_t scratch_size() const override { return GlslExecutor::scratch_size(code_); }

    void prepare(const gpu::Environment& environment) const override {
        GlslExecutor(code_, plan_, same_in_every_lane_, environment, gpu::kLanes).run_setup();
    }

    void run(const gpu::Environment& environment, Batch& batch) const override {
        GlslExecutor(code_, plan_, same_in_every_lane_, environment, batch.count).run_body(batch);
    }

    bool out_of_steps(const gpu::Environment& environment) const override {
        return GlslExecutor::overrun(environment);
    }

private:
    Code code_;
    std::vector<FullBatchStep> plan_;
    std::vector<bool> same_in_every_lane_;
    Traits traits_;
};

bool uses(const Code& code, Op op, int first_detail, int details = 1) {
    return std::ranges::any_of(code.body, [&](const Instruction& instruction) {
        return instruction.op == op && instruction.detail >= first_detail &&
               instruction.detail < first_detail + details;
    });
}

}  // namespace

std::shared_ptr<const gpu::VertexProgram> make_vertex_program(Code code) {
    const gpu::VertexTraits traits{.writes_point_size = uses(code, Op::Output, kPortPointSize)};
    return std::make_shared<InterpretedProgram<gpu::VertexTraits, gpu::VertexBatch>>(
        std::move(code), traits);
}

std::shared_ptr<const gpu::FragmentProgram> make_fragment_program(Code code) {
    gpu::FragmentTraits traits;
    for (const Instruction& instruction : code.body) {
        if (instruction.op == Op::Input && instruction.detail < kPortPosition) {
            const int row = instruction.detail / kRowComponents;
            traits.varying_components[row] |= 1 << instruction.detail % kRowComponents;
        }
    }
    // Each input's ports run up to the next one's.
    traits.reads_frag_coord =
        uses(code, Op::Input, kPortFragCoord, kPortFrontFacing - kPortFragCoord);
    traits.reads_front_facing = uses(code, Op::Input, kPortFrontFacing);
    traits.reads_point_coord =
        uses(code, Op::Input, kPortPointCoord, kPortLineCoord - kPortPointCoord);
    traits.reads_line_coord = uses(code, Op::Input, kPortLineCoord, kPortColor - kPortLineCoord);
    traits.may_discard = uses(code, Op::Discard, 0);
    traits.writes_fog_factor = uses(code, Op::Output, kPortFogFactor);
    return std::make_shared<InterpretedProgram<gpu::FragmentTraits, gpu::FragmentBatch>>(
        std::move(code), traits);
}

}  // namespace k17::glsl
