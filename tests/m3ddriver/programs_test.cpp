// The translator's tokens and caches, and its programs against the IL evaluator.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

#include "binding/binding_block.h"
#include "context.h"
#include "driver.h"
#include "il_decoder.h"
#include "il_evaluator.h"
#include "matrix.h"
#include "microcode_runner.h"
#include "microcode_validator.h"
#include "resources/buffers.h"
#include "rig.h"

namespace k17::d3dm {
namespace {

using testing::ElementsAre;
using Tokens = std::vector<il::Token>;
using Type = il::RegisterType;

Tokens tokens_of(const fft_program& program) {
    return {program.tokens.view().begin(), program.tokens.view().end()};
}

struct Programs : Rig {
    pixel_program_binding& pixels = device.context->pixel_binding;
    vertex_program_binding& vertices = device.context->vertex_binding;

    ProgramPtr<fft_vertex_program> generate(const fft_vertex_key& key) {
        ProgramPtr<fft_vertex_program> program(
            fft_vertex_program_create(vertices.cache, key, nullptr));
        fft_vertex_program_generate(vertices.cache, *program);
        return program;
    }
};

TEST_F(Programs, KnownStatesGiveKnownTokens) {
    bind<uint32_t>(kDiffuse, {0, 0, 0, kWhite});
    ASSERT_EQ(frame(), S_OK);
    EXPECT_EQ(pixels.cache.last_bound->key, fft_pixel_key{});
    EXPECT_THAT(tokens_of(*pixels.cache.last_bound),
                ElementsAre(1, 0x00010200, 0x01FF0016, 0x00120000, 71, 0x00190000, 0x00120000, 40));
    EXPECT_THAT(tokens_of(*vertices.cache.last_bound),
                ElementsAre(1, 0x200, 71, 0xE0000, 0x50000, 71, 0x520000, 0x55, 0x50001, 40));

    device.set(0, StageState::Texture, device.make_texture(1, 1, {0}))
        .set(0, StageState::ColorOperation, StageOperation::AddSigned2x)
        .set(0, StageState::TransformFlags, 3 | kTransformProjected);
    ASSERT_EQ(frame(), S_OK);
    // clang-format off
    EXPECT_EQ(tokens_of(*pixels.cache.last_bound), (Tokens{
        1, 0x10200, 0x01FF0016, 0x120000, 0x01FF0016, 0xF0000, 0x0A000019,
        0x0800005D, 0x40001, 0x4F0000, 0x602210,
        3, 0x440000, 0x315, 0x40001, 0x520000, 0x20210,
        71, 0x440000, 0x140, 0x40001,
        14, 0x190000, 0x40000, 40}));
    EXPECT_EQ(tokens_of(*pixels.textured_copy_program), (Tokens{
        1, 0x10200, 0x07FF0016, 0xF0000, 0x0A000019, 93, 0x40000, 0x4F0000, 0x1110,
        71, 0x190000, 0x40000, 40}));
    EXPECT_EQ(tokens_of(*vertices.utility_programs[1]), (Tokens{
        1, 0x200, 71, 0x40000, 0x50000, 71, 0xE0000, 0x40000,
        71, 0x440001, 0x1, 0x4100FF, 0x1111, 81, 0x440001, 0x4, 0x440000, 0x3333,
        73, 0x40002, 0x100FE, 0x40000,
        64, 0x440002, 0x155, 0x40002, 0x440001, 0x111, 0x100FD,
        64, 0x440002, 0x15, 0x440002, 0x3210, 0x4100FF, 0x200, 0x440002, 0x3310,
        66, 0x60002, 0x40002, 40}));
    // clang-format on
}

TEST_F(Programs, FailedGenerationLeavesItsStatusAndNoEndToken) {
    const auto expect = [&](const fft_vertex_key& key, fft_status status) {
        const Tokens tokens = tokens_of(*generate(key));
        EXPECT_EQ(vertices.cache.status, status);
        EXPECT_EQ(!tokens.empty() && tokens.back() == il::Token(il::Opcode::End),
                  status == fft_status::Success);
    };
    // No coordinate generation has the code 3.
    fft_vertex_key generated{
        .texcoord_ctl = {uint16_t(texcoord::kOutput(1) | texcoord::kGeneration(3))}};
    generated.set(vs::kTexcoords, true);
    fft_vertex_key lit{};
    lit.set(vs::kLighting, true);
    lit.set(vs::kNeedsEyeNormal, true);
    lit.set(vs::kEyeTransforms, true);
    // Nor has a material source.
    fft_vertex_key sourced = lit;
    sourced.set(vs::kColorMaterial, true);
    sourced.set(vs::kDiffuseSource, 3);

    expect(generated, fft_status::InvalidIndex);
    expect(sourced, fft_status::InvalidValue);
    vertices.cache.max_temps = 4;
    expect(lit, fft_status::OutOfTempSpace);
    vertices.cache.max_constants = 15;
    expect({}, fft_status::Success);
    vertices.cache.max_constants = 14;
    expect({}, fft_status::OutOfConstantSpace);
}

TEST_F(Programs, ListingsShowTheMicrocode) {
    bind<uint32_t>(kDiffuse, {0, 0, 0, kWhite});
    device.context->driver->compiler.listing = true;
    testing::internal::CaptureStdout();
    EXPECT_EQ(frame(), S_OK);
    EXPECT_THAT(testing::internal::GetCapturedStdout(),
                testing::ContainsRegex("- Source Shader -.*- Hardware -.*EXEC_END"));
}

TEST(Temporaries, NarrowValuesShareARegister) {
    fft_regmap map{os_make_array<std::array<bool, 4>>(1)};
    fft_operand three, one, none;
    EXPECT_EQ(fft_reg_alloc(map, 1, OperandKind::ThreeLanes, three), fft_status::Success);
    EXPECT_EQ(fft_reg_alloc(map, 1, OperandKind::OneLane, one), fft_status::Success);
    EXPECT_EQ(fft_source(one).modifier, 0x3333u);
    EXPECT_EQ(fft_reg_alloc(map, 1, OperandKind::OneLane, none), fft_status::OutOfTempSpace);
    EXPECT_EQ(fft_reg_free(map, none), fft_status::InvalidValue);
    fft_reg_free(map, three);
    EXPECT_EQ(fft_reg_alloc_fixed(map, 0, none), fft_status::OutOfTempSpace);
    EXPECT_EQ(fft_reg_alloc(map, 1, OperandKind::ThreeLanes, three), fft_status::Success);
}

TEST_F(Programs, TheCacheGrowsOnLongChainsAndPurgesWhenFull) {
    fft_pixel_cache& cache = pixels.cache;
    const auto key = [](uint32_t n) { return fft_pixel_key{5 * n}; };  // all in one of five buckets
    const auto add = [&](uint32_t n) {
        EXPECT_EQ(fft_pixel_cache_find(cache, key(n)), nullptr);
        fft_pixel_cache_insert(cache, fft_pixel_program_create(cache, key(n)));
    };
    for (uint32_t n = 0; n <= 1024; ++n) {
        add(n);
        ASSERT_EQ(cache.bucket_count, n < 8 ? 5u : 792u);
    }
    for (uint32_t n = 0; n <= 1024; ++n)
        ASSERT_EQ(fft_pixel_cache_find(cache, key(n))->sequence, n + 1);
    add(2000);
    EXPECT_EQ(fft_pixel_cache_find(cache, key(2000))->sequence, 1u);
    EXPECT_EQ(fft_pixel_cache_find(cache, key(3)), nullptr);
    EXPECT_EQ(fft_hash_words(std::array{1u, 1u, 1u << 31, 0u, 1u, 1u}, 0x10000), 0x9029u);
}

// Generating into a record that was generated before counts only the stage constants of the new
// program.
TEST_F(Programs, GeneratingAgainForgetsTheConstantsOfTheLastProgram) {
    fft_pixel_key factor{};
    factor.ps_flags = ps::kStages(true);
    factor.stage[0].set(stage_key::kEnabled, true);
    factor.stage[0].set(stage_key::kColor.selectors[1], Selector::Constant);
    factor.stage[0].set(stage_key::kAlpha.selectors[1], Selector::Constant);
    ProgramPtr<fft_pixel_program> program(fft_pixel_program_create(pixels.cache, factor));
    fft_pixel_program_generate(pixels.cache, *program);
    ASSERT_EQ(pixels.cache.status, fft_status::Success);
    ASSERT_EQ(program->used_constant_count, 1u);

    program->key = fft_pixel_key{};
    fft_pixel_program_generate(pixels.cache, *program);
    EXPECT_FALSE(program->uses_constants);
    EXPECT_EQ(program->used_constant_count, 0u);
    EXPECT_EQ(program->const_count, 2u);
    EXPECT_FALSE(program->constant_used[0]);
}

TEST(IntegerInverse, IsTheTransposedInverse) {
    std::mt19937 random(3);
    for (int round = 0; round < 200; ++round) {
        FixedMatrix in, out{};
        for (int i = 0; i < 16; ++i)
            in[i] = int32_t(random() % 0x20000) - 0x10000 + (i % 5 ? 0 : 0x48000);
        matrix_inverse(in, out);
        for (int i = 0; i < 16; ++i) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += double(in[i / 4 * 4 + k]) * out[i % 4 * 4 + k] * 0x1p-32;
            ASSERT_NEAR(sum, kIdentity[i], 5e-4);
        }
    }
    FixedMatrix out{7};
    matrix_inverse({0x10000}, out);
    EXPECT_EQ(out, FixedMatrix{7});
}

// Runs the two bound programs on random inputs, as microcode and as IL.
// K17_FIRST_SEED chooses other states than the few that always run.
std::uint32_t FirstSeed() {
    const char* asked = std::getenv("K17_FIRST_SEED");
    return asked ? std::uint32_t(std::strtoull(asked, nullptr, 10)) : 9;
}

struct RandomStates : Programs {
    std::mt19937 random{FirstSeed()};
    int compared = 0;
    d3dm_handle stream = 0;  // the vertices of the current round

    // A round's buffers go once nothing draws from them: thousands of rounds of them would fill
    // the heap that the programs share.
    void release(d3dm_handle buffer) { EXPECT_EQ(runtime.destroy(buffer), S_OK); }

    uint32_t below(uint32_t limit) { return random() % limit; }
    // Now and then a value at the edge of the format.
    float number() {
        using Limits = std::numeric_limits<float>;
        constexpr float kEdges[] = {-0.0f,
                                    Limits::infinity(),
                                    -Limits::infinity(),
                                    Limits::quiet_NaN(),
                                    Limits::denorm_min(),
                                    Limits::max(),
                                    -Limits::max(),
                                    1e-30f,
                                    1e30f};
        if (below(40) == 0) return kEdges[below(std::size(kEdges))];
        return (int(below(257)) - 64) / 128.0f;
    }
    Vector vector() { return {number(), number(), number(), number()}; }
    Matrix matrix() {
        Matrix values = kIdentity;
        const bool keep = below(3) == 0, affine = below(2);
        for (int i = 0; i < 16 && !keep; ++i) values[i] += affine && i % 4 == 3 ? 0 : number() / 4;
        return values;
    }

    void randomize(d3dm_handle texture) {
        for (uint32_t slot = 0; slot < kTextureTransform + kStageCount; ++slot)
            device.set_transform(slot, matrix());
        for (const State flag :
             {State::Lighting, State::Specular, State::Fog, State::RangeFog, State::ColorVertex,
              State::LocalViewer, State::NormalizeNormals, State::Clipping})
            device.set(flag, below(2));
        for (const State source :
             {State::DiffuseSource, State::SpecularSource, State::AmbientSource})
            device.set(source, below(3));
        device.set(State::VertexFogMode, below(2) * below(4))
            .set(State::PixelFogMode, below(2) * below(4));
        device.add(MaterialRecord{{vector(), vector(), vector(), 3}, Format::Float});
        for (uint32_t i = 0; i < kLightCount; ++i) {
            device.set_light(i, {LightType(1 + below(3)),
                                 vector(),
                                 vector(),
                                 vector(),
                                 {number(), 1, -1},
                                 {number(), number(), -1},
                                 2,
                                 {1, 0.5f, 0.25f}});
            if (below(4)) device.add(LightRecord{i, LightAction::Disable});
        }
        for (uint16_t s = 0; s < kStageCount; ++s) randomize_stage(s, texture);
        stream = device.make_vertices(
            below(4) | below(3) << 3 | below(4) << 6 | coordinate_sets(below(5)), Pixels(32));
        device.add(VertexStreamRecord{0, stream});
    }

    void randomize_stage(uint16_t s, d3dm_handle texture) {
        using enum StageState;
        const bool off = below(3) == 0;
        for (const StageState state : {ColorOperation, AlphaOperation})
            device.set(s, state, off ? 1 : 1 + below(26));
        for (const StageState state : {ColorArgument0, ColorArgument1, ColorArgument2,
                                       AlphaArgument0, AlphaArgument1, AlphaArgument2})
            device.set(s, state, below(5) | below(4) << 4);
        device.set(s, Texture, below(8) ? texture : 0)
            .set(s, CoordinateIndex, below(4) << 16 * below(2));
        device.set(s, TransformFlags, (1 + below(3)) | below(2) * kTransformProjected);
    }

    static test::MicrocodeState state_of(const compiled_block& block,
                                         const il::Environment& environment) {
        EXPECT_EQ(test::validate_microcode(microcode_of(block)), "");
        test::MicrocodeState state;
        for (const auto& [reg, value] : environment.floats) state.constants.at(reg) = value;
        for (const dw_link_record& record :
             std::span(block.link_records.get(), block.link_record_count))
            state.program.literals.at(record.id) = std::bit_cast<Vector>(record.value);
        state.texture = [](const test::TextureLookup& at) {
            return texel(at.slot, at.coord[0], at.coord[1]);
        };
        return state;
    }
    static std::span<const uint32_t> microcode_of(const compiled_block& block) {
        return {block.microcode(), block.microcode_words()};
    }
    template <class Number>
    static std::array<Number, 4> texel(int sampler, Number s, Number t) {
        return {s, t, Number(sampler / 4.0f), s - t};
    }
    static il::Register register_of(const sc::d3dm_link_record& link) {
        if (link.usage != sc::kUsageColour) return {Type::Interpolant, link.usageIndex};
        return {link.usageIndex ? Type::SecondaryColour : Type::PrimaryColour, 0};
    }

    void compare(const std::string& name, const il::Value4& expected, const Vector& actual) {
        for (int c = 0; c < 4; ++c) {
            const il::Value value = expected[c];
            compared += value.Known();
            // The margin follows the finite ends: an infinite one would widen the other to
            // every value.
            const float finite = std::max(std::isinf(value.low) ? 0 : std::abs(value.low),
                                          std::isinf(value.high) ? 0 : std::abs(value.high));
            EXPECT_TRUE(value.Widened(1e-5f * (1 + finite)).Admits(actual[c]))
                << name << '.' << c << " is " << actual[c] << ", not " << value.low;
        }
    }

    void compare(const il::Evaluation& expected, il::Register reg, const Vector& actual) {
        if (!expected.decided || !expected.registers.contains(reg)) return;
        compare(il::RegisterName(reg.type, reg.number), expected.registers.at(reg), actual);
    }

    void compare_exports(const il::Evaluation& expected, const std::map<int, Vector>& actual) {
        if (!expected.decided) return;
        ASSERT_EQ(actual.size(), expected.memory.size());
        for (const auto& [element, value] : expected.memory)
            compare("export " + std::to_string(element), value, actual.at(element));
    }

    d3dm_result process_one_vertex(uint32_t flags) {
        uint32_t roomiest = kWindowPositionFloat | kDiffuse | kSpecular | coordinate_sets(4);
        for (uint32_t set = 0; set < 4; ++set) roomiest |= coordinate_size(set, 3);
        const d3dm_handle target = device.make_vertices(roomiest, Pixels(32));
        device.add(ProcessVerticesRecord{0, 0, 1, target, flags});
        const d3dm_result result = device.submit();
        release(target);
        return result;
    }

    void compare_vertex_program() {
        const fft_vertex_program& program = *vertices.cache.last_bound;
        il::Environment environment;
        for (uint32_t reg = 0; reg < program.constant_count; ++reg)
            environment.floats[reg] = program.constant_values[reg];
        // The evaluator knows declared inputs only.
        Tokens tokens = tokens_of(program);
        for (int input = 0; input < 8; ++input) {
            environment.streams[input] = vector();
            tokens.insert(tokens.begin() + il::kFramingWords,
                          {il::InstructionToken(il::Opcode::DeclareStreamInput, input),
                           il::RegisterToken(Type::VertexInput, input)});
        }
        SCOPED_TRACE(il::Listing(tokens));
        const il::Evaluation expected = il::Evaluate(tokens, environment);
        const compiled_block& block = *program.binding_block;
        const auto actual = test::run_vertices(microcode_of(block), state_of(block, environment),
                                               {environment.streams});
        compare(expected, {Type::Position, 0}, actual[0].position);
        for (const sc::d3dm_link_record& link : pixels.cache.last_bound->binding_block->inputs())
            compare(expected, register_of(link), actual[0].varyings.at(link.slot));
        compare_exports(expected, actual[0].memory);
    }

    void compare_pixel_program() {
        const fft_pixel_program& program = *pixels.cache.last_bound;
        il::Environment environment;
        environment.texture = [](int sampler, const il::Value4& at) {
            return texel(sampler, at[0], at[1]);
        };
        for (int reg = 0; reg < 7; ++reg) environment.floats[reg] = vector();
        if (program.key.fogged()) environment.floats[program.c_fog_range] = {0, 1, 1.4427f, 0};
        test::MicrocodeInputs inputs;
        for (const sc::d3dm_link_record& link : program.binding_block->inputs())
            inputs[link.slot] = environment.inputs[register_of(link)] = vector();
        SCOPED_TRACE(il::Listing(program.tokens.view()));
        const compiled_block& block = *program.binding_block;
        compare(
            il::Evaluate(program.tokens.view(), environment), {Type::ColourOutput, 0},
            test::run_pixels(microcode_of(block), state_of(block, environment), {inputs})[0].color);
    }

    void run(int rounds) {
        const d3dm_handle texture = device.make_texture(1, 1, {kWhite});
        for (int round = 0; round < rounds && !HasFailure(); ++round) {
            SCOPED_TRACE(round);
            const d3dm_handle previous = stream;
            randomize(texture);
            ASSERT_EQ(frame(), S_OK);
            if (previous) release(previous);
            compare_vertex_program();
            compare_pixel_program();
            if (device.context->stream->format.pretransformed()) continue;
            // The compiler has too few literals for the addresses of four full sets.
            device.set(below(kStageCount), StageState::TransformFlags, 0);
            ASSERT_EQ(process_one_vertex(below(3) == 0), S_OK);
            compare_vertex_program();
        }
    }
};

TEST_F(RandomStates, CompileAndAgreeWithTheEvaluator) {
    const char* asked = std::getenv("K17_SEED_COUNT");
    const int rounds = asked ? std::atoi(asked) : 60;
    run(rounds);
    std::printf("%d rounds of random states, %d output components compared\n", rounds, compared);
    EXPECT_GT(compared, 10 * rounds);
}

// Each seed once failed in the last of its rounds, for a fault that is mended now. Thousands of
// rounds take minutes on the slowest hosts, so the rows run when K17_SEED_COUNT widens the random
// runs; Rendering.AFullHeapEmptiesWhicheverCacheHoldsIt and
// Rendering.AHeapFullOfBuffersEmptiesEvenASmallCache guard the same faults in every run.
TEST_F(RandomStates, SeedsThatOnceFailed) {
    if (!std::getenv("K17_SEED_COUNT")) GTEST_SKIP() << "set K17_SEED_COUNT to run these seeds";
    const struct {
        uint32_t seed;
        int rounds;
        const char* fault;
    } seeds[] = {
        {424242, 6400, "the pixel cache held the heap, and no vertex program could be made"},
        {31000001, 14285,
         "the rounds' buffers filled the heap, and caches of 256 programs or fewer stayed full"},
        {31000002, 14492,
         "the rounds' buffers filled the heap, and caches of 256 programs or fewer stayed full"},
    };
    for (const auto& row : seeds) {
        SCOPED_TRACE(row.fault);
        random.seed(row.seed);
        run(row.rounds);
    }
}

TEST_F(RandomStates, TheLargestStateFitsTheGpu) {
    const d3dm_handle texture = device.make_texture(1, 1, {kWhite});
    for (const State flag :
         {State::Lighting, State::Specular, State::Fog, State::RangeFog, State::NormalizeNormals})
        device.set(flag, true);
    device.set(State::VertexFogMode, FogMode::Exponential)
        .add(MaterialRecord{{vector(), vector(), vector(), 3}, Format::Float});
    constexpr Matrix kShrink{0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1};
    device.set_transform(kWorld, kShrink);
    for (uint16_t s = 0; s < kStageCount; ++s) {
        device.set_transform(kTextureTransform + s, kShrink).set(s, StageState::Texture, texture);
        device.set(s, StageState::ColorOperation, StageOperation::AddSmooth)
            .set(s, StageState::CoordinateIndex, s << 16);
    }
    bind(kNormalFloat | kDiffuse | kSpecular | coordinate_sets(4), Pixels(32));
    for (const LightType type : {LightType::Spot, LightType::Point}) {
        for (uint32_t i = 0; i < kLightCount; ++i)
            device.set_light(
                i,
                {type, vector(), vector(), vector(), {number(), 1, -1}, {0, 1, 0}, 9, {1, 1, 1}});
        ASSERT_EQ(frame(), S_OK);
        compare_vertex_program();
        const fft_vertex_program& program = *vertices.cache.last_bound;
        std::printf(
            "light type %d: %u of %d instruction units, %u registers, %u IL temporaries, %u "
            "constants\n",
            int(type), program.binding_block->microcode_words() / 3, sc::kMaxProgramUnits,
            program.binding_block->output.vertex.registerCount + 1, program.regmap.high_water,
            program.constant_count);
    }
}

}  // namespace
}  // namespace k17::d3dm
