// The random judge of the GLSL code's shortcuts: random shaders, each linked with the shortcuts
// and linked again with them turned off, run draw after draw over changes to the uniforms, the
// textures, the inputs and the batch sizes; positions, varyings, colours, discards and the step
// limit are compared bit for bit. The paths that each draw took are judged too: the general link
// must take none of the shortcuts that it turned off. K17_FIRST_SEED and K17_SEED_COUNT move and
// widen the run; it prints its coverage table, with a row for each shortcut's path.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bypass_variable.h"
#include "code/bypass.h"
#include "code/paths.h"
#include "glslfront.h"
#include "gpu/bypass.h"
#include "gpu/texture.h"
#include "judge.h"
#include "program_judge.h"

namespace glsl_test {
namespace {

using namespace k17::gpu;
using k17::test::BypassVariable;
using k17::test::ChangeFrame;
using k17::test::Coverage;
using k17::test::JudgeSeeds;
using k17::test::SeedRange;
using k17::test::SequenceOutcome;

constexpr int kLogSize = 1024;
constexpr int kTextureSlots = k17::test::ProgramTextures::kSlots;
constexpr std::uint32_t kLeftOver = 0xFFFF'FFFFu;  // the scratch memory before prepare()
constexpr std::uint32_t kUnwritten = 0x7FC0'BEEFu;

using k17::glsl::Bypass;
using k17::glsl::kPathInfo;
using k17::glsl::kPaths;
using k17::glsl::PathCounts;

// The shortcuts of the GLSL code, by their names in K17_BYPASS, and the flag that each name must
// set, which the judge knows apart from the code that reads the names.
struct GlslFlag {
    const char* name;
    bool Bypass::*flag;
};
constexpr GlslFlag kGlslFlags[] = {{k17::glsl::kSimplify, &Bypass::simplify},
                                   {k17::glsl::kPerDraw, &Bypass::per_draw},
                                   {k17::glsl::kConstantRegisters, &Bypass::constant_registers},
                                   {k17::glsl::kStoredValues, &Bypass::stored_values},
                                   {k17::glsl::kOneSamplerSlot, &Bypass::one_sampler_slot},
                                   {k17::glsl::kFullBatch, &Bypass::full_batch},
                                   {k17::glsl::kMultiplyAdd, &Bypass::multiply_add}};
constexpr unsigned flag_bit(std::string_view name) {
    for (std::size_t i = 0; i < std::size(kGlslFlags); ++i) {
        if (kGlslFlags[i].name == name) return 1u << i;
    }
    return 0;
}
// Whether the flags of a link, by bit, turn off the shortcut that `flag` names.
constexpr bool bypasses(unsigned flags, bool Bypass::*flag) {
    for (std::size_t i = 0; i < std::size(kGlslFlags); ++i) {
        if (kGlslFlags[i].flag == flag) return (flags >> i) & 1;
    }
    return false;
}
// The flags that take a sample's slot from the per-draw code, where every lane agrees on it.
constexpr unsigned kSlotFlags =
    flag_bit(k17::glsl::kPerDraw) | flag_bit(k17::glsl::kOneSamplerSlot);
constexpr unsigned kAllGlslFlags = (1u << std::size(kGlslFlags)) - 1;

// What the shader generator made, by construct; the coverage table's rows count them.
using Constructs = std::map<std::string, int>;

// Writes a random pair of shaders. Derivatives and implicit levels are taken only outside
// branches and loops, where every lane of a quad runs, and not once a discard within a loop has
// ended some lanes: there the standard leaves them undefined.
class ShaderWriter {
public:
    // With `nans`, leaves may be NaNs of either sign, made as 0/0 and as infinity less infinity.
    ShaderWriter(std::uint32_t seed, bool nans) : random_(seed), nans_(nans) {}

    std::string vertex() {
        fragment_ = false;
        temporaries_ = 0;
        std::string body = samples_first();
        body += statements(3 + random_() % 4, 0);
        body += "    gl_Position = a0 + " + expression(2) + " * 0.125;\n";
        body += "    v0 = " + with_samples_first(expression(3)) + ";\n";
        body += "    v1 = " + expression(3) + ";\n";
        // A float written last leaves a single output after the last run of arithmetic.
        body += "    v2 = " + expression(2) + ".w;\n";
        return header() + "attribute vec4 a0;\nattribute vec4 a1;\nvoid main() {\n" + body + "}\n";
    }

    std::string fragment() {
        fragment_ = true;
        temporaries_ = 0;
        diverged_ = false;
        std::string body = samples_first();
        body += statements(3 + random_() % 6, 0);
        body += "    gl_FragColor = " + with_samples_first(expression(3)) + ";\n";
        return "#extension GL_OES_standard_derivatives : enable\n" + header() + "void main() {\n" +
               body + "}\n";
    }

    const Constructs& constructs() const { return constructs_; }

private:
    std::string header() const {
        return "precision highp float;\n"
               "uniform vec4 u0;\nuniform vec4 u1;\nuniform float f0;\nuniform highp int n0;\n"
               "uniform vec4 ua[3];\n"
               "uniform sampler2D s0;\nuniform sampler2D s1;\nuniform sampler2D sa[2];\n"
               "varying vec4 v0;\nvarying vec4 v1;\nvarying float v2;\n";
    }

    void count(const std::string& name) {
        ++constructs_[std::string(fragment_ ? "fragment: " : "vertex: ") + name];
    }
    unsigned pick(unsigned n) { return random_() % n; }

    std::string literal() {
        constexpr const char* kLiterals[] = {"0.0", "1.0", "-1.0", "0.5", "2.0", "3.25", "-0.75"};
        return kLiterals[pick(std::size(kLiterals))];
    }

    std::string leaf() {
        std::vector<std::string> choices = {"u0",      "u1",    "vec4(f0)",
                                            "u0.wzyx", "ua[0]", "ua[2].yzwx"};
        if (fragment_) {
            choices.insert(choices.end(), {"v0", "v1", "v0.yxwz", "vec4(v2)"});
        } else {
            choices.insert(choices.end(), {"a0", "a1", "a1.zzxy"});
        }
        for (int i = 0; i < temporaries_; ++i) choices.push_back("t" + std::to_string(i));
        if (pick(10) == 0) {
            if (pick(2)) {
                count("a uniform array by a per-lane index");
                return std::string("ua[int(clamp(") + (fragment_ ? "v1" : "a1") +
                       ".y * 3.0, 0.0, 2.0))]";
            }
            count("a uniform array by a uniform index");
            return "ua[int(clamp(f0 * 3.0, 0.0, 2.0))]";
        }
        if (nans_ && pick(5) == 0) return nan_leaf();
        if (pick(6) == 0) {
            count("a literal vector");
            return "vec4(" + literal() + ", " + literal() + ", " + literal() + ", " + literal() +
                   ")";
        }
        const std::string chosen = choices[pick(choices.size())];
        if (chosen[0] == 'u' || (chosen[0] == 'v' && chosen[1] == 'e')) count("a uniform read");
        if (chosen[0] == 't') count("a variable read");
        return chosen;
    }

    // A NaN lane by lane or once a draw, whichever its leaf is; the division and the difference
    // give the host's NaN, and its negation the other sign. Sums and products of two of them
    // show which operand a NaN comes from.
    std::string nan_leaf() {
        count("a NaN of either sign");
        const std::string zero = "(" + leaf() + " * 0.0)";
        const std::string infinity = "((abs(" + leaf() + ") + 1e30) * 1e30)";
        const std::string nan =
            pick(2) ? "(" + zero + " / " + zero + ")" : "(" + infinity + " - " + infinity + ")";
        return pick(2) ? nan : "(-" + nan + ")";
    }

    std::string condition(int depth) {
        const std::string a = expression(depth), b = expression(depth);
        switch (pick(7)) {
        case 0:
            count("a condition and true");
            return "(true && " + a + ".x < " + b + ".y)";
        case 1:
            count("a condition or false");
            return "(" + a + ".z > 0.0 || false)";
        case 2:
            count("a condition on uniforms only");
            return "(u0.x < u1.y)";
        case 3:
            return "(" + a + ".x >= " + b + ".x)";
        case 4:
            return "(" + a + ".y != 0.5)";
        default:
            return "(" + a + ".w < " + b + ".z)";
        }
    }

    std::string expression(int depth) {
        if (depth <= 0 || pick(5) == 0) return leaf();
        const std::string a = expression(depth - 1);
        switch (pick(24)) {
        case 0:
            count("a product with one");
            return "(" + a + " * 1.0)";
        case 1:
            count("a product by one");
            return "(1.0 * " + a + ")";
        case 2:
            count("a choice between the same");
            return "(" + condition(depth - 1) + " ? " + a + " : " + a + ")";
        case 3: {
            count("a choice");
            // Zero beside a uniform or a register, which may be numbered as the literal is.
            const std::string b = pick(3) ? expression(depth - 1) : "vec4(0.0)";
            if (b[0] == 'v' && b[1] == 'e') count("a choice of zero and a value");
            return "(" + condition(depth - 1) + " ? " + (pick(2) ? a + " : " + b : b + " : " + a) +
                   ")";
        }
        case 4:
            count("a choice by a literal");
            return std::string(pick(2) ? "(true ? " : "(false ? ") + a + " : " +
                   expression(depth - 1) + ")";
        case 5:
            if (pick(2)) return long_sum();
            count("work on uniforms only");
            return "(u0 * f0 + u1 / (f0 + 3.0))";
        case 6:
            return "(-" + a + ")";
        case 7:
            return "abs(" + a + ")";
        case 8:
            return "fract(" + a + ")";
        case 9:
            count("a function of the maths library");
            return "sin(" + a + ")";
        case 10:
            return "floor(" + a + ")";
        case 11:
            return "min(" + a + ", " + expression(depth - 1) + ")";
        case 12:
            return "max(" + a + ", " + literal() + ")";
        case 13:
            return "clamp(" + a + ", 0.0, 1.0)";
        case 14:
            return "mix(" + a + ", " + expression(depth - 1) + ", 0.25)";
        case 15:
            return "vec4(dot(" + a + ", " + expression(depth - 1) + "))";
        case 16:
            return "(" + a + " / " + expression(depth - 1) + ")";
        case 17:
            if (!in_branch_ && !diverged_) return sample(depth);
            return "(" + a + " - " + literal() + ")";
        case 18:
            if (fragment_ && !in_branch_ && !diverged_) {
                count("a derivative");
                const std::string direction = pick(2) ? "dFdx" : "dFdy";
                if (pick(2)) return direction + "(v0 * " + a + ")";
                // Of what may be the same in every lane, or not finite.
                count("a derivative of the value itself");
                return direction + "(" + a + ")";
            }
            return "(" + a + " + " + expression(depth - 1) + ")";
        case 20:
            // A zero that a sign or a NaN must pass through as it is.
            count("a product with zero");
            return "(" + a + " * 0.0)";
        case 21:
            count("a sum with zero");
            return pick(2) ? "(" + a + " + 0.0)" : "(0.0 + " + a + ")";
        case 19:
            count("a product added to");
            return "(" + a + " * " + expression(depth - 1) + " + " + expression(depth - 1) + ")";
        default:
            return "(" + a + (pick(2) ? " + " : " * ") + expression(depth - 1) + ")";
        }
    }

    // Many values at once in the per-draw code, which leaves the body many registers that only the
    // per-draw code has written.
    std::string long_sum() {
        count("a long sum on uniforms only");
        return "(((u0 * u1 + u1 * f0) * (u0 - u1 * u0) + (u1 * u1 - u0 * f0) * (u0 + u1 * 2.0)) * "
               "((u0 * u0 + u1) * (u1 - f0 * u0) + (u0 * u1 - u1) * (f0 + u0 * u1)))";
    }

    // A sampler array indexed by lane right after another sample, beside much per-draw work: the
    // index takes registers that only the per-draw code wrote before, and nothing in the body up to
    // the first sample. The last output adds the value, which keeps both samples live.
    std::string samples_first() {
        samples_first_ = pick(3) == 0;
        if (!samples_first_) return "";
        count("a sampler array by a per-lane index right after a sample");
        const std::string first = sample(1) + " * " + long_sum();
        return "    vec4 first = " + first + " + " + sample(1, kPerLaneSamplers) + ";\n";
    }
    std::string with_samples_first(const std::string& value) const {
        return samples_first_ ? "(" + value + " + first)" : value;
    }

    static constexpr unsigned kPerLaneSamplers = 0;
    std::string sample(int depth) { return sample(depth, pick(4)); }
    std::string sample(int depth, unsigned samplers) {
        const std::string at = expression(depth - 1) + ".xy";
        std::string sampler;
        switch (samplers) {
        case kPerLaneSamplers:
            count("a sampler array by a per-lane index");
            sampler =
                std::string("sa[int(clamp(") + (fragment_ ? "v0" : "a0") + ".x * 2.0, 0.0, 1.0))]";
            break;
        case 1:
            count("a sampler array by a uniform index");
            sampler = "sa[int(clamp(f0, 0.0, 1.0))]";
            break;
        default:
            count("one sampler");
            sampler = pick(2) ? "s0" : "s1";
        }
        if (!fragment_) return "texture2DLod(" + sampler + ", " + at + ", " + literal() + ")";
        if (pick(3) == 0) {
            count("a sample with a bias");
            return "texture2D(" + sampler + ", " + at + ", " + literal() + ")";
        }
        return "texture2D(" + sampler + ", " + at + ")";
    }

    std::string statements(unsigned count_of, int depth) {
        std::string out;
        for (unsigned i = 0; i < count_of; ++i) out += statement(depth);
        return out;
    }

    std::string indent(int depth) const { return std::string(4 * (depth + 1), ' '); }

    std::string statement(int depth) {
        const std::string pad = indent(depth);
        if (temporaries_ == 0 || (depth == 0 && pick(4) == 0)) {
            const std::string value = expression(3);
            return pad + "vec4 t" + std::to_string(temporaries_++) + " = " + value + ";\n";
        }
        const std::string target = "t" + std::to_string(pick(temporaries_));
        switch (depth < 2 ? pick(10) : pick(4)) {
        case 0:
            count("a variable stored again");
            return pad + target + " = " + expression(3) + ";\n";
        case 1:
            count("a variable added to");
            return pad + target + " += " + expression(2) + ";\n";
        case 2:
            count("part of a variable stored");
            return pad + target + ".xy = " + expression(2) + ".zw;\n";
        case 3:
            count("a variable stored, then read");
            return pad + target + " = " + expression(2) + ";\n" + pad + target + " = " + target +
                   " * " + expression(1) + ";\n";
        case 9:
            count("a product stored, then added to");
            return pad + target + " = " + expression(1) + " * " + expression(1) + ";\n" + pad +
                   target + " = " + target + " + " + expression(1) + ";\n";
        case 4:
        case 5: {
            count("a branch");
            const bool saved = in_branch_;
            in_branch_ = true;
            std::string out =
                pad + "if " + condition(2) + " {\n" + statements(1 + pick(2), depth + 1);
            if (pick(2)) {
                count("a branch with an else");
                out += pad + "} else {\n" + statements(1 + pick(2), depth + 1);
            }
            in_branch_ = saved;
            return out + pad + "}\n";
        }
        case 6: {
            count("a loop that unrolls");
            const bool saved = in_branch_;
            in_branch_ = true;
            ++loops_;
            const std::string out = pad + "for (int i = 0; i < " + std::to_string(1 + pick(4)) +
                                    "; i++) {\n" + statements(1 + pick(2), depth + 1) +
                                    indent(depth + 1) + target + " += vec4(float(i));\n" + pad +
                                    "}\n";
            --loops_;
            in_branch_ = saved;
            return out;
        }
        case 7: {
            count("a loop by a uniform");
            const bool saved = in_branch_;
            in_branch_ = true;
            ++loops_;
            const std::string out = pad + "for (int i = 0; i < n0; i++) {\n" +
                                    statements(1 + pick(2), depth + 1) + pad + "}\n";
            --loops_;
            in_branch_ = saved;
            return out;
        }
        default:
            if (fragment_) {
                count("a discard");
                diverged_ |= loops_ > 0;
                return pad + "if " + condition(1) + " discard;\n";
            }
            return pad + target + " = " + expression(3) + ";\n";
        }
    }

    std::mt19937 random_;
    bool nans_;
    bool fragment_ = false;
    bool in_branch_ = false;
    int loops_ = 0;
    bool diverged_ = false;  // a discard within a loop has ended lanes
    bool samples_first_ = false;
    int temporaries_ = 0;
    Constructs constructs_;
};

// The K17_BYPASS list of the flags, empty for none.
std::string bypass_list(unsigned flags) {
    std::string list;
    for (std::size_t i = 0; i < std::size(kGlslFlags); ++i) {
        if ((flags >> i) & 1) list += std::string(list.empty() ? "" : ",") + kGlslFlags[i].name;
    }
    return list;
}

using Linked = std::shared_ptr<glsl_linker_data>;

// Null where either shader fails to compile or the pair to link; `log` says why.
Linked link(const std::string& vertex, const std::string& fragment, unsigned flags,
            std::string& log) {
    const std::string list = bypass_list(flags);
    const BypassVariable scope(list.empty() ? nullptr : list.c_str());
    char text[kLogSize];
    const auto compile = [&](int is_fragment, const std::string& source) {
        glsl_shader_object* object =
            __compile_shader_source(is_fragment, source.c_str(),
                                    static_cast<int>(source.size()) + 1, text, kLogSize, nullptr);
        if (!object) log = text;
        return std::shared_ptr<glsl_shader_object>(object, __free_shader_object);
    };
    const auto first = compile(0, vertex);
    const auto second = compile(1, fragment);
    if (!first || !second) return nullptr;
    glsl_linker_data* data = nullptr;
    if (__link_shaders(&data, text, kLogSize, 0, 0, 0, 0, first.get(), second.get(), nullptr)) {
        log = text;
        return nullptr;
    }
    return {data, __free_linker_data};
}

// Everything a frame is made from.
struct Frame {
    std::uint32_t shaders = 1;  // seeds the pair of shaders
    Constructs constructs;
    std::map<std::string, std::array<float, 4>> uniforms;
    std::array<SamplerState, kTextureSlots> samplers{};
    std::uint32_t texels = 1;
    std::vector<int> live_counts{16};
    std::uint32_t inputs = 1;
    bool partial_quads = false;
    bool nans = false;  // uniforms and leaves may be NaNs of either sign
    std::string change;
    unsigned general_flags = 0;  // the shortcuts that the general link turned off
    PathCounts fast_paths{};     // those that the draw with the shortcuts took, both stages
};

class Attributes final : public VertexInputs {
public:
    explicit Attributes(std::uint32_t seed) : seed_(seed) {}
    void fetch(int slot, const std::uint32_t* indices, int count, Vec4Lanes& out) const override {
        for (int lane = 0; lane < count; ++lane) {
            for (int c = 0; c < 4; ++c) {
                out[c][lane] = k17::test::HashedInput(seed_, static_cast<std::uint32_t>(slot),
                                                      indices[lane], static_cast<std::uint32_t>(c));
            }
        }
    }

private:
    std::uint32_t seed_;
};

void fill(Lanes& lanes, std::uint32_t bits) {
    std::ranges::fill(lanes.v, std::bit_cast<float>(bits));
}
void fill(Vec4Lanes& lanes, std::uint32_t bits) {
    for (Lanes& channel : lanes.c) fill(channel, bits);
}

// What a draw gave, batch after batch, as words.
struct Results {
    std::vector<std::uint32_t> words;
    std::vector<std::uint64_t> live;  // exact, by batch
    std::array<bool, 2> out_of_steps{};
    PathCounts paths{};  // of both stages

    void add(const Lanes& lanes, int count) {
        const std::size_t at = words.size();
        words.resize(at + static_cast<std::size_t>(count));
        std::memcpy(&words[at], lanes.v, sizeof(float) * static_cast<std::size_t>(count));
    }
};

std::array<std::array<float, 4 * kConstantRegisters>, 2> constants_of(const glsl_linker_data& data,
                                                                      const Frame& frame) {
    std::array<std::array<float, 4 * kConstantRegisters>, 2> constants{};
    for (const glsl_uniform_location& entry : data.locations) {
        const auto found = frame.uniforms.find(entry.name);
        if (found == frame.uniforms.end()) continue;
        const int components = entry.type == 0x1406 || entry.type == 0x1404 ? 1 : 4;  // float, int
        for (int stage = 0; stage < 2; ++stage) {
            const glsl_constant_place place = stage == 0 ? entry.vertex : entry.fragment;
            for (int i = 0; place.reg >= 0 && i < components; ++i) {
                constants[stage].at(4 * place.reg + place.component + i) = found->second[i];
            }
        }
    }
    return constants;
}

// The scratch memory of a link's two stages. As in the pipeline, a draw finds there what the draw
// before it left, and only a new program starts on memory that holds something else.
struct Scratch {
    std::vector<Lanes> vertex, fragment;

    void leave_over() {
        for (std::vector<Lanes>* stage : {&vertex, &fragment}) {
            for (Lanes& lanes : *stage) fill(lanes, kLeftOver);
        }
    }
};

template <class Program>
struct StageRun {
    StageRun(const Program& program, std::span<const float, 4 * kConstantRegisters> constants,
             const TextureUnits& textures, std::vector<Lanes>& memory)
        : environment{constants, textures, reserve(program, memory)} {
        program.prepare(environment);
    }
    static std::byte* reserve(const Program& program, std::vector<Lanes>& memory) {
        const std::size_t size = (program.scratch_size() + sizeof(Lanes) - 1) / sizeof(Lanes) + 1;
        if (memory.size() < size) {
            Lanes left_over;
            fill(left_over, kLeftOver);
            memory.resize(size, left_over);
        }
        return reinterpret_cast<std::byte*>(memory.data());
    }
    Environment environment;
};

Results draw(const glsl_linker_data& data, const Frame& frame, const TextureUnits& textures,
             Scratch& scratch) {
    Results results;
    const auto constants = constants_of(data, frame);
    StageRun vertex(*data.vertex_program, constants[0], textures, scratch.vertex);
    StageRun fragment(*data.fragment_program, constants[1], textures, scratch.fragment);
    const Attributes attributes(frame.inputs);
    const FragmentTraits& traits = data.fragment_program->traits();
    std::mt19937 random(frame.inputs);
    std::uint32_t first_index = 0;
    for (const int live_count : frame.live_counts) {
        const int count = (live_count + kQuadLanes - 1) / kQuadLanes * kQuadLanes;
        auto vertices = std::make_unique<VertexBatch>();
        vertices->count = count;
        vertices->live = first_lanes(live_count);
        vertices->inputs = &attributes;
        for (int lane = 0; lane < count; ++lane) {
            vertices->index[lane] =
                first_index + static_cast<std::uint32_t>(std::min(lane, live_count - 1));
        }
        fill(vertices->position, kUnwritten);
        fill(vertices->point_size, kUnwritten);
        for (Vec4Lanes& varying : vertices->varyings) fill(varying, kUnwritten);
        data.vertex_program->run(vertex.environment, *vertices);
        for (const Lanes& channel : vertices->position.c) results.add(channel, count);
        for (std::size_t slot = 0; slot < data.slots.size(); ++slot) {
            for (const Lanes& channel : vertices->varyings[slot].c) results.add(channel, count);
        }

        // The pixels take the vertices' varyings as they are, as a rasteriser that interpolated
        // nothing would.
        auto pixels = std::make_unique<FragmentBatch>();
        pixels->count = count;
        pixels->live = first_lanes(live_count);
        if (frame.partial_quads) {
            for (int lane = 0; lane < count; ++lane) {
                if (random() % 3 == 0) pixels->live &= ~lane_bit(lane);
            }
        }
        for (std::size_t slot = 0; slot < data.slots.size(); ++slot) {
            fill(pixels->varyings[slot], kUnwritten);
            for (int i = 0; i < 4; ++i) {
                if (traits.varying_components[slot] >> i & 1)
                    pixels->varyings[slot][i] = vertices->varyings[slot][i];
            }
        }
        fill(pixels->color, kUnwritten);
        data.fragment_program->run(fragment.environment, *pixels);
        for (const Lanes& channel : pixels->color.c) results.add(channel, count);
        results.live.push_back(pixels->live);
        first_index += static_cast<std::uint32_t>(live_count);
    }
    results.out_of_steps = {data.vertex_program->out_of_steps(vertex.environment),
                            data.fragment_program->out_of_steps(fragment.environment)};
    for (const std::byte* scratch : {vertex.environment.scratch, fragment.environment.scratch}) {
        const PathCounts& paths = k17::glsl::paths_taken(scratch);
        for (std::size_t i = 0; i < kPaths; ++i) results.paths[i] += paths[i];
    }
    return results;
}

// The general link, made without the shortcuts of `flags`, must not have taken any of them.
std::string difference(const Results& fast, const Results& general, unsigned flags) {
    if (fast.out_of_steps != general.out_of_steps) return "out of steps";
    if (fast.live != general.live) return "discarded pixels";
    for (std::size_t i = 0; i < kPaths; ++i) {
        if (kPathInfo[i].shortcut && bypasses(flags, kPathInfo[i].shortcut) && general.paths[i]) {
            return std::string("a bypassed shortcut taken (") + std::to_string(general.paths[i]) +
                   "): " + kPathInfo[i].name;
        }
    }
    if (fast.words.size() != general.words.size()) return "output sizes";
    for (std::size_t i = 0; i < fast.words.size(); ++i) {
        if (fast.words[i] == general.words[i]) continue;
        std::ostringstream out;
        out << "output word " << i << ": " << std::hex << fast.words[i] << " with the shortcuts, "
            << general.words[i] << " without";
        return out.str();
    }
    return {};
}

// Quiet NaNs of both signs, two with a payload.
constexpr std::uint32_t kNaNs[] = {0x7FC0'0000u, 0xFFC0'0000u, 0x7FC0'ABCDu, 0xFFC0'1234u};
bool is_nan(float value, bool negative) {
    return std::isnan(value) && std::signbit(value) == negative;
}

std::array<float, 4> random_uniform(std::mt19937& random, bool nans) {
    std::array<float, 4> value;
    for (float& component : value) {
        // A value that overflows once squared makes infinities and NaNs in the per-draw code too.
        constexpr float kOdd[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 2.0f, 1e30f};
        if (random() % 4 != 0) {
            component = std::uniform_real_distribution<float>(-3, 3)(random);
            continue;
        }
        const std::uint32_t odd = random() % (std::size(kOdd) + (nans ? std::size(kNaNs) : 0));
        component =
            odd < std::size(kOdd) ? kOdd[odd] : std::bit_cast<float>(kNaNs[odd - std::size(kOdd)]);
    }
    return value;
}

struct Change {
    const char* name;
    void (*apply)(Frame&, std::mt19937&);
};

const std::vector<Change>& changes() {
    static const std::vector<Change> kChanges = {
        {"a uniform vector",
         [](Frame& f, std::mt19937& r) {
             f.uniforms[r() % 2 ? "u0" : "u1"][r() % 4] = random_uniform(r, f.nans)[0];
         }},
        {"a uniform array's element",
         [](Frame& f, std::mt19937& r) {
             f.uniforms["ua[" + std::to_string(r() % 3) + "]"] = random_uniform(r, f.nans);
         }},
        {"a uniform float",
         [](Frame& f, std::mt19937& r) { f.uniforms["f0"] = random_uniform(r, f.nans); }},
        {"the loop count",
         [](Frame& f, std::mt19937& r) { f.uniforms["n0"][0] = static_cast<float>(r() % 5); }},
        {"a texture's sampler",
         [](Frame& f, std::mt19937& r) {
             f.samplers[r() % kTextureSlots] = k17::test::RandomSampler(r);
         }},
        {"texels", [](Frame& f, std::mt19937& r) { f.texels = r(); }},
        {"batch sizes",
         [](Frame& f, std::mt19937& r) { f.live_counts = k17::test::RandomBatches(r); }},
        {"inputs", [](Frame& f, std::mt19937& r) { f.inputs = r(); }},
        {"partial quads", [](Frame& f, std::mt19937&) { f.partial_quads = !f.partial_quads; }},
    };
    return kChanges;
}

// A program linked twice: with the shortcuts, and without those of `flags`.
struct ProgramPair {
    Linked fast;
    Linked general;
    unsigned flags = 0;
    std::string vertex, fragment;
};

// K17_JUDGE_FLAGS, where set, names the flags that the general link turns off (bit i for the i-th
// of kGlslFlags, the sampler's as bit 7), to find which shortcut a seed fails by. The flags are
// drawn either way, so that the rest of the sequence stays the same.
std::pair<unsigned, bool> random_flags(std::mt19937& random) {
    const unsigned flags = random() % 2 ? kAllGlslFlags : (random() % kAllGlslFlags) + 1;
    const bool sampler = random() % 2;
    if (const std::uint64_t chosen = k17::test::Setting("K17_JUDGE_FLAGS", 0)) {
        return {static_cast<unsigned>(chosen) & kAllGlslFlags, ((chosen >> 7) & 1) != 0};
    }
    return {flags, sampler};
}

void add_rows(Coverage<Frame>& coverage, const std::vector<std::string>& constructs) {
    for (const std::string& name : constructs) {
        coverage.Row(name, [name](const Frame& f) {
            const auto found = f.constructs.find(name);
            return found == f.constructs.end() ? 0L : long{found->second};
        });
    }
    for (int quads = 1; quads <= kLanes / kQuadLanes; ++quads) {
        coverage.Row("batch of " + std::to_string(quads * kQuadLanes) + " lanes",
                     [quads](const Frame& f) {
                         return std::ranges::any_of(f.live_counts, [quads](int live) {
                             return (live + kQuadLanes - 1) / kQuadLanes == quads;
                         });
                     });
    }
    // A batch of every lane runs its arithmetic by the executor's kernels, and the rest by the
    // general code between them; each construct meets them there.
    const auto full = [](int live) {
        return (live + kQuadLanes - 1) / kQuadLanes * kQuadLanes == kLanes;
    };
    for (const std::string& name : constructs) {
        coverage.Row(name + ", in a full batch", [name, full](const Frame& f) {
            const auto found = f.constructs.find(name);
            if (found == f.constructs.end() || !std::ranges::any_of(f.live_counts, full)) return 0L;
            return long{found->second};
        });
    }
    coverage.Row("a full batch after a smaller one", [full](const Frame& f) {
        const auto first_full = std::ranges::find_if(f.live_counts, full);
        return first_full != f.live_counts.begin() && first_full != f.live_counts.end();
    });
    coverage.Row("a smaller batch after a full one", [full](const Frame& f) {
        const auto first_full = std::ranges::find_if(f.live_counts, full);
        return std::any_of(first_full, f.live_counts.end(),
                           [full](int live) { return !full(live); });
    });
    coverage.Row("pixels of a quad uncovered, in a full batch", [full](const Frame& f) {
        return f.partial_quads && std::ranges::any_of(f.live_counts, full);
    });
    coverage.Row("pixels of a quad uncovered", [](const Frame& f) { return f.partial_quads; });
    // Where the per-draw code chose a sample's slot, the executor takes it without a search of the
    // lanes; the general link, without one of the two shortcuts, searches.
    coverage.Row(
        "a slot chosen once a draw, against one searched lane by lane", [](const Frame& f) {
            if (!(f.general_flags & kSlotFlags)) return 0L;
            long samples = 0;
            for (const char* stage : {"vertex: ", "fragment: "}) {
                for (const char* name : {"one sampler", "a sampler array by a uniform index"}) {
                    const auto found = f.constructs.find(std::string(stage) + name);
                    if (found != f.constructs.end()) samples += found->second;
                }
            }
            return samples;
        });
    // Each shortcut must run where nothing turns it off, and be turned off where it would run.
    for (std::size_t i = 0; i < kPaths; ++i) {
        const std::string name = kPathInfo[i].name;
        coverage.Row("took: " + name,
                     [i](const Frame& f) { return static_cast<long>(f.fast_paths[i]); });
        if (!kPathInfo[i].shortcut) continue;
        coverage.Row("bypassed where it ran: " + name, [i](const Frame& f) {
            return bypasses(f.general_flags, kPathInfo[i].shortcut)
                       ? static_cast<long>(f.fast_paths[i])
                       : 0L;
        });
    }
    coverage.Row("no turn of the uniform loop",
                 [](const Frame& f) { return f.uniforms.at("n0")[0] == 0; });
    for (const Change& change : changes()) {
        coverage.Row(
            std::string("changed: ") + change.name,
            [name = std::string(change.name)](const Frame& f) { return f.change == name; });
    }
    coverage.Row("changed: the program", [](const Frame& f) { return f.change == "the program"; });
    coverage.Row("unchanged, right after a draw",
                 [](const Frame& f) { return f.change == "unchanged"; });
}

// The constructs that the writer names, for the table's rows.
std::vector<std::string> construct_names() {
    const char* const kNames[] = {"a literal vector",
                                  "a function of the maths library",
                                  "a uniform array by a per-lane index",
                                  "a uniform array by a uniform index",
                                  "a product added to",
                                  "a product stored, then added to",
                                  "a uniform read",
                                  "a variable read",
                                  "a condition and true",
                                  "a condition or false",
                                  "a condition on uniforms only",
                                  "a product with one",
                                  "a product with zero",
                                  "a sum with zero",
                                  "a product by one",
                                  "a choice between the same",
                                  "a choice",
                                  "a choice of zero and a value",
                                  "a choice by a literal",
                                  "work on uniforms only",
                                  "a long sum on uniforms only",
                                  "a sampler array by a per-lane index right after a sample",
                                  "a derivative",
                                  "a derivative of the value itself",
                                  "a sampler array by a per-lane index",
                                  "a sampler array by a uniform index",
                                  "one sampler",
                                  "a sample with a bias",
                                  "a variable stored again",
                                  "a variable added to",
                                  "part of a variable stored",
                                  "a variable stored, then read",
                                  "a branch",
                                  "a branch with an else",
                                  "a loop that unrolls",
                                  "a loop by a uniform",
                                  "a discard"};
    std::vector<std::string> names;
    for (const char* name : kNames) {
        for (const char* stage : {"vertex: ", "fragment: "}) {
            const std::string row = std::string(stage) + name;
            const bool fragment_only = std::string(name).starts_with("a derivative") ||
                                       std::string(name) == "a discard" ||
                                       std::string(name) == "a sample with a bias";
            if (fragment_only && std::string(stage) == "vertex: ") continue;
            names.push_back(row);
        }
    }
    return names;
}

using Outcome = SequenceOutcome;

Outcome judge_sequence(std::uint64_t seed, int steps, Coverage<Frame>* coverage,
                       bool nans = false) {
    std::mt19937 random(static_cast<std::uint32_t>(seed * 3266489917u + 11));
    Outcome outcome;
    Frame frame;
    frame.nans = nans;
    for (SamplerState& sampler : frame.samplers) sampler = k17::test::RandomSampler(random);
    frame.uniforms = {{"u0", random_uniform(random, nans)},
                      {"u1", random_uniform(random, nans)},
                      {"f0", random_uniform(random, nans)},
                      {"n0", {static_cast<float>(random() % 5), 0, 0, 0}}};
    for (int i = 0; i < 3; ++i)
        frame.uniforms["ua[" + std::to_string(i) + "]"] = random_uniform(random, nans);
    ProgramPair pair;
    bool sampler_off = false;
    k17::test::ProgramTextures fast_textures, general_textures;
    Scratch fast_scratch, general_scratch;
    std::optional<Frame> revert;
    if (coverage) coverage->StartSequence();
    for (int step = 0; step < steps; ++step) {
        bool alone = true;
        const unsigned kind = random() % 10;
        if (step == 0 || kind == 0) {
            frame.shaders = random();
            ShaderWriter writer(frame.shaders, frame.nans);
            pair.vertex = writer.vertex();
            pair.fragment = writer.fragment();
            frame.constructs = writer.constructs();
            std::tie(pair.flags, sampler_off) = random_flags(random);
            frame.general_flags = pair.flags;
            std::string log;
            pair.fast = link(pair.vertex, pair.fragment, 0, log);
            pair.general = link(pair.vertex, pair.fragment, pair.flags, log);
            if (!pair.fast || !pair.general) {
                outcome.fault = "seed " + std::to_string(seed) + " step " + std::to_string(step) +
                                ": the shaders were refused: " + log + "\n" + pair.vertex +
                                pair.fragment;
                return outcome;
            }
            frame.change = "the program";
            revert.reset();
            fast_scratch.leave_over();
            general_scratch.leave_over();
        } else {
            alone = ChangeFrame(kind, frame, revert, changes(), random);
        }
        Results fast, general;
        {
            fast_textures.Build(frame.texels, frame.samplers);
            fast = draw(*pair.fast, frame, fast_textures.slots(), fast_scratch);
        }
        {
            const ::gpu::Bypass saved = ::gpu::bypass();
            if (sampler_off) {
                for (const ::gpu::BypassSwitch& shortcut : ::gpu::kSamplerSwitches) {
                    ::gpu::bypass().*shortcut.flag = true;
                }
            }
            general_textures.Build(frame.texels, frame.samplers);
            general = draw(*pair.general, frame, general_textures.slots(), general_scratch);
            ::gpu::bypass() = saved;
        }
        ++outcome.frames;
        frame.fast_paths = fast.paths;
        if (coverage) coverage->Frame(frame, alone);
        const std::string fault = difference(fast, general, pair.flags);
        if (fault.empty()) continue;
        std::ostringstream out;
        out << "seed " << seed << " step " << step << " (" << frame.change << "; shaders "
            << frame.shaders << ", bypassed flags " << pair.flags
            << (sampler_off ? " and the sampler's" : "") << ", batches";
        for (int live : frame.live_counts) out << ' ' << live;
        out << "): " << fault << "\n" << pair.vertex << pair.fragment;
        outcome.fault = out.str();
        return outcome;
    }
    return outcome;
}

constexpr int kStepsPerSeed = 24;

// Seeds that failed in earlier runs, with what they found; each fails again where its fault is put
// back.
constexpr std::uint64_t kKeptSeeds[] = {
    // A derivative of a value that every lane shared came to 0 where the value was known as the
    // code was made, and to NaN, for an infinity, where a register held it: the bypassed stored
    // values or per-draw work loaded it into one.
    18087,
    20064,
    20818,
};

TEST(ExecutorJudge, KeptSeedsStayMended) {
    for (const std::uint64_t seed : kKeptSeeds) {
        const Outcome outcome = judge_sequence(seed, kStepsPerSeed, nullptr);
        EXPECT_EQ(outcome.fault, "");
    }
}

// K17_SEED_COUNT widens this run, K17_FIRST_SEED moves it. It prints the coverage table.
TEST(ExecutorJudge, ShortcutsGiveTheGeneralCodesBits) {
    constexpr int kSeeds = 100;  // enough for every row of the table
    const SeedRange seeds(kSeeds);
    constexpr int kFailuresShown = 5;
    Coverage<Frame> coverage;
    add_rows(coverage, construct_names());
    const std::uint64_t frames = JudgeSeeds(seeds, kFailuresShown, [&](std::uint64_t seed) {
        return judge_sequence(seed, kStepsPerSeed, &coverage);
    });
    std::cout << seeds.count << " sequences from seed " << seeds.first << ", " << frames
              << " draws compared\n";
    coverage.Print(std::cout);
    if (seeds.first == 0 && seeds.count >= kSeeds) coverage.ExpectNoHoles("no draw reached");
}

// The same with NaNs of both signs among the uniforms and the leaves: where both operands of a sum
// or a product are NaN, each path must give the same one. K17_SEED_COUNT and K17_FIRST_SEED work
// as above.
TEST(ExecutorJudge, NaNOperandsGiveTheGeneralCodesBits) {
    constexpr int kSeeds = 100;
    const SeedRange seeds(kSeeds);
    constexpr int kFailuresShown = 5;
    Coverage<Frame> coverage;
    std::vector<std::string> names = construct_names();
    names.insert(names.end(), {"vertex: a NaN of either sign", "fragment: a NaN of either sign"});
    add_rows(coverage, names);
    for (const bool negative : {false, true}) {
        coverage.Row(
            std::string("a uniform that is a NaN, ") + (negative ? "negative" : "positive"),
            [negative](const Frame& f) {
                long nans = 0;
                for (const auto& [name, value] : f.uniforms) {
                    nans += std::ranges::count_if(
                        value, [negative](float v) { return is_nan(v, negative); });
                }
                return nans;
            });
    }
    const std::uint64_t frames = JudgeSeeds(seeds, kFailuresShown, [&](std::uint64_t seed) {
        return judge_sequence(seed, kStepsPerSeed, &coverage, true);
    });
    std::cout << seeds.count << " sequences from seed " << seeds.first << ", " << frames
              << " draws compared\n";
    coverage.Print(std::cout);
    if (seeds.first == 0 && seeds.count >= kSeeds) coverage.ExpectNoHoles("no draw reached");
}

}  // namespace
}  // namespace glsl_test
