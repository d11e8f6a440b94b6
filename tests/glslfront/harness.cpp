// Compiles, links and runs the shaders of the GLSL tests.
#include "harness.h"

#include <cstring>

namespace glsl_test {
namespace {

using namespace k17::gpu;

constexpr int kLogSize = 1024;

struct EchoTextures final : TextureUnits {
    void sample(int slot, const SampleRequest& request, int count, Vec4Lanes& out) const override {
        const auto read = [](const Lanes* lanes, int lane) { return lanes ? (*lanes)[lane] : 0; };
        for (int lane = 0; lane < count; ++lane) {
            for (int i = 0; i < 3; ++i) out[i][lane] = read(request.coord[i], lane);
            out[2][lane] += read(request.lod, lane);
            out[3][lane] =
                static_cast<float>(request.lod_source == LodSource::Explicit ? -slot : slot);
        }
    }
};

struct CallbackInputs final : VertexInputs {
    std::function<Vec4(int, int)> attribute;

    void fetch(int slot, const uint32_t* indices, int count, Vec4Lanes& out) const override {
        for (int lane = 0; lane < count; ++lane) {
            const Vec4 value = attribute(slot, static_cast<int>(indices[lane]));
            for (int i = 0; i < 4; ++i) out[i][lane] = value[i];
        }
    }
};

// The scratch memory starts full of NaNs, and then holds what the run before left, as the
// pipeline's does from draw to draw. The batch runs twice, to show up set-up results that the
// first run overwrote. Returns whether the program ran out of steps.
template <class Traits, class Batch>
bool run_stage(const k17::gpu::Program<Traits, Batch>& program,
               std::span<const float, 4 * kConstantRegisters> constants, Batch& batch,
               std::vector<ScratchBlock>& scratch) {
    if (scratch.empty()) {
        scratch.resize((program.scratch_size() + sizeof(ScratchBlock) - 1) / sizeof(ScratchBlock));
        std::memset(scratch.data(), 0xFF, program.scratch_size());
    }
    const EchoTextures textures;
    const Environment environment{constants, textures,
                                  reinterpret_cast<std::byte*>(scratch.data())};
    program.prepare(environment);
    for (int pass = 0; pass < 2; ++pass) {
        batch.live = first_lanes(batch.count);
        program.run(environment, batch);
    }
    return program.out_of_steps(environment);
}

int rows_of(uint32_t type, size_t components) {
    constexpr uint32_t kMat2 = 0x8B5A, kMat4 = 0x8B5C;
    return static_cast<int>(type >= kMat2 && type <= kMat4 ? type - kMat2 + 2 : components);
}

}  // namespace

Compiled compile(Stage stage, const std::string& source) {
    char log[kLogSize];
    glsl_shader_object* object =
        __compile_shader_source(stage == Stage::Fragment, source.c_str(),
                                static_cast<int>(source.size()) + 1, log, kLogSize, nullptr);
    return {{object, __free_shader_object}, log};
}

void expect_refused(Stage stage, const std::string& source, const char* message) {
    SCOPED_TRACE(source.substr(0, 300));
    const Compiled result = compile(stage, source);
    EXPECT_FALSE(result.object);
    EXPECT_THAT(result.log, testing::HasSubstr(message));
}

Program::Program(const std::string& vertex, const std::string& fragment) {
    const Compiled first = compile(Stage::Vertex, vertex);
    const Compiled second = compile(Stage::Fragment, fragment);
    EXPECT_TRUE(first.object) << first.log;
    EXPECT_TRUE(second.object) << second.log;
    char log[kLogSize];
    glsl_linker_data* data = nullptr;
    const int result = __link_shaders(&data, log, kLogSize, 0, 0, 0, 0, first.object.get(),
                                      second.object.get(), nullptr);
    EXPECT_EQ(result == 0, data != nullptr);
    data_.reset(data, __free_linker_data);
    log_ = log;
}

const glsl_uniform_location* Program::location(const std::string& name) const {
    for (const glsl_uniform_location& entry : data_->locations) {
        if (entry.name == name || entry.second_name == name) return &entry;
    }
    return nullptr;
}

void Program::set_uniform(const std::string& name, const std::vector<float>& values) {
    const glsl_uniform_location* entry = linked() ? location(name) : nullptr;
    if (!entry) return;
    const int rows = rows_of(entry->type, values.size());
    for (int stage = 0; stage < 2; ++stage) {
        const glsl_constant_place place = stage == 0 ? entry->vertex : entry->fragment;
        for (int i = 0; place.reg >= 0 && i < std::ssize(values); ++i) {
            constants[stage].at(4 * (place.reg + i / rows) + place.component + i % rows) =
                values[i];
        }
    }
}

void Program::run(int count) {
    ASSERT_TRUE(linked()) << log_;
    CallbackInputs inputs;
    inputs.attribute = attribute;
    vertices.count = fragments.count = count;
    vertices.inputs = &inputs;
    for (int lane = 0; lane < kLanes; ++lane) vertices.index[lane] = lane;
    out_of_steps[0] = run_stage(*data_->vertex_program, constants[0], vertices, scratch_[0]);

    // Like the rasteriser, hand over only what the program says it reads.
    const FragmentTraits& traits = data_->fragment_program->traits();
    for (size_t slot = 0; slot < data_->slots.size(); ++slot) {
        for (int i = 0; i < 4; ++i) {
            if (traits.varying_components[slot] >> i & 1)
                fragments.varyings[slot][i] = vertices.varyings[slot][i];
        }
    }
    out_of_steps[1] = run_stage(*data_->fragment_program, constants[1], fragments, scratch_[1]);
}

Program per_lane_program(const std::string& code, const std::string& directives) {
    Program program("attribute float lane; varying float x; void main() { x = lane; }",
                    directives + kPrecision + "varying float x;\n" + code);
    program.attribute = [](int, int vertex) { return Vec4{static_cast<float>(vertex), 0, 0, 1}; };
    return program;
}

}  // namespace glsl_test
