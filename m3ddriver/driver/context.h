// A rendering context: the fixed-function state as the command buffers have left it.
#pragma once

#include <bit>

#include "binding/pixel_binding.h"
#include "binding/vertex_binding.h"
#include "bypass.h"
#include "d3dm_ddi.h"
#include "drawmill.h"
#include "formats.h"

namespace k17::d3dm {

struct d3dm_driver;
struct d3dm_index_buffer;
struct d3dm_resource;
struct d3dm_surface;
struct d3dm_texture;
struct d3dm_vertex_buffer;

// Never cleared: a flag says that the runtime has sent that part of the state at least once. The
// flags of a stage are shifted left by its number.
enum d3dm_change_flags : uint32_t {
    kChangedFog = 0x2,
    kChangedTextureFactor = 0x4,
    kChangedSpecular = 0x1008,
    kChangedCombiner = 0x10,
    kChangedClipping = 0x100,
    kChangedVertexFog = 0x200,
    kChangedLighting = 0x400,
    kChangedMaterialSources = 0x800,
    kChangedWorld = 0x2000,
    kChangedView = 0x4000,
    kChangedProjection = 0x8000,
    kChangedTextureTransform = 0x10000,
    kChangedViewport = 0x100000,
    kChangedStream = 0x200000,
    kChangedCoordinates = 0x400000,
    kChangedAnyCoordinates = 0x3C00000,
};

class RenderStates {
public:
    RenderStates() { values_.fill(1); }

    uint32_t& operator[](RenderState state) { return values_[static_cast<uint32_t>(state)]; }
    uint32_t operator[](RenderState state) const { return values_[static_cast<uint32_t>(state)]; }
    bool on(RenderState state) const { return (*this)[state] != 0; }
    // As a float, or as the state's own enumeration.
    template <class T>
    T as(RenderState state) const {
        return std::bit_cast<T>((*this)[state]);
    }
    uint32_t wrap(uint32_t stage) const {
        return values_[static_cast<uint32_t>(RenderState::Wrap0) + stage];
    }

private:
    std::array<uint32_t, kRenderStateCount> values_;
};

// The colour half or the alpha half of a stage.
struct Combiner {
    StageOperation operation;
    std::array<uint32_t, 3> arguments;  // StageArgument
};

struct d3dm_stage {
    std::array<dw_wrap, 3> wrap_modes;
    Filter min_filter, mag_filter, mip_filter;
    uint32_t max_anisotropy;
    Combiner color, alpha;
    bool projected;
    d3dm_transform transform;  // as floats
    uint32_t transform_count;
    bool divide_by_last;
    Generation generation;
    uint32_t lod_bias_code;
    uint16_t coordinate_index;
    d3dm_texture* texture;
    bool active;

    // Worked out for each draw.
    bool reads_texture;
    bool reads_diffuse;
    bool reads_specular;
};

// What the vertex constants derive from the world and view transforms, worked out once after each
// change of either.
struct EyeSpace {
    bool current = false;
    Matrix eye_transform;     // world x view
    Matrix normal_transform;  // its inverse
    d3dm_transform view;      // as floats
};

// Set only while a processed-vertex draw prepares.
struct ProcessedDraw {
    bool running;
    bool changed_only;
    const d3dm_vertex_buffer* destination;
};

// The runtime holds one reference, and every resource made for the context one more. The context
// holds none on what is bound to it.
struct d3dm_context {
    d3dm_context();
    virtual ~d3dm_context();
    virtual d3dm_result init(d3dm_driver& owner);
    virtual d3dm_result reserved() { return E_FAIL; }

    void add_reference() { ++references; }
    void release();
    void unbind(const d3dm_resource& resource);
    bool has_changed(uint32_t flags) const { return (change_flags & flags) != 0; }
    // Called for everything that may change what a draw prepares.
    void state_changed() { prepared = false; }

    // Which shortcuts the environment turned off when the context was made.
    const Bypass bypass = Bypass::from_environment();
    int32_t references = 0;
    d3dm_driver* driver = nullptr;
    d3dm_context* next = nullptr;
    bool scene_open = false;
    std::array<d3dm_light, kLightCount> lights{};
    uint32_t enabled_lights = 0;
    ColorBytes ambient_color{};
    ColorBytes fog_color{};
    d3dm_material material{};
    dw_context* backend = nullptr;
    dw_gpuprogram* program = nullptr;
    dw_linker_data linker_data{};
    d3dm_surface* render_target = nullptr;
    std::array<d3dm_surface*, 2> back_buffers{};
    uint32_t back_buffer_index = 0;
    d3dm_surface* depth_stencil = nullptr;
    d3dm_vertex_buffer* stream = nullptr;
    d3dm_index_buffer* index_buffer = nullptr;
    d3dm_result status = S_OK;  // of the command buffer being processed
    uint32_t present_mode = 0;
    d3dm_transform view{}, world{}, projection{};  // in the format that they came in
    Matrix combined{};
    bool combined_current = false;
    // Cleared by the commands that set what vertex constants are computed from, apart from render
    // states: transforms, the viewport, the material and lights.
    bool constant_sources_current = false;
    EyeSpace eye_space;
    d3dm_viewport viewport{};
    RenderStates states;
    uint32_t change_flags = 0;
    bool lighting_seen = false;
    std::array<d3dm_stage, kStageCount> stages{};
    pixel_program_binding pixel_binding;
    vertex_program_binding vertex_binding;
    ProcessedDraw processed{};
    // While this holds, the back end has the programs, constants and masks that the current state
    // asks for: nothing has changed since the last preparation of an ordinary draw.
    bool prepared = false;
};

}  // namespace k17::d3dm
