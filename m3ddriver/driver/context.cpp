// The life of a rendering context.
#include "context.h"

#include "driver.h"
#include "resources/buffers.h"
#include "resources/texture.h"

namespace k17::d3dm {
namespace {

void set_direct3d_conventions(dw_context* backend) {
    dw_state_enables(backend, DW_ENABLE_SAMPLE_COVERAGE, 0);
    dw_state_enables(backend, DW_ENABLE_ALPHA_TO_COVERAGE, 0);
    dw_state_enables(backend, DW_ENABLE_VIEWPORT_TRANSFORM, 1);
    dw_sample_coverage(backend, 1.0f, 0);
    dw_line_width(backend, 1.0f);
    dw_point_size(backend, 1.0f);
    dw_rop(backend, DW_ROP_COPY);
    dw_pixel_center(backend, DW_CENTER_INTEGER);
    dw_round_mode(backend, DW_ROUND_EVEN);
    dw_clip_mode(backend, DW_CLIP_DIRECT3D);
    dw_provoking_mode(backend, DW_PROVOKE_FIRST);
    dw_state_enables(backend, DW_ENABLE_LOGIC_OP, 0);
}

}  // namespace

d3dm_context::d3dm_context() {
    for (uint16_t s = 0; s < kStageCount; ++s) stages[s].coordinate_index = s;
}

d3dm_context::~d3dm_context() {
    if (program) dw_gpuprogram_free(backend, program);
    if (backend) dw_context_destroy(backend);
    if (!driver) return;
    d3dm_context** link = &driver->contexts;
    while (*link != this) link = &(*link)->next;
    *link = next;
}

d3dm_result d3dm_context::init(d3dm_driver& owner) {
    driver = &owner;
    next = std::exchange(owner.contexts, this);

    uint32_t id;
    backend = dw_context_create(owner.device, process.settings, &id);
    if (!backend || pixel_binding.init(*this) < 0 || vertex_binding.init(*this) < 0) return E_FAIL;
    program = dw_gpuprogram_alloc(backend);
    if (!program) return E_FAIL;
    set_direct3d_conventions(backend);
    return S_OK;
}

void d3dm_context::release() {
    if (--references == 0) os_delete(this);
}

void d3dm_context::unbind(const d3dm_resource& resource) {
    state_changed();
    const auto forget = [&](auto*& pointer) {
        if (pointer == &resource) pointer = nullptr;
    };
    forget(render_target);
    for (d3dm_surface*& buffer : back_buffers) forget(buffer);
    forget(depth_stencil);
    forget(stream);
    forget(index_buffer);
    for (d3dm_stage& stage : stages) forget(stage.texture);
}

}  // namespace k17::d3dm
