// Creation and destruction of the two contexts, and the state that a new GPU context starts with.
#include "context.h"

#include <algorithm>
#include <bit>
#include <cstdio>

#include "batch.h"
#include "packet_writer.h"
#include "surface.h"

using namespace k17::packets;

namespace {

constexpr uint32_t kContextType2d = 2;
constexpr uint32_t kContextFlags = 2;
// Holds an intermediate surface up to a 32-bit copy of the 800 x 480 screen; a larger one gets
// memory of its own.
constexpr uint32_t kScratchBytes = 800 * 480 * 4;
constexpr int kInitialStateWords = 200;
constexpr uint32_t kShaderRegisterSplit = 0x00020600;
// The vertex arrays, in words: a gradient's colours are RGBA, and a batch's vertices packed halves.
constexpr int32_t kCorners = 4;
constexpr int32_t kColorWords = 4;
constexpr int32_t kBatchVertexWords = 1;
constexpr float kUnitSquare[kCorners * kCornerWords] = {-1, -1, 1, -1, -1, 1, 1, 1};

constinit n2d_context contexts[2] = {};

void write_fixed_constants(PacketWriter& out) {
    constexpr float kStep = 1.0f / 255;
    out.constants(Constant::Numbers, {100000.0f, 0.5f, 0.0f, 1.0f});
    out.constants(Constant::Fractions, {-0.25f, 0.0f, 0.25f, kStep});
    // The square of half a step: the distance below which a texel matches the colour key.
    out.constants(Constant::KeyTolerance, {std::bit_cast<float>(0x36810182), 0, 0, 0});
    // The sRGB transfer curve, then the luminance weights.
    constexpr std::array<uint32_t, 16> kCurve = {0x3B473ABD, 0x414EB852, 0x3ED55555, 0x3F871DE7,
                                                 0x3D63BCD3, 0x3D20E411, 0x3D9E8391, 0x4019999A,
                                                 0x3F72841F, 0x3D57BE09, 0,          0,
                                                 0x3E59B3D0, 0x3F371759, 0x3D93DD98, 0};
    out.constants(Constant::ColorCurves, std::bit_cast<std::array<float, 16>>(kCurve));
    out.constants(Constant::LowBits, {1 * kStep, 2 * kStep, 4 * kStep, 8 * kStep});
    out.constants(Constant::HighBits, {16 * kStep, 32 * kStep, 64 * kStep, 128 * kStep});
    out.constants(Constant::Two, {2.0f});
}

n2d_status submit_initial_state(n2d_context& context) {
    PacketWriter out(context, kInitialStateWords);
    n2d_emit_initial_registers(out);
    out.direct(DirectRegister::ShaderRegisterSplit, kShaderRegisterSplit);
    out.direct(DirectRegister::ScratchMask, 0);
    write_fixed_constants(out);
    return out.submit();
}

n2d_status complain(const char* message) {
    std::fputs(message, stdout);
    return N2D_STATUS_FAILED;
}

n2d_status prepare_drawing(n2d_context& context) {
    context.gpu_context = pvl_context_create(context.device, kContextType2d, kContextFlags);
    if (!context.gpu_context) return complain("failed to create pvl context\n");
    if (!n2d_cmdbuf_allocate(context)) return N2D_STATUS_NO_RESOURCES;
    if (const n2d_status status = submit_initial_state(context)) return status;
    const bool allocated =
        n2d_gpu_array_create(context, kCorners, kCornerWords, context.quad_array, kUnitSquare) &&
        n2d_gpu_array_create(context, kCorners, kColorWords, context.gradient_array, nullptr) &&
        n2d_gpu_array_create(context, kBatchVertices, kBatchVertexWords, context.batch_array,
                             nullptr) &&
        n2d_gpu_alloc(kScratchBytes, context.scratch) == N2D_STATUS_OK;
    context.scratch_timestamp = context.last_timestamp;
    return allocated ? N2D_STATUS_OK : N2D_STATUS_NO_RESOURCES;
}

n2d_status open_device(n2d_context& context) {
    const panel_settings& settings = *context.settings;
    context.device = pvl_device_open(
        PVL_DEVICE_3D,
        (settings.flags0.has(PanelFlag0::SafeMode) ? PVL_DEVICE_SAFE_MODE : 0) |
            (settings.flags1.has(PanelFlag1::ClockGatingOff) ? PVL_DEVICE_NO_CLOCK_GATING : 0));
    if (!context.device) return complain("failed to open pvl device\n");
    context.hardware_blits = settings.flags2d.has(PanelFlag2d::HardwareBlits);
    return context.hardware_blits ? prepare_drawing(context) : N2D_STATUS_OK;
}

void release_slot(n2d_context& context) {
    os_mutex_free(context.mutex);
    context.in_use = 0;
}

}  // namespace

bool n2d_is_live(const n2d_context* context) {
    return std::ranges::any_of(
        contexts, [&](const n2d_context& slot) { return &slot == context && slot.in_use; });
}

n2d_status n2d_engine_create_context(n2d_context** out) {
    *out = nullptr;
    n2d_context* context = std::ranges::find(contexts, 0, &n2d_context::in_use);
    if (context == std::end(contexts)) return N2D_STATUS_NO_RESOURCES;
    *context = {.in_use = 1,
                .shadow = {kAllGroupsDirty},
                .state = n2d_draw_state::initial(),
                .settings = get_panel_settings(),
                .bypass = n2d_bypass::requested()};

    std::snprintf(context->mutex_name, sizeof context->mutex_name, "n2d_mutex_%x",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(context)));
    context->mutex = os_mutex_create(context->mutex_name);
    // Not a full destruction, which would close the library once more than it was opened.
    if (!context->mutex || pvl_library_open(0) != PVL_SUCCESS) {
        release_slot(*context);
        return context->mutex ? complain("failed to open pvl library\n") : N2D_STATUS_FAILED;
    }
    if (const n2d_status status = open_device(*context)) {
        n2d_engine_destroy_context(*context);
        return status;
    }
    *out = context;
    return N2D_STATUS_OK;
}

n2d_status n2d_engine_destroy_context(n2d_context& context) {
    const n2d_status finished = context.gpu_context ? n2d_finish(context) : N2D_STATUS_OK;
    n2d_surface_free_all(context);
    if (context.gpu_context) {
        for (n2d_gpu_array* array :
             {&context.batch_array, &context.gradient_array, &context.quad_array}) {
            n2d_gpu_array_release(context, *array);
        }
        if (context.scratch.hostptr)
            n2d_gpu_free_after(context, context.scratch, context.last_timestamp);
        n2d_cmdbuf_free(context);
        pvl_context_destroy(context.device, context.gpu_context);
    }
    if (context.device) pvl_device_close(context.device);
    pvl_library_close();
    release_slot(context);
    return finished;
}

n2d_status n2d_finish(n2d_context& context) {
    const n2d_status flushed = n2d_flush_batch(context);
    return first_failure(flushed, n2d_cmdbuf_drain(context));
}
