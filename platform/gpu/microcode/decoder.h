// Microcode unpacked once, when a program is made, into the steps that MicrocodeExecutor runs. The
// plan (plan.h) then fills in how each step runs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "gpu/format.h"
#include "gpu/lanes.h"
#include "microcode.h"

namespace k17::gpu::mc {

using namespace k17::microcode;

inline constexpr unsigned kChannelW = 3;

constexpr bool has_channel(unsigned mask, unsigned channel) { return (mask >> channel) & 1u; }

enum class Bank : std::uint8_t { Register, Constant, Literal };
enum class Indexing : std::uint8_t { None, LoopIndex, AddressRegister };

struct Operand {
    Bank bank = Bank::Register;
    Indexing indexing = Indexing::None;
    std::uint8_t number = 0;
    bool absolute = false;
    bool negate = false;
    std::array<std::uint8_t, kChannels> channel{};  // the source channel behind each position
    std::uint8_t positions_read = 0;                // bit i: the operation uses channel[i]
};

struct Destination {
    std::uint8_t number = 0;
    std::uint8_t mask = 0;
    bool relative = false;
    bool clamp = false;
};

// Whether `op` gives one value for all channels. It then leaves that value in channel 0.
constexpr bool is_broadcast(VectorOp op) {
    return op >= VectorOp::Dot4 && op != VectorOp::Cube && op != VectorOp::Dst;
}

// Batch sizes with code of their own, where loops over the lanes unroll whole: a lone quad, the
// batch of a lone triangle, and a full batch, the common case of a large draw.
enum class BatchSize : std::uint8_t { Any, OneQuad, Full };
inline constexpr std::size_t kBatchSizes = 3;

constexpr BatchSize batch_size(int count) {
    if (count == kQuadLanes) return BatchSize::OneQuad;
    return count == kLanes ? BatchSize::Full : BatchSize::Any;
}

class VectorOperands;
using InPlaceKernel = void (*)(const VectorOperands& operands, unsigned mask, int count,
                               Vec4Lanes& out);

// Byte offsets into the scratch memory of the lanes that each operand reads, by source and swizzle
// position: 4 * slot + position.
using OperandOffsets = std::array<std::uint32_t, 3 * kChannels>;

// The executor of a step of each path when every lane of the batch writes; where its predicate
// leaves lanes out, any step takes the general executor with its masked writes. In the order of
// the plan's choice (plan.cpp): a step takes the first path whose conditions it meets and whose
// bypass is off.
enum class AluPath : std::uint8_t {
    Plain,        // a vector operation alone into a register
    PlainScalar,  // a scalar operation into a register, beside no vector one or a plain one
    Direct,       // the general executor, writing one half or both without the lane mask
    General,      // the general executor, every result by the masked write
};
inline constexpr std::size_t kAluPaths = 4;

struct AluStep {
    PredicateMode predicate = PredicateMode::Always;
    bool is_export = false;
    std::uint8_t export_zeros = 0;  // channel masks
    std::uint8_t export_ones = 0;

    std::optional<VectorOp> vector_op;
    bool broadcast = false;  // the operation gives one value for all channels
    Destination vector_destination;
    std::array<Operand, 3> vector_sources;

    std::optional<ScalarOp> scalar_op;
    Destination scalar_destination;
    std::array<Operand, 2> scalar_sources;  // position 0 of each

    // The rest is the plan's. Whether the vector unit computes straight into its destination when
    // every lane writes (plan.cpp says when it may); its kernels follow the operands.
    bool vector_in_place = false;
    // Where the operands lie, and which the executor must put together first: bits
    // 4 * slot + position, and bit i for scalar operand i (placement.h).
    OperandOffsets vector_offsets{};
    std::uint16_t vector_staged = 0;
    std::array<std::uint32_t, 2> scalar_offsets{};
    std::uint8_t scalar_staged = 0;
    std::array<InPlaceKernel, kBatchSizes> in_place_kernels{};  // by BatchSize
    // The executor, and for the direct-write one whether it writes the scalar result straight to
    // its register; chosen by choose_path().
    AluPath path = AluPath::General;
    bool scalar_to_register = false;
    // The offsets of the lanes of the vector and the scalar destination, for the plain executors.
    std::uint32_t destination_offset = 0;
    std::uint32_t scalar_destination_offset = 0;
};

struct FetchStep {
    PredicateMode predicate = PredicateMode::Always;
    FetchInstruction word;
    Operand source;
    Destination destination;
    // The plan's: whether a fetch that writes every lane leaves its result straight in the
    // destination (plan.cpp says when it may), and whether each channel there takes the same
    // channel of the result.
    bool fetches_in_place = false;
    bool selects_in_order = false;
};

using Step = std::variant<AluStep, FetchStep>;

struct ControlStep {
    CfOp op = CfOp::Nop;
    std::uint32_t target = 0;  // for an exec, its first step
    std::uint32_t count = 0;
    std::uint32_t constant = 0;  // the loop or boolean constant
    bool repeat = false;         // the loop leaves the loop index alone
    bool conditional = false;    // the jump tests its boolean, the loop end the predicate
    bool condition = false;
};

// A constant channel with its modifiers, spread over all lanes once for each draw.
struct ConstantLanes {
    Bank bank = Bank::Constant;
    std::uint8_t number = 0;
    std::uint8_t channel = 0;
    bool absolute = false;
    bool negate = false;

    // What follows from those: where a driver constant lies among a draw's constants, a literal's
    // value, and the sign bits that the modifiers keep and flip.
    std::uint16_t index = 0;
    float literal = 0;
    std::uint32_t kept_bits = 0;
    std::uint32_t flipped_bits = 0;

    bool operator==(const ConstantLanes&) const = default;
};

struct Code {
    std::vector<ControlStep> control;
    std::vector<Step> steps;
    std::vector<ConstantLanes> constant_lanes;

    std::uint32_t register_count = 1;  // r0 always, since the vertex index arrives there
    // Per register, the channels that may be read before the program has written them.
    std::array<std::uint8_t, kRegisterCount> input_channels{};
    std::array<std::uint8_t, kRegisterCount> exported_channels{};
    // Per register, the channels that the program may read before it has stored anything in them,
    // which must therefore start a draw as zeros. A superset of input_channels: fetches that only
    // set sampling state store nothing in their destination.
    std::array<std::uint8_t, kRegisterCount> unset_channels{};
    std::vector<std::uint16_t> unset_lanes;  // the same as 4 * register + channel, for the executor
    bool kills = false;
    bool samples = false;  // has a fetch other than a vertex fetch, which may read the LOD state
    // Whether batches of one quad and full batches run the code of their own (BatchSize); the
    // plan's.
    bool batch_size_code = true;
};

// Nothing for an image with an unassigned operation, or an address that leads outside it.
std::optional<Code> decode(std::span<const std::uint32_t> dwords);

}  // namespace k17::gpu::mc
