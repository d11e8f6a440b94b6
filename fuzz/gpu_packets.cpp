// Command buffers, submitted to a GPU context after the 2D library's own initial state.
#include "context.h"
#include "fuzzer.h"

namespace {

struct Scene {
    n2d_context* context;
    n2d_surface* surfaces[2];
    pvl_memdesc commands;
    std::string initial_state;

    Scene() {
        n2dCreateContext(&context);
        for (n2d_surface*& surface : surfaces) {
            n2d_surface_desc desc = {.format = N2D_FORMAT_ARGB8888, .width = 20, .height = 20};
            n2dSurfAlloc(context, &surface, &desc);
        }
        pvl_memory_alloc(PVL_DEVICE_3D, 1 << 16, 0, &commands);
        // Drawing all over these would be legal, and slow enough to look like a hang.
        pvl_memory_free(&context->scratch);
        initial_state = take_packets();
    }

    std::string take_packets() {
        n2dFlush(context, 0, 0);
        const n2d_cmdbuf& buffer = context->ring.buffers[context->ring.current];
        std::string packets = bytes_of({buffer.start, buffer.submitted});
        n2dFinish(context, 0);
        context->shadow.dirty_groups = kAllGroupsDirty;
        return packets;
    }

    void submit(pvl_context_handle gpu_context, std::string_view packets) {
        uint32_t timestamp;
        if (pvl_memory_write(&commands, packets.data(), packets.size(), 0) != PVL_SUCCESS) return;
        pvl_cp_issueibcommands(context->device, gpu_context, commands.gpuaddr, packets.size() / 4,
                               &timestamp, 0);
    }
};

Scene& scene() {
    static Scene* const one = new Scene;
    return *one;
}

}  // namespace

std::vector<std::string> seeds() {
    n2d_context* context = scene().context;
    const n2d_rect from = {0, 0, 18, 18}, to = {2, 1, 18, 18};
    const n2d_point start = {1, 2}, end = {17, 9};
    n2dSetDstSurface(context, scene().surfaces[0]);
    n2dSetSrcRectangle(context, &from);
    n2dSetDstRectangle(context, &to);
    std::vector<std::string> all;
    const auto keep = [&](int32_t) { all.push_back(scene().take_packets()); };
    keep(n2dDrawRect(context, N2D_FILL_SOLID));
    for (const uint32_t flags : {0u, uint32_t{N2D_LINE_SINGLE}})
        keep(n2dDrawLine(context, &start, &end, flags));
    for (n2d_surface* source : scene().surfaces)
        keep(n2dSetSrcSurface(context, source) | n2dDrawBlit(context));
    n2dSetSrcRotate(context, 90);
    keep(n2dDrawBlit(context));
    n2dSetGlobalAlpha(context, 9);
    n2dSetSrcColorkey(context, 0, 1);
    keep(n2dDrawBlit(context));
    return all;
}

void try_input(std::string_view input) {
    const pvl_device_handle device = scene().context->device;
    const pvl_context_handle gpu_context = pvl_context_create(device, 0, 0);
    scene().submit(gpu_context, scene().initial_state);
    scene().submit(gpu_context, input);
    pvl_context_destroy(device, gpu_context);
}
