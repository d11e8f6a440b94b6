// The instruction set that shaders are compiled to. A register holds one float for each lane of a
// batch; integers are whole floats, and booleans and execution masks are 0.0 or 1.0.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "code/paths.h"
#include "gpu/in_order.h"

namespace k17::glsl {

using gpu::add_in_order;
using gpu::kInOrderQuads;
using gpu::multiply_in_order;

// Rounds to a nearby whole number with arithmetic that vectorises on every host.
inline float round_to_whole(float a) {
    constexpr float kNoFraction = 0x1p23f;
    const float rounded = std::copysign((std::fabs(a) + kNoFraction) - kNoFraction, a);
    return std::fabs(a) < kNoFraction ? rounded : a;
}

inline float round_down(float a) {
    const float whole = round_to_whole(a);
    return whole - (whole > a ? 1.0f : 0.0f);
}

constexpr float truth(bool holds) { return holds ? 1.0f : 0.0f; }

// The operations on one lane's a, b and c. The constant folder and the executor are both made
// from this list, so a folded result is the one that running would have given.
#define K17_GLSL_ARITHMETIC(X)                                  \
    X(Move, a)                                                  \
    X(Negate, -a)                                               \
    X(Abs, std::fabs(a))                                        \
    X(Sign, truth(a > 0) - truth(a < 0))                        \
    X(Floor, round_down(a))                                     \
    X(Ceil, -round_down(-a))                                    \
    X(Truncate, std::copysign(round_down(std::fabs(a)), a) + 0) \
    X(Sqrt, std::sqrt(a))                                       \
    X(Sin, std::sin(a))                                         \
    X(Cos, std::cos(a))                                         \
    X(Tan, std::tan(a))                                         \
    X(Asin, std::asin(a))                                       \
    X(Acos, std::acos(a))                                       \
    X(Atan, std::atan(a))                                       \
    X(Atan2, std::atan2(a, b))                                  \
    X(Exp, std::exp(a))                                         \
    X(Log, std::log(a))                                         \
    X(Exp2, std::exp2(a))                                       \
    X(Log2, std::log2(a))                                       \
    X(Pow, std::pow(a, b))                                      \
    X(Add, add_in_order(a, b))                                  \
    X(Subtract, a - b)                                          \
    X(Multiply, multiply_in_order(a, b))                        \
    X(Divide, a / b)                                            \
    X(MultiplyAdd, add_in_order(multiply_in_order(a, b), c))    \
    X(Min, a < b ? a : b)                                       \
    X(Max, a > b ? a : b)                                       \
    X(Less, truth(a < b))                                       \
    X(LessEqual, truth(a <= b))                                 \
    X(Equal, truth(a == b))                                     \
    X(NotEqual, truth(a != b))                                  \
    X(And, a != 0 ? b : 0.0f)                                   \
    X(Or, a != 0 ? 1.0f : b)                                    \
    X(Select, a != 0 ? b : c)

enum class Op : uint8_t {
#define K17_GLSL_OP_NAME(name, formula) name,
    K17_GLSL_ARITHMETIC(K17_GLSL_OP_NAME)  // first: the folder indexes its formulas by Op
#undef K17_GLSL_OP_NAME

    Literal,        // the float whose bits are `detail`
    LoadUniform,    // float number `detail` of the stage's constants
    GatherUniform,  // per lane, the float that entry `detail` + in[0] of `uniform_addresses` names
    MoveWhere,      // in[1], only in the lanes where in[0] holds
    DerivativeX,
    DerivativeY,
    FetchAttribute,  // four results from vertex input `detail`
    Input,           // the batch's Port `detail`
    Sample,          // four results; operands by SampleOperand; `detail` is a SampleLod

    // These have effects beyond their registers.
    Output,   // in[0] to the batch's Port `detail`
    Discard,  // the lanes where in[0] holds
    Label,
    JumpIfNone,  // forward, when in[0] holds in no lane
    LeaveLoop,   // likewise, and also when it has long held only in lanes that are not live
    Repeat,      // jump back, unless the step limit is reached
};

constexpr bool has_effects(Op op) { return op >= Op::Output; }
constexpr bool is_jump(Op op) { return op >= Op::JumpIfNone; }

enum SampleOperand { kSampleSlot, kSampleLod, kSampleCoordinates };
enum class SampleLod { Derivatives, Explicit };

// A row of four floats: one constant register, or one interpolator of varyings.
inline constexpr int kRowComponents = 4;

// The rows of a batch. Each name stands for its first component; varyings count from 0, a row
// of kRowComponents each.
enum Port : int {
    kPortVaryings = 0,
    kPortPosition = 64,
    kPortPointSize = kPortPosition + 4,
    kPortFragCoord,
    kPortFrontFacing = kPortFragCoord + 4,
    kPortPointCoord,
    kPortLineCoord = kPortPointCoord + 2,
    kPortColor = kPortLineCoord + 2,
    kPortFogFactor = kPortColor + 4,
};

using Register = int32_t;
inline constexpr Register kNoRegister = -1;

struct Instruction {
    Op op = Op::Move;
    int32_t detail = 0;  // for a jump: a label, and after register allocation a position
    std::array<Register, 4> out{kNoRegister, kNoRegister, kNoRegister, kNoRegister};
    std::array<Register, 5> in{kNoRegister, kNoRegister, kNoRegister, kNoRegister, kNoRegister};
};

struct Code {
    std::vector<Instruction> setup;  // depends only on literals and uniforms: runs once per draw
    std::vector<Instruction> body;   // runs for each batch
    std::vector<int> uniform_addresses;
    int register_count = 0;
    int label_count = 0;
    Bypass bypass;       // as it was when the code was made
    PathCounts paths{};  // the shortcuts that making the code took
};

template <Op kOp>
float compute(float a, float b, float c);

#define K17_GLSL_OP_FORMULA(name, formula)                                                        \
    template <>                                                                                   \
    inline float compute<Op::name>(float a, [[maybe_unused]] float b, [[maybe_unused]] float c) { \
        return formula;                                                                           \
    }
K17_GLSL_ARITHMETIC(K17_GLSL_OP_FORMULA)
#undef K17_GLSL_OP_FORMULA

}  // namespace k17::glsl
