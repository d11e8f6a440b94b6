// Runs a program as IL and as microcode, and reports where the two differ.
#include "differential.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>
#include <set>
#include <sstream>
#include <utility>

#include "il_decoder.h"
#include "il_random.h"
#include "microcode_listing.h"
#include "microcode_validator.h"

namespace k17::test {
namespace {

using il::RegisterType;

constexpr int kInvocations = 8;  // two quads of pixels
constexpr int kQuadLanes = 4;

// Every texel tells its sampler and its coordinates.
template <typename Number>
std::array<Number, 4> Texel(int sampler, Number s, Number t) {
    const auto tint = static_cast<float>(sampler);
    return {s - t, t + tint, Number(0.25f) - s, Number(tint / 2)};
}

// The quad edition's textures have levels 0 to 8, and tell in w which one the sampler took.
constexpr float kDeepestLevel = 8;

float LevelTaken(float level) { return std::clamp(level, 0.0f, kDeepestLevel); }
il::Value LevelTaken(il::Value level) { return il::Clamp(level, 0.0f, kDeepestLevel); }

template <typename Number>
std::array<Number, 4> TexelAtLevel(int sampler, Number s, Number t, Number level) {
    std::array<Number, 4> texel = Texel(sampler, s, t);
    texel[3] = texel[3] + LevelTaken(level);
    return texel;
}

// The level that the sampler's inputs give, worked out as the evaluator does from the IL, for a
// texture il::kTextureSize texels a side.
float LevelOf(const TextureLookup& at) {
    if (at.lod_source == gpu::LodSource::Explicit) return at.lod;
    const auto square = [](float step) { return step * step; };
    const float longer =
        std::max(square(at.ddx[0]) + square(at.ddx[1]), square(at.ddy[0]) + square(at.ddy[1]));
    return std::log2(longer) * 0.5f + std::log2(il::kTextureSize) + at.lod;
}

il::Environment EnvironmentOf(std::uint64_t inputSeed, il::Edition edition, int invocation) {
    il::Environment environment = il::RandomEnvironment(inputSeed, edition);
    const il::Environment own =
        il::RandomEnvironment(inputSeed * kInvocations + invocation, edition);
    environment.streams = own.streams;
    environment.inputs = own.inputs;
    environment.vertexIndex = invocation;
    environment.texture = [](int sampler, const il::Value4& at) {
        return Texel(sampler, at[0], at[1]);
    };
    if (il::TakesGradients(edition)) {
        environment.textureAtLevel = [](int sampler, const il::Value4& at, il::Value level) {
            return TexelAtLevel(sampler, at[0], at[1], level);
        };
        environment.levelOfDetail = [](int, il::Value level) { return LevelTaken(level); };
    }
    return environment;
}

MicrocodeInputs InputsOf(const sc::d3dm_program_output& output,
                         const il::Environment& environment) {
    if (output.stage != sc::Stage::Pixel) return environment.streams;
    MicrocodeInputs inputs;
    for (const sc::d3dm_link_record& link :
         std::span(output.inputs).first(output.pixelInputCount)) {
        inputs[link.slot] = environment.inputs.at({RegisterType::Interpolant, link.usageIndex});
    }
    return inputs;
}

// The interpolator that the link block gives a colour output: the pixel program's records number
// the primary and secondary colours of one index apart, as the vertex program's outputs do.
std::optional<int> ColourInterpolator(il::Register reg, const sc::d3dm_compile_block& links) {
    const int usageIndex = 2 * reg.number + (reg.type == RegisterType::SecondaryColour ? 1 : 0);
    for (const sc::d3dm_link_record& link : std::span(links.links).first(links.linkCount)) {
        if (link.usage == sc::kUsageColour && link.usageIndex == usageIndex) return link.slot;
    }
    return {};
}

// The components of an output that the run shows: position, varyings, the linked colours and the
// point size of a vertex, colour and depth of a pixel. A vertex's fog reaches no interpolator, as
// no pixel program on this GPU declares a fog input.
std::span<const float> OutputFor(il::Register reg, bool pixel, const sc::d3dm_compile_block& links,
                                 const MicrocodeOutputs& outputs) {
    using enum RegisterType;
    if (pixel) {
        if (reg.type == ColourOutput && reg.number == 0) return outputs.color;
        if (reg.type == Depth || reg.type == DepthLessEqual || reg.type == DepthGreaterEqual) {
            return std::span(&outputs.depth, 1);
        }
        return {};
    }
    switch (reg.type) {
    case Interpolant:
    case TexCoord:
    case VertexOutput:
    case Output:
        return outputs.varyings.at(reg.number);
    case PrimaryColour:
    case SecondaryColour: {
        const std::optional<int> interpolator = ColourInterpolator(reg, links);
        return interpolator ? std::span<const float>(outputs.varyings.at(*interpolator))
                            : std::span<const float>();
    }
    case Position:
        return outputs.position;
    case PointSize:
        return reg.number == 0 ? std::span(&outputs.point_size, 1) : std::span<const float>();
    default:
        return {};
    }
}

std::string Mismatch(const std::string& place, float actual, il::Value expected) {
    std::ostringstream text;
    text.precision(9);
    text << place << " is " << actual << ", not in [" << expected.low << ", " << expected.high
         << ']';
    return text.str();
}

// Where the evaluator leaves a component open, this is the one place that says so: it is counted,
// not compared.
bool Admitted(il::Value expected, float actual, Comparison& counts) {
    (expected.Known() ? counts.compared : counts.open) += 1;
    return expected.Admits(actual);
}

// Every element that the evaluator says was exported, and no other, with its four components. An
// element whose value the IL does not define, as that of a register never written, may be stored or
// not; one that is open for another reason, a NaN say, must still be stored.
std::string MemoryDifference(const il::Evaluation& expected, const MicrocodeOutputs& actual,
                             Comparison& counts) {
    for (const auto& [element, values] : expected.memory) {
        const auto stored = actual.memory.find(element);
        if (stored == actual.memory.end() && expected.undefinedMemory.contains(element)) {
            counts.open += 4;
            continue;
        }
        if (stored == actual.memory.end()) {
            return "element " + std::to_string(element) + " was not exported";
        }
        for (int c = 0; c < 4; ++c) {
            if (Admitted(values[c], stored->second[c], counts)) continue;
            return Mismatch("element " + std::to_string(element) + '.' + "xyzw"[c],
                            stored -> second[c], values[c]);
        }
    }
    for (const auto& [element, values] : actual.memory) {
        if (!expected.memory.contains(element)) {
            return "element " + std::to_string(element) + " was exported";
        }
    }
    return {};
}

// How many inputs a read by the loop counter reaches: those of the declared input range that the
// program declares one by one too, from the first. What lies beyond has no defined value, and a
// fetch may be under way there.
std::optional<unsigned> DeclaredInputs(const il::Program& program) {
    using enum il::Opcode;
    std::set<int> inputs;
    std::optional<std::pair<int, int>> range;
    for (const il::DecodedInstruction& inst : il::Decode(program)) {
        if (inst.opcode == DeclarePixelInput || inst.opcode == DeclareStreamInput) {
            inputs.insert(inst.dst->number);
        }
        if (inst.opcode == DeclareInputRange) {
            range = {inst.sources[0].number, inst.sources[1].number};
        }
    }
    if (!range) return {};
    int end = range->first;
    while (end < range->second && inputs.contains(end)) ++end;
    return unsigned(end - range->first);
}

// The program without instruction `first`, and without the construct that it opens.
std::optional<il::Program> Without(const il::Program& program, std::size_t first) {
    using enum il::Opcode;
    const std::vector<il::DecodedInstruction> code = il::Decode(program);
    const auto is = [&](std::size_t at, auto... opcodes) {
        return ((code[at].opcode == opcodes) || ...);
    };
    if (is(first, DeclareInputRange, DeclarePixelInput, DeclarePixelPosition, DeclareInputUsage,
           Else, EndIf, EndLoop, EndMain, Label, EndSubroutine, DefineBool, DefineLiteral))
        return {};
    std::size_t last = first;
    for (int depth = is(first, If, IfBool, Loop); depth > 0;) {
        ++last;
        depth += is(last, If, IfBool, Loop) - is(last, EndIf, EndLoop);
    }
    il::Program shorter = program;
    shorter.erase(shorter.begin() + code[first].begin, shorter.begin() + code[last].end);
    return shorter;
}

}  // namespace

std::string FirstDifference(const il::Evaluation& expected, const MicrocodeOutputs& actual,
                            bool pixel, const sc::d3dm_compile_block& links, Comparison& counts) {
    if (!expected.decided) return {};
    if (pixel && expected.killed != actual.killed) return actual.killed ? "killed" : "not killed";
    if (expected.killed) return {};
    for (const auto& [reg, values] : expected.registers) {
        const std::span<const float> output = OutputFor(reg, pixel, links, actual);
        for (std::size_t c = 0; c < output.size(); ++c) {
            if (Admitted(values[c], output[c], counts)) continue;
            return Mismatch(il::RegisterName(reg.type, reg.number) + '.' + "xyzw"[c], output[c],
                            values[c]);
        }
    }
    // A pixel batch has nowhere to export to.
    return pixel ? std::string() : MemoryDifference(expected, actual, counts);
}

MicrocodeState LoadConstants(const CompilerSession& session, const il::Environment& environment) {
    MicrocodeState state;
    gpu::MicrocodeConstants& program = state.program;
    for (const auto& [n, value] : environment.floats) state.constants.at(n) = value;
    for (const auto& [n, loop] : environment.loops)
        program.loops.at(n) = {loop.count, loop.start, loop.step};
    for (const auto& [n, value] : environment.booleans) program.bools[n] = value;

    const sc::d3dm_program_output& output = session.output();
    for (const sc::ConstantEntry& entry : output.floatLiterals) {
        program.literals.at(entry.reg).at(entry.component) = std::bit_cast<float>(entry.value);
    }
    for (const auto& [reg, values] : output.floatDefinitions) {
        state.constants.at(reg) = std::bit_cast<Float4>(values);
    }
    for (const auto& [reg, values] : output.intDefinitions) {
        program.loops.at(reg) = {int(values[0]), int(values[1]), int(values[2])};
    }
    for (const auto& [reg, values] : output.boolDefinitions) program.bools[reg] = values[0] != 0;

    state.texture = [](const TextureLookup& at) {
        return Texel(at.slot, at.coord[0], at.coord[1]);
    };
    return state;
}

Comparison CompareWithEvaluator(CompilerSession& session, const il::Program& program,
                                std::uint64_t inputSeed, il::Edition edition) {
    Comparison comparison{session.Compile(program)};
    if (comparison.result != sc::CompileResult::Ok) {
        comparison.fault = "compile result " + std::to_string(int(comparison.result));
        return comparison;
    }
    comparison.fault = validate_microcode(session.microcode(), DeclaredInputs(program));
    if (!comparison.fault.empty()) return comparison;

    std::vector<il::Environment> environments;
    std::vector<MicrocodeInputs> inputs;
    for (int i = 0; i < kInvocations; ++i) {
        environments.push_back(EnvironmentOf(inputSeed, edition, i));
        inputs.push_back(InputsOf(session.output(), environments.back()));
    }
    const bool pixel = session.output().stage == sc::Stage::Pixel;
    // The vertices of the batch are the buffer that fetches read; a pixel program has none.
    for (il::Environment& environment : environments) {
        if (!pixel) environment.vertexBuffer.assign(inputs.begin(), inputs.end());
    }
    MicrocodeState state = LoadConstants(session, environments[0]);
    if (il::TakesGradients(edition)) {
        state.texture = [](const TextureLookup& at) {
            if (at.asks_level) {
                const float level = LevelTaken(LevelOf(at));
                return Float4{level, level, level, level};
            }
            return TexelAtLevel(at.slot, at.coord[0], at.coord[1], LevelOf(at));
        };
    }
    const std::vector<MicrocodeOutputs> outputs =
        (pixel ? run_pixels : run_vertices)(session.microcode(), state, inputs);

    // Pixels run as the quads that the GPU makes of them; vertices one by one.
    std::vector<il::Evaluation> expected;
    for (int first = 0; first < kInvocations; first += pixel ? kQuadLanes : 1) {
        const std::span lanes = std::span(environments).subspan(first, pixel ? kQuadLanes : 1);
        for (il::Evaluation& evaluation : il::EvaluateQuad(program, lanes)) {
            expected.push_back(std::move(evaluation));
        }
    }
    for (int i = 0; i < kInvocations && comparison.fault.empty(); ++i) {
        comparison.fault =
            FirstDifference(expected[i], outputs[i], pixel, session.block, comparison);
    }
    return comparison;
}

std::string DescribeFailure(CompilerSession& session, il::Program program, std::uint64_t inputSeed,
                            il::Edition edition) {
    const sc::CompileResult result =
        CompareWithEvaluator(session, program, inputSeed, edition).result;
    for (bool shrunk = true; std::exchange(shrunk, false);) {
        for (std::size_t at = il::Decode(program).size(); at-- > 0;) {
            const std::optional<il::Program> shorter = Without(program, at);
            if (!shorter) continue;
            const Comparison comparison =
                CompareWithEvaluator(session, *shorter, inputSeed, edition);
            if (comparison.fault.empty() || comparison.result != result) continue;
            program = *shorter;
            shrunk = true;
        }
    }
    const std::string fault = CompareWithEvaluator(session, program, inputSeed, edition).fault;
    return fault + '\n' + il::Listing(program) +
           (result == sc::CompileResult::Ok ? listing_of(session.microcode()) : "");
}

}  // namespace k17::test
