// The GPU's limits, and the small sums that the drivers leave to the back end.
#include <bit>

#include "drawmill.h"
#include "glslfront.h"
#include "gpu/render_state.h"
#include "gpu/texture.h"

namespace gpu = k17::gpu;

namespace {

constexpr int32_t kMaxTextureSize = 1 << (gpu::kMaxMipLevels - 1);
constexpr int32_t kFragmentConstantRegisters = 224;

}  // namespace

int32_t dw_texture_2dmaxsize() { return kMaxTextureSize; }
int32_t dw_texture_cubemapmaxsize() { return kMaxTextureSize; }
int32_t dw_texture_3dmaxsize() { return kMaxTextureSize; }

void dw_state_queryrange(int32_t which, float range[2]) {
    if (which != DW_RANGE_POINT_SIZE && which != DW_RANGE_LINE_WIDTH) return;
    range[0] = 1;
    range[1] = which == DW_RANGE_POINT_SIZE ? gpu::kMaxPointSize : gpu::kMaxLineWidth;
}

void dw_gpushader_supportedvalues(int32_t kind, int32_t* inputs, int32_t* constant_registers,
                                  int32_t* texture_units) {
    if (kind != DW_SHADER_VERTEX && kind != DW_SHADER_FRAGMENT) return;
    const bool vertex = kind == DW_SHADER_VERTEX;
    *inputs = vertex ? GLSL_MAX_VERTEX_ATTRIBS : GLSL_MAX_VARYING_VECTORS;
    *constant_registers = vertex ? gpu::kConstantRegisters : kFragmentConstantRegisters;
    *texture_units = vertex ? GLSL_MAX_VERTEX_TEXTURE_UNITS : GLSL_MAX_FRAGMENT_TEXTURE_UNITS;
}

int32_t dw_mathfn_log2(uint32_t value) {
    return static_cast<int32_t>(std::bit_width(value | 1)) - 1;
}

uint32_t dw_mathfn_pow2dim(uint32_t value) { return std::bit_ceil(std::min(value, 1u << 31)); }

uint32_t dw_modulo3(uint32_t value) { return value % 3; }

uint16_t dw_float_to_half_float(float value) { return gpu::float_to_half(value); }
float dw_half_float_to_float(uint16_t value) { return gpu::half_to_float(value); }
