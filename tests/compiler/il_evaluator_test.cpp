// The evaluator judges the compiler, so it is checked here against values worked out by hand.
#include "il_evaluator.h"

#include <gmock/gmock.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "il_decoder.h"
#include "il_random.h"

namespace k17::il {
namespace {

const Environment kEnvironment{
    .floats = {{0, {0.2f, -0.7f, 1.5f, 0.4f}},
               {1, {2, 3, -0.5f, 1.25f}},
               {2, {9, 9, 9, 9}},
               {3, {1, 2, 3, 4}},
               {4, {0, 1, 0, 0}},
               {5, {0, 0, 2, 0}},
               {6, {1, 0, 0, 1}}},
    .loops = {{0, {.count = 3, .start = 3, .step = 1}}},
    .booleans = {{0, true}, {1, false}},
};

void ExpectTemp(const Builder& builder, Vec4 expected) {
    const Evaluation result = Evaluate(builder.Finish(), kEnvironment);
    SCOPED_TRACE(Listing(builder.Finish()));
    ASSERT_TRUE(result.decided);
    for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(result(RegisterType::Temp)[c].low, expected[c], 1e-4f) << "component " << c;
        EXPECT_NEAR(result(RegisterType::Temp)[c].high, expected[c], 1e-4f) << "component " << c;
    }
}

Builder WithNines() { return Builder(Stage::Vertex).Move(R(0), C(2)); }

TEST(IlBuilder, WritesTheTokenLayouts) {
    Builder b(Stage::Pixel);
    b.Op(Opcode::Set, R(2).Modes("x_01").Saturate().Scaled(Scale::Half),
         {-C(5)["wz10"].Abs().ByAddress(1, 2), Interpolant(3)}, 5);
    EXPECT_THAT(b.Finish(),
                testing::ElementsAre(1, 0x00010200, 0x00050056, 0x00440002, 0x09e1, 0x00c10005,
                                     0x0010cdab, 0x00040001, 0x000f0003, 40));
}

TEST(IlEvaluator, ComputesEachOpcodeByItsDefinition) {
    using enum Opcode;
    const struct {
        Opcode opcode;
        std::vector<Operand> sources;
        unsigned control;
        Vec4 expected;
    } cases[] = {
        {Cross, {C(0), C(1)}, 0, {-4.15f, 3.1f, 2, 9}},
        {Normalize, {C(0)}, 1, {0.1200f, -0.4198f, 0.8996f, 0.2399f}},
        {Reflect, {C(0), C(1)}, 0, {8, 11, -0.45f, 5.275f}},
        {Reflect, {C(3), C(5)}, 1, {4, 8, -12, 16}},
        {Dot2Add, {C(0), C(1), C(3)}, 0, {1.3f, 1.3f, 1.3f, 1.3f}},
        {Reciprocal, {C(1)}, 0, {0.8f, 0.8f, 0.8f, 0.8f}},
        {Reciprocal, {C(4)}, 1, {0, 0, 0, 0}},
        {Power, {C(3), C(0)["z"]}, 0, {8, 8, 8, 8}},
        {ExpPartial, {C(1)}, 0, {2, 0.25f, 2.37841f, 1}},
        {LogPartial, {C(2)}, 0, {3, 1.125f, 3.16993f, 1}},
        {Lighting, {C(3)}, 0, {1, 1, 16, 1}},
        {Modulo, {-C(2), C(1)["xwxw"]}, 0, {-1, -0.25f, -1, -0.25f}},
        {Round, {C(0)["zyxw"].Negate("x")}, 0, {-1, -1, 0, 0}},
        {SinCos, {C(0)}, 0, {0.92106f, 0.38942f, 9, 9}},
        {Asin, {-C(1)["zzzz"]}, 0, {0.5236f, 0.5236f, 0.5236f, 0.5236f}},
        {Set, {C(0), C(4)}, unsigned(Relation::Less), {0, 1, 0, 0}},
        {MoveIfNonZero, {C(6), C(3)}, 0, {1, 9, 9, 4}},
        {Determinant, {C(3)}, 0, {-6, -6, -6, -6}},
        {MatrixMultiply, {C(1), C(3)}, 3, {6.5f, 3, -1, 9}},
        {Transpose, {C(3)}, 0, {1, 0, 0, 1}},
    };
    for (const auto& c : cases)
        ExpectTemp(WithNines().Op(c.opcode, R(0), c.sources, c.control), c.expected);
}

// The integer truncates toward zero and saturates, and later instructions read its pattern as a
// float. Patterns that read as a NaN, and the result of a NaN, stay open.
TEST(IlEvaluator, ConvertsToTheIntegerPatternReadAsAFloat) {
    using Limits = std::numeric_limits<float>;
    const struct {
        float source;
        std::optional<std::uint32_t> pattern;
    } cases[] = {
        {1.5f, 1u},
        {-0.0f, 0u},
        {Limits::denorm_min(), 0u},
        {4194303.5f, 0x003fffffu},
        {2139095040.0f, 0x7f800000u},   // the infinity's pattern
        {-2139095040.0f, 0x80800000u},  // the smallest normal float's, negative
        {-2147483520.0f, 0x80000080u},
        {-2147483648.0f, 0x80000000u},
        {-3e9f, 0x80000000u},
        {-Limits::infinity(), 0x80000000u},
        {-1.5f, {}},
        {2139095168.0f, {}},
        {Limits::infinity(), {}},
        {Limits::quiet_NaN(), {}},
    };
    for (const auto& c : cases) {
        Builder b(Stage::Vertex);
        b.Define(C(32), {c.source, c.source, c.source, c.source});
        b.Op(Opcode::FloatToInt, R(0), {C(32)["x"]});
        const Evaluation result = Evaluate(b.Finish(), kEnvironment);
        ASSERT_TRUE(result.decided);
        const Value v = result(RegisterType::Temp)[2];
        SCOPED_TRACE(c.source);
        if (!c.pattern) {
            EXPECT_FALSE(v.Known());
            continue;
        }
        // Compared as floats, exactly: the evaluator keeps no sign of a zero.
        EXPECT_EQ(v.low, std::bit_cast<float>(*c.pattern));
        EXPECT_EQ(v.high, std::bit_cast<float>(*c.pattern));
    }
}

TEST(IlEvaluator, AppliesModifiersInOrder) {
    const struct {
        Operand destination;
        Operand source;
        Vec4 expected;
    } cases[] = {
        {R(0), C(3)["w0x1"].Negate("xw"), {-4, 0, 1, -1}},
        {R(0), C(3).With(src::kInvert).With(src::kBias).With(src::kTimesTwo), {-1, -3, -5, -7}},
        {R(0), -C(0).Abs(), {-0.2f, -0.7f, -1.5f, -0.4f}},
        {R(0), -C(0).With(src::kClamp), {0, 0.7f, 0, 0}},
        {R(0), C(3).With(src::kDivideBy, 2), {1 / 3.0f, 2 / 3.0f, 3, 4}},
        {R(0), C(3).With(src::kDivideBy, 4), {1, 2, 3, 4}},
        {R(0).Modes("x_10").Scaled(Scale::Quarter), C(3), {0.25f, 9, 1, 0}},
        {R(0).Scaled(Scale::Times2).Saturate(), C(0), {0.4f, 0, 1, 0.8f}},
    };
    for (const auto& c : cases) ExpectTemp(WithNines().Move(c.destination, c.source), c.expected);
}

TEST(IlEvaluator, FollowsBranchesLoopsAndCalls) {
    // Adds c3, c4 and c5, but a row whose y is 1 is passed over.
    Builder loop = WithNines();
    loop.Loop(I(0)).ContinueIf(C(0).ByLoop()["y"], Relation::Equal, C(3));
    loop.Op(Opcode::Add, R(0), {R(0), C(0).ByLoop()}).EndLoop();
    ExpectTemp(loop, {10, 11, 14, 13});

    Builder early = WithNines();
    early.Loop(I(0)).Call(7).If(B(1)).Else().Break().EndIf().EndLoop().CallIf(B(1), 7).EndMain();
    early.Label(7).Op(Opcode::Sub, R(0), {R(0), C(3)}).EndSubroutine();
    ExpectTemp(early, {8, 7, 6, 5});

    // 1.5 rounds to 2 and floors to 1.
    Builder addressed(Stage::Vertex);
    addressed.Op(Opcode::MoveAddress, A(0), {C(0)}).Op(Opcode::MoveAddress, A(1), {C(0)}, 1);
    addressed.Op(Opcode::Add, R(0), {C(2).ByAddress(0, 2), C(2).ByAddress(1, 2)});
    ExpectTemp(addressed, {1, 3, 3, 4});
}

TEST(IlEvaluator, DoesNotGuessAtInexactBranches) {
    Builder b(Stage::Vertex);
    b.Op(Opcode::Sqrt, R(0), {C(2)}).If(R(0), Relation::Greater, C(3)["z"]).EndIf();
    EXPECT_FALSE(Evaluate(b.Finish(), kEnvironment).decided);
}

// The pixels of a quad: lane 1 lies to the right of lane 0, lane 2 below it.
std::vector<Environment> Quad() {
    const Vec4 inputs[] = {{0, 0, 0, 0}, {1, 2, 3, 4}, {-8, -6, -4, -2}, {-7, -4, -1, 2}};
    std::vector<Environment> lanes;
    for (const Vec4& input : inputs) {
        Environment lane = kEnvironment;
        lane.inputs[{RegisterType::Interpolant, 0}] = input;
        lane.textureAtLevel = [](int, const Value4& at, Value level) {
            return Value4{at[0], at[1], level, 0.0f};
        };
        lanes.push_back(lane);
    }
    return lanes;
}

TEST(IlEvaluator, TakesGradientsAndLevelsAcrossAQuad) {
    using enum Opcode;
    const auto pixel = [] {
        Builder b(Stage::Pixel);
        b.PixelInput(Interpolant(0)).Sampler(0).Move(R(0), C(2));
        return b;
    };
    const float level = std::log2(10.0f) + 2;  // the longer step is (-8, -6)
    const unsigned atLevel = instruction::kControl.get(instruction::kAbsoluteLod(1));
    const struct {
        const char* name;
        Builder program;
        std::optional<Vec4> expected;  // in every lane; none when it is open
    } cases[] = {
        {"x", pixel().Op(GradientX, R(0), {Interpolant(0)}), Vec4{1, 2, 3, 4}},
        {"y", pixel().Op(GradientY, R(0), {-Interpolant(0)["wzyx"]}), Vec4{2, 4, 6, 8}},
        {"sum", pixel().Op(GradientSum, R(0), {Interpolant(0)}), Vec4{9, 8, 7, 6}},
        {"the level given", pixel().Op(SampleBias, R(0), {C(3), C(1)}, atLevel),
         Vec4{1, 2, 1.25f, 0}},
        {"gradients", pixel().Op(SampleGradients, R(0), {C(3), C(3)["zw"], C(4)}, 0),
         Vec4{1, 2, std::log2(5.0f) + 2, 0}},
        {"after a branch",
         pixel()
             .If(Interpolant(0), Relation::Greater, C(4))
             .EndIf()
             .Op(GradientX, R(0), {Interpolant(0)}),
         Vec4{1, 2, 3, 4}},
        {"in both arms of a branch",
         pixel()
             .If(Interpolant(0), Relation::Less, C(4))
             .Op(GradientX, R(0), {Interpolant(0)})
             .Else()
             .Op(GradientX, R(0), {Interpolant(0)})
             .EndIf(),
         std::nullopt},
        {"after a kill",
         pixel().Do(Kill, {Interpolant(0)["w"]}).Op(GradientY, R(0), {Interpolant(0)}),
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Evaluation> lanes = EvaluateQuad(c.program.Finish(), Quad());
        ASSERT_EQ(lanes.size(), 4u);
        for (const Evaluation& lane : lanes) {
            ASSERT_TRUE(lane.decided);
            const Value4& value = lane(RegisterType::Temp);
            for (int c4 = 0; c4 < 4; ++c4) {
                if (!c.expected) {
                    EXPECT_FALSE(value[c4].Known()) << c4;
                    continue;
                }
                EXPECT_NEAR(value[c4].low, (*c.expected)[c4], 1e-5f) << c4;
                EXPECT_NEAR(value[c4].high, (*c.expected)[c4], 1e-5f) << c4;
            }
        }
    }
    // The computed level of a sample, and a bias on it; a lone pixel has no gradient.
    const auto levelOf = [](Builder program) {
        return EvaluateQuad(program.Finish(), Quad())[3](RegisterType::Temp)[2];
    };
    EXPECT_NEAR(levelOf(pixel().Op(Sample, R(0), {Interpolant(0)}, 0)).low, level, 1e-5f);
    EXPECT_NEAR(levelOf(pixel().Op(SampleBias, R(0), {Interpolant(0), C(1)}, 0)).high,
                level + 1.25f, 1e-5f);
    EXPECT_FALSE(Evaluate(pixel().Op(GradientX, R(0), {Interpolant(0)}).Finish(),
                          Quad()[1])(RegisterType::Temp)[0]
                     .Known());
}

// Each opcode follows its own rule at the edges: the natural logarithm answers -FLT_MAX at zero
// itself, the clamped forms the largest float for an infinity, and the determinant overflows in
// the order of its cofactors.
TEST(IlEvaluator, FollowsEachOpcodesRuleAtTheEdges) {
    using enum Opcode;
    constexpr float kLargest = std::numeric_limits<float>::max();
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const Environment edges{.floats = {{0, {0, 1, -kInfinity, 1e30f}},
                                       {1, {1e-10f, 0, 0, 0}},
                                       {2, {0, 0, 1e-10f, 0}},
                                       {3, {0, 0, 0, 1e25f}},
                                       {4, {0, 1e25f, 0, 0}}}};
    const struct {
        Builder program;
        float admitted;
        bool admits;
    } cases[] = {
        // Near zero, sqrt(0) widened: the sign may be 0, so the logarithm may be -FLT_MAX.
        {Builder(Stage::Vertex)
             .Op(Acos, R(1), {C(0)["y"]})
             .Op(Sign, R(1), {R(1)})
             .Op(LogE, R(0), {R(1)}),
         -kLargest, true},
        {Builder(Stage::Vertex).Op(Log2, R(0), {C(0)["z"].Abs()}), kLargest, true},
        {Builder(Stage::Vertex).Op(Log2, R(0), {C(0)["z"].Abs()}), kInfinity, false},
        {Builder(Stage::Vertex).Op(Log2, R(0), {C(0)["z"].Abs()}, 2), kInfinity, true},
        {Builder(Stage::Vertex).Op(Reciprocal, R(0), {C(0)["w"].Negate("w")}, 1), 0, false},
        // The determinant is 1e30, but a cofactor multiplies 1e25 by 1e25 and overflows.
        {Builder(Stage::Vertex).Op(Determinant, R(0), {C(1)}), 1e30f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Listing(c.program.Finish()));
        const Evaluation result = Evaluate(c.program.Finish(), edges);
        EXPECT_EQ(result(RegisterType::Temp)[0].Admits(c.admitted), c.admits);
    }
}

// A comparison with the compiler is only worth as much as the evaluator can say.
// A fetch reads the vertex at its index's x rounded to the nearest, halves up, and gives the
// components that its destination writes the element's components in order, with no other
// modifier; modes 0.0 and 1.0 leave their components alone. An export keeps the last value of each
// element. A temporary read unwritten holds its defaults, which mode 3 leaves as they were.
TEST(IlEvaluator, FetchesExportsAndDefaultsByTheirDeclarations) {
    using enum Opcode;
    Environment environment = kEnvironment;
    environment.floats[7] = {1.5f, 0.49f, 2.5f, -0.2f};
    environment.floats[8] = {-0.6f, 0, 0, 0};
    for (int vertex = 0; vertex < 3; ++vertex) {
        const float base = float(10 * vertex);
        environment.vertexBuffer.push_back({{0, {base + 1, base + 2, base + 3, base + 4}}});
    }
    environment.vertexIndex = 1;
    const Operand index(RegisterType::VertexIndex, 0);
    const auto fetching = [](auto body) {
        // Unwritten, r0 holds (0, 1, 1, 0).
        Builder b(Stage::Vertex);
        b.Op(DeclareDefaults, R(0), {}, 0x69);
        body(b);
        return b.Finish();
    };
    constexpr float kOpen = std::numeric_limits<float>::quiet_NaN();
    const struct {
        Program program;
        Vec4 expected;
    } cases[] = {
        {fetching([](Builder& b) { b.Op(Fetch, R(0), {C(7)}); }), {21, 22, 23, 24}},
        {fetching([](Builder& b) { b.Op(Fetch, R(0), {C(7)["y"]}); }), {1, 2, 3, 4}},
        {fetching([](Builder& b) { b.Op(Fetch, R(0), {C(7)["z"]}); }), {0, 0, 0, 1}},
        {fetching([](Builder& b) { b.Op(Fetch, R(0), {C(7)["w"]}); }), {1, 2, 3, 4}},
        {fetching([](Builder& b) { b.Op(Fetch, R(0), {C(8)}); }), {kOpen, kOpen, kOpen, kOpen}},
        {fetching([&](Builder& b) { b.Op(Fetch, R(0).Only("yw"), {index}); }), {0, 11, 1, 12}},
        {fetching([&](Builder& b) { b.Op(Fetch, R(0).Modes("x0_1"), {index}); }), {11, 1, 1, 0}},
        {fetching([&](Builder& b) { b.Op(Fetch, R(0).Scaled(Scale::Times2).Saturate(), {index}); }),
         {11, 12, 13, 14}},
        {fetching([&](Builder& b) { b.Op(Fetch, R(0), {index}, 1); }), {0, 0, 0, 1}},
        {fetching([](Builder& b) { b.Op(DeclareDefaults, R(3), {}, 0x8f).Move(R(0), R(5)); }),
         {0, 1, kOpen, 1}},
    };
    for (const auto& c : cases) {
        const Evaluation result = Evaluate(c.program, environment);
        SCOPED_TRACE(Listing(c.program));
        for (int k = 0; k < 4; ++k) {
            const Value value = result(RegisterType::Temp)[k];
            if (std::isnan(c.expected[k])) {
                EXPECT_FALSE(value.Known()) << "component " << k;
            } else {
                EXPECT_TRUE(value.Exact() && value.low == c.expected[k]) << "component " << k;
            }
        }
    }

    Builder exporting(Stage::Vertex);
    exporting.Do(MemoryExport, {C(7), C(3)}, 2).Do(MemoryExport, {index, C(6)}, 1 | 3 << 7);
    exporting.Do(MemoryExport, {C(8), -C(3)}, 2);
    const Evaluation exported = Evaluate(exporting.Finish(), environment);
    ASSERT_EQ(exported.memory.size(), 2u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(exported.memory.at(2)[k].low, -kEnvironment.floats.at(3)[k]);
        EXPECT_EQ(exported.memory.at(1)[k].low, kEnvironment.floats.at(6)[k]);
    }
}

TEST(IlEvaluator, PinsDownMostResultsOfRandomPrograms) {
    int components = 0, tight = 0;
    for (unsigned seed = 0; seed < 200; ++seed) {
        Environment environment = RandomEnvironment(seed);
        environment.texture = [](int, const Value4& coordinates) { return coordinates; };
        const Evaluation result = Evaluate(RandomProgram(seed), environment);
        for (const Value& value : result(RegisterType::Temp)) {
            ++components;
            tight += result.decided && value.high - value.low <= 1e-3f * (1 + value.Magnitude());
        }
    }
    EXPECT_GT(tight, components * 0.9);
}

}  // namespace
}  // namespace k17::il
