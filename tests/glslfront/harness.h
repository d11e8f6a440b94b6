// Compiles and links through the library's entries, and runs the programs as the GPU would.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <functional>
#include <vector>

#include "glslfront.h"
#include "gpu/program.h"

namespace glsl_test {

using Vec4 = std::array<float, 4>;
using k17::gpu::kLanes;

enum class Stage { Vertex, Fragment };

struct alignas(k17::gpu::kScratchAlignment) ScratchBlock {
    std::byte bytes[k17::gpu::kScratchAlignment];
};

struct Compiled {
    std::shared_ptr<glsl_shader_object> object;  // null on failure
    std::string log;
};

Compiled compile(Stage stage, const std::string& source);

// The shader does not compile, and the log says why.
void expect_refused(Stage stage, const std::string& source, const char* message);

inline const std::string kEmptyMain = "void main() {}";
inline const std::string kPrecision = "precision highp float;\n";

// Both shaders must compile. They are freed before anything runs.
class Program {
public:
    Program(const std::string& vertex, const std::string& fragment);

    bool linked() const { return data_ != nullptr; }
    const std::string& log() const { return log_; }
    const glsl_linker_data& data() const { return *data_; }
    const glsl_uniform_location* location(const std::string& name) const;

    // `values` are one element's components.
    void set_uniform(const std::string& name, const std::vector<float>& values);

    // Runs one batch through both stages, each vertex's outputs becoming one pixel's inputs.
    void run(int count = kLanes);
    Vec4 position(int lane) const { return lane_of(vertices.position, lane); }
    Vec4 color(int lane) const { return lane_of(fragments.color, lane); }

    std::function<Vec4(int input, int vertex)> attribute;
    // A texel is (s, t, r + level or bias, slot), with the slot negated for an explicit level.
    k17::gpu::VertexBatch vertices{};
    k17::gpu::FragmentBatch fragments{};
    std::array<std::array<float, 4 * k17::gpu::kConstantRegisters>, 2> constants{};
    std::array<bool, 2> out_of_steps{};  // of the last run, by stage

private:
    static Vec4 lane_of(const k17::gpu::Vec4Lanes& v, int lane) {
        return {v[0][lane], v[1][lane], v[2][lane], v[3][lane]};
    }

    std::shared_ptr<glsl_linker_data> data_;
    std::string log_;
    std::array<std::vector<ScratchBlock>, 2> scratch_;  // by stage, kept from run to run
};

// A program whose fragment shader is `directives`, "varying float x", then `code`. x is the lane's
// number.
Program per_lane_program(const std::string& code, const std::string& directives = "");

}  // namespace glsl_test
