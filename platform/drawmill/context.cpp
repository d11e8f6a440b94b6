// The life of contexts, and their fences.
#include "context.h"

#include <atomic>
#include <optional>

#include "boundary.h"

using namespace k17::drawmill;

// A fence is a timestamp of the device, taken after everything that the context has submitted.
struct dw_fence {
    std::optional<uint32_t> timestamp;
};

dw_context* dw_context_create(uint32_t device, const panel_settings* settings, uint32_t* id,
                              void*) {
    static constinit std::atomic<uint32_t> last_id = 0;
    dw_context* context = guarded_allocation([&] {
        return new dw_context{device, settings, ++last_id};
    });
    if (context && id) *id = context->id;
    return context;
}

void dw_context_destroy(dw_context* context) { delete context; }

int32_t dw_allocate_graphics_memory(dw_context*, uint32_t size, pvl_memdesc* memory, uint32_t) {
    if (!memory || size == 0) return DW_ERROR_INVALID;
    return allocate_graphics_memory(size, *memory) == PVL_SUCCESS ? DW_OK : DW_ERROR_OUT_OF_MEMORY;
}

dw_fence* dw_fence_create(void*) { return new (std::nothrow) dw_fence; }

void dw_fence_destroy(dw_fence* fence) { delete fence; }

void dw_set_fence(dw_context* context, dw_fence* fence) {
    context->targets.resolve();
    uint32_t timestamp = 0;
    const bool queued = pvl_device_addtimestamp(context->device, &timestamp) == PVL_SUCCESS;
    fence->timestamp = queued ? std::optional(timestamp) : std::nullopt;
}

int32_t dw_test_fence(dw_context* context, dw_fence* fence, int32_t wait) {
    if (!fence->timestamp) return 1;
    if (wait) pvl_device_waittimestamp(context->device, *fence->timestamp, PVL_TIMEOUT_NONE);
    return pvl_cp_checktimestamp(context->device, *fence->timestamp, PVL_TIMESTAMP_RETIRED) ==
           PVL_SUCCESS;
}
