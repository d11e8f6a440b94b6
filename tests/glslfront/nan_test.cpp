// Where both operands of an operation are NaNs, which one comes out: the same in a batch of every
// lane, in a smaller one, with the full-batch kernels turned off and in the once-a-draw work.
#include <bit>
#include <cstdint>
#include <optional>
#include <string>

#include "bypass_variable.h"
#include "code/bypass.h"
#include "harness.h"

namespace glsl_test {
namespace {

using k17::test::BypassVariable;

// Quiet NaNs of both signs, two of them with a payload.
constexpr uint32_t kPlus = 0x7FC0'0000u, kMinus = 0xFFC0'0000u;
constexpr uint32_t kPlusPayload = 0x7FC0'ABCDu, kMinusPayload = 0xFFC0'1234u;

struct Case {
    const char* expression;  // of v = (kPlus, kMinus, kPlusPayload, kMinusPayload)
    uint32_t expected;
};

// The ways a batch's arithmetic runs: by the kernels, by the general loop for fewer lanes, and by
// the general loop for every lane once the kernels are turned off.
struct Way {
    const char* name;
    int count;
    const char* bypass;
};
constexpr Way kWays[] = {{"every lane", kLanes, nullptr},
                         {"fewer lanes", kLanes - 4, nullptr},
                         {"every lane, no kernels", kLanes, k17::glsl::kFullBatch}};

// Lane by lane (v plus a per-lane zero), and once a draw (v of the uniform alone).
constexpr const char* kInputs[] = {"vec4 v = n + vec4(x * 0.0);", "vec4 v = n;"};

// The bits of the expression, where every lane of the batch gives the same.
std::optional<uint32_t> result(const char* expression, const Way& way, const char* input,
                               const std::vector<float>& n) {
    const BypassVariable scope(way.bypass);
    Program program = per_lane_program(std::string("uniform vec4 n; void main() { ") + input +
                                       " gl_FragColor = vec4(" + expression + ", 0, 0, 0); }");
    EXPECT_TRUE(program.linked()) << program.log();
    if (!program.linked()) return std::nullopt;
    program.set_uniform("n", n);
    program.run(way.count);
    const uint32_t first = std::bit_cast<uint32_t>(program.color(0)[0]);
    for (int lane = 1; lane < way.count; ++lane) {
        const uint32_t other = std::bit_cast<uint32_t>(program.color(lane)[0]);
        EXPECT_EQ(other, first) << std::hex << "lane " << lane << ": " << other << ", lane 0 "
                                << first;
        if (other != first) return std::nullopt;
    }
    return first;
}

std::vector<float> floats(std::initializer_list<uint32_t> bits) {
    std::vector<float> values;
    for (uint32_t word : bits) values.push_back(std::bit_cast<float>(word));
    return values;
}

// A sum or product of two NaNs gives its left operand's; a sum of a product and a term takes the
// product's. min and max give their right operand where either is NaN, as `a < b ? a : b` does.
TEST(NaNs, BothOperandsNaNGiveTheLeftOnesWhateverPathRuns) {
    const Case kCases[] = {
        {"v.x + v.y", kPlus},
        {"v.y + v.x", kMinus},
        {"v.w + v.z", kMinusPayload},
        {"v.x * v.y", kPlus},
        {"v.y * v.x", kMinus},
        {"v.z * v.w + v.y", kPlusPayload},  // one multiply-add
        {"v.y + v.z * v.w", kMinus},        // the product on the right stays apart
        {"v.w * v.z + v.x * v.y", kMinusPayload},
        {"v.y - v.x", kMinus},
        {"v.x / v.y", kPlus},
        {"min(v.x, v.y)", kMinus},
        {"max(v.y, v.x)", kPlus},
    };
    const std::vector<float> n = floats({kPlus, kMinus, kPlusPayload, kMinusPayload});
    for (const Case& row : kCases) {
        for (const char* input : kInputs) {
            for (const Way& way : kWays) {
                SCOPED_TRACE(std::string(row.expression) + ", " + input + ", " + way.name);
                const std::optional<uint32_t> bits = result(row.expression, way, input, n);
                ASSERT_TRUE(bits.has_value()) << "not linked, or lanes differ";
                EXPECT_EQ(*bits, row.expected) << std::hex << *bits;
            }
        }
    }
}

// Signalling NaNs are quietened, by rules that differ from host to host; but every path follows
// the same rule. (Lane by lane, the sum with zero has quietened them before the expression.)
TEST(NaNs, SignallingNaNsComeOutAlikeOnEveryPath) {
    const char* const kExpressions[] = {"v.x + v.y",      "v.y + v.x",       "v.x * v.z",
                                        "v.z * v.x",      "v.x * v.y + v.z", "v.z + v.x * v.y",
                                        "v.w * v.x + v.y"};
    const std::vector<float> n = floats({0x7F80'0001u, 0xFF80'0002u, kPlusPayload, kMinus});
    for (const char* expression : kExpressions) {
        for (const char* input : kInputs) {
            std::optional<uint32_t> first;
            for (const Way& way : kWays) {
                SCOPED_TRACE(std::string(expression) + ", " + input + ", " + way.name);
                const std::optional<uint32_t> bits = result(expression, way, input, n);
                ASSERT_TRUE(bits.has_value()) << "not linked, or lanes differ";
                EXPECT_EQ((*bits & 0x7FC0'0000u), 0x7FC0'0000u) << std::hex << *bits;
                if (!first) first = bits;
                EXPECT_EQ(*bits, *first) << std::hex << *bits << " against " << *first;
            }
        }
    }
}

}  // namespace
}  // namespace glsl_test
