// Devices, contexts, command submission and timestamps.
#include <atomic>

#include "connection.h"

namespace {

// A timestamp further ahead than this is taken to stem from before the counter wrapped.
constexpr int32_t kTimestampWindow = 20000;
constexpr uint32_t kWindowTargetCommands = 0;
constexpr uint32_t kWindowTargetMmu = 255;

}  // namespace

pvl_device_handle pvl_device_open(uint32_t device_id, uint32_t flags) {
    if (device_id < 1 || device_id > PVL_DEVICE_COUNT) return 0;
    if (send_request(PVL_IOCTL_DEVICE_START, device_id, flags) != PVL_SUCCESS) return 0;
    const pvl_device_handle device = PVL_DEVICE_TAG + device_id;
    pvl_timestamp_shadow shadow;
    if (get_property(device_id, PVL_PROP_DEVICE_SHADOW, &shadow) != PVL_SUCCESS) {
        pvl_device_close(device);
        return 0;
    }
    set_timestamp_shadow(device_id, shadow);
    return device;
}

int pvl_device_close(pvl_device_handle device) {
    return send_to_device(PVL_IOCTL_DEVICE_STOP, device);
}

int pvl_device_idle(pvl_device_handle device, uint32_t timeout) {
    return send_to_device(PVL_IOCTL_DEVICE_IDLE, device, timeout);
}

int pvl_device_getinfo(pvl_device_handle device, pvl_device_info* info) {
    return send_to_device(PVL_IOCTL_DEVICE_GETPROPERTY, device, PVL_PROP_DEVICE_INFO, info,
                          uint32_t{sizeof *info});
}

int pvl_device_setpowerstate(pvl_device_handle device, uint32_t flags) {
    const pvl_power_property power = {.flags = flags};
    return send_to_device(PVL_IOCTL_DEVICE_SETPROPERTY, device, PVL_PROP_DEVICE_POWER, &power,
                          uint32_t{sizeof power});
}

int pvl_device_waitirq(pvl_device_handle device, uint32_t interrupt, uint32_t* count,
                       uint32_t timeout) {
    return send_to_device(PVL_IOCTL_DEVICE_WAITIRQ, device, interrupt, count, timeout);
}

int pvl_device_getirqcounter(pvl_device_handle device, pvl_context_handle context,
                             uint32_t interrupt, uint32_t* count) {
    return send_to_context(PVL_IOCTL_DEVICE_GETIRQCOUNTER, device, context, interrupt, count);
}

int pvl_device_addtimestamp(pvl_device_handle device, uint32_t* timestamp) {
    return send_to_device(PVL_IOCTL_ADD_TIMESTAMP, device, timestamp);
}

int pvl_device_waittimestamp(pvl_device_handle device, uint32_t timestamp, uint32_t timeout) {
    while (pvl_cp_checktimestamp(device, timestamp, PVL_TIMESTAMP_RETIRED) != PVL_SUCCESS) {
        const int result = send_to_device(PVL_IOCTL_CMDSTREAM_WAITTIMESTAMP, device, timeout);
        if (result != PVL_SUCCESS && result != PVL_FAILURE_TIMEOUT) return result;
    }
    return PVL_SUCCESS;
}

int pvl_register_read(pvl_device_handle device, uint32_t offset, uint32_t* value) {
    return send_to_device(PVL_IOCTL_DEVICE_REGREAD, device, offset, value);
}

pvl_context_handle pvl_context_create(pvl_device_handle device, uint32_t type, uint32_t flags) {
    uint32_t id = 0;
    if (send_to_device(PVL_IOCTL_CONTEXT_CREATE, device, type, &id, flags) != PVL_SUCCESS) return 0;
    return PVL_CONTEXT_TAG + pvl_handle_id(id);
}

int pvl_context_destroy(pvl_device_handle device, pvl_context_handle context) {
    return send_to_context(PVL_IOCTL_CONTEXT_DESTROY, device, context);
}

int pvl_context_bind_gmem_shadow(pvl_device_handle device, pvl_context_handle context, uint32_t x,
                                 uint32_t y, uint32_t width, uint32_t height, uint32_t shadow_x,
                                 uint32_t shadow_y, uint32_t pitch, const pvl_memdesc* shadow) {
    return send_to_context(PVL_IOCTL_BIND_GMEM_SHADOW, device, context, x, y, width, height,
                           shadow_x, shadow_y, pitch, shadow);
}

int pvl_cp_issueibcommands(pvl_device_handle device, pvl_context_handle context, uint32_t gpuaddr,
                           uint32_t dwords, uint32_t* timestamp, uint32_t flags) {
    return send_to_context(PVL_IOCTL_CMDSTREAM_ISSUEIBCMDS, device, context, gpuaddr, dwords,
                           timestamp, flags);
}

uint32_t pvl_cp_readtimestamp(pvl_device_handle device, uint32_t type) {
    if (!pvl_device_handle_valid(device)) return 0;
    const pvl_timestamp_shadow shadow = timestamp_shadow(pvl_handle_id(device));
    if (shadow.access_mode == PVL_SHADOW_READABLE) {
        if (type == PVL_TIMESTAMP_CONSUMED) return std::atomic_ref(shadow.words->consumed);
        if (type == PVL_TIMESTAMP_RETIRED) return std::atomic_ref(shadow.words->retired);
        return 0;
    }
    uint32_t timestamp = 0;
    send_to_device(PVL_IOCTL_CMDSTREAM_READTIMESTAMP, device, type, &timestamp);
    return timestamp;
}

int pvl_cp_checktimestamp(pvl_device_handle device, uint32_t timestamp, uint32_t type) {
    if (!pvl_device_handle_valid(device)) return PVL_FAILURE_BADPARAM;
    const auto lead = static_cast<int32_t>(pvl_cp_readtimestamp(device, type) - timestamp);
    return lead >= 0 || lead < -kTimestampWindow ? PVL_SUCCESS : PVL_FAILURE;
}

int pvl_cp_freememontimestamp(pvl_device_handle device, pvl_memdesc* memory, uint32_t timestamp,
                              uint32_t type) {
    return send_to_device(PVL_IOCTL_CMDSTREAM_FREEMEMONTIMESTAMP, device, memory, timestamp, type);
}

int pvl_v3_issuecommand(pvl_device_handle device, uint32_t target, uint32_t address,
                        uint32_t data) {
    if (target != kWindowTargetCommands && target != kWindowTargetMmu) return PVL_FAILURE_BADPARAM;
    return send_to_device(PVL_IOCTL_CMDWINDOW_WRITE, device, target, address, data);
}
