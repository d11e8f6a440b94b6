// Reserving, submitting and reusing command buffers.
#include "context.h"

namespace {

constexpr uint32_t kBufferBytes = 0x40000;

void rewind(n2d_cmdbuf& buffer) {
    buffer.pending = 0;
    buffer.free = buffer.capacity;
    buffer.submitted = buffer.start;
}

void n2d_cmdbuf_reset(n2d_context& context) {
    for (n2d_cmdbuf& buffer : context.ring.buffers) rewind(buffer);
}

}  // namespace

bool n2d_cmdbuf_allocate(n2d_context& context) {
    context.ring.device = context.device;
    for (n2d_cmdbuf& buffer : context.ring.buffers) {
        if (pvl_memory_alloc(PVL_DEVICE_3D, kBufferBytes, PVL_MEMFLAGS_ALIGN_PAGE,
                             &buffer.memory) != PVL_SUCCESS)
            return false;
        buffer.capacity = static_cast<int32_t>(buffer.memory.size / sizeof(uint32_t));
        buffer.start = static_cast<uint32_t*>(buffer.memory.hostptr);
        rewind(buffer);
    }
    return true;
}

void n2d_cmdbuf_free(n2d_context& context) {
    for (n2d_cmdbuf& buffer : context.ring.buffers) {
        if (buffer.start) pvl_memory_free(&buffer.memory);
        buffer = {};
    }
}

n2d_cmdbuf& n2d_cmdbuf_reserve(n2d_context& context, int32_t words) {
    n2d_cmdbuf_ring& ring = context.ring;
    if (ring.buffers[ring.current].free < words) {
        ring.current ^= 1;
        n2d_cmdbuf& other = ring.buffers[ring.current];
        // A device that cannot be waited for reads nothing any more, and will refuse the
        // submission.
        if (other.pending) n2d_wait_timestamp(context, other.timestamp, PVL_TIMESTAMP_CONSUMED);
        rewind(other);
    }
    n2d_cmdbuf& buffer = ring.buffers[ring.current];
    buffer.reserved_end = buffer.submitted + words;
    return buffer;
}

n2d_status n2d_cmdbuf_submit(n2d_context& context, n2d_cmdbuf& buffer, uint32_t* end) {
    if (end <= buffer.submitted) return N2D_STATUS_OK;
    const auto offset = static_cast<uint32_t>((buffer.submitted - buffer.start) * sizeof(uint32_t));
    if (pvl_cp_issueibcommands(
            context.ring.device, context.gpu_context, buffer.memory.gpuaddr + offset,
            static_cast<uint32_t>(end - buffer.submitted), &buffer.timestamp, 0) != PVL_SUCCESS) {
        return N2D_STATUS_FAILED;
    }
    buffer.pending = 1;
    context.last_timestamp = buffer.timestamp;
    buffer.submitted = end;
    buffer.free = buffer.capacity - static_cast<int32_t>(end - buffer.start);
    return N2D_STATUS_OK;
}

n2d_status n2d_wait_timestamp(const n2d_context& context, uint32_t timestamp, uint32_t kind) {
    int result;
    if (context.settings->flags2d.has(PanelFlag2d::WaitForIdle)) {
        result = pvl_device_idle(context.device, PVL_TIMEOUT_NONE);
    } else {
        while ((result = pvl_cp_checktimestamp(context.device, timestamp, kind)) == PVL_FAILURE)
            os_sleep(1);
    }
    return result == PVL_SUCCESS ? N2D_STATUS_OK : N2D_STATUS_FAILED;
}

n2d_status n2d_cmdbuf_drain(n2d_context& context) {
    const n2d_status status =
        n2d_wait_timestamp(context, context.last_timestamp, PVL_TIMESTAMP_RETIRED);
    if (status == N2D_STATUS_OK) n2d_cmdbuf_reset(context);
    return status;
}
