// Devices with their properties and registers, and GPU contexts.
#include <algorithm>
#include <cstring>

#include "kernel.h"
#include "os/memory.h"

using namespace k17::kernel;

namespace {

constexpr uint32_t kChipId = 0x00110000;  // K17, first revision
constexpr uint32_t kGmemSize = 256 << 10;
constexpr uint32_t kRegisterCount = 0x8000;

template <class Property>
int deliver(const Property& property, void* value, uint32_t size) {
    if (size != sizeof property) return PVL_FAILURE_BADPARAM;
    std::memcpy(value, &property, sizeof property);
    return PVL_SUCCESS;
}

}  // namespace

Context* Device::context(uint32_t id) {
    return id >= 1 && id <= contexts.size() ? contexts[id - 1].get() : nullptr;
}

int kpvl_device_start(uint32_t id, uint32_t) {
    if (!is_device_id(id)) return PVL_FAILURE_BADPARAM;
    Kernel kernel;
    const ProcessId caller = kos_callerprocess_getid();
    if (!kernel->clients.contains(caller)) return PVL_FAILURE_NOTINITIALIZED;
    ++kernel->devices[id - 1].starts[caller];
    return PVL_SUCCESS;
}

int kpvl_device_stop(uint32_t id) {
    return with_device(id, [](Kernel&, Device& device) {
        const auto starts = device.starts.find(kos_callerprocess_getid());
        if (starts == device.starts.end()) return PVL_FAILURE_NOTINITIALIZED;
        if (--starts->second == 0) device.starts.erase(starts);
        if (device.starts.empty()) device.contexts = {};
        return PVL_SUCCESS;
    });
}

// Work runs under the lock, so whoever gets the lock finds the device idle.
int kpvl_device_idle(uint32_t id, uint32_t) {
    return with_device(id, [](Kernel&, Device&) { return PVL_SUCCESS; });
}

int kpvl_device_getproperty(uint32_t id, uint32_t type, void* value, uint32_t size) {
    if (type == PVL_PROP_SHMEM)
        return deliver(pvl_shmem_property{.aperture_count = 1}, value, size);
    if (type == PVL_PROP_SHMEM_APERTURES) {
        return deliver(pvl_aperture_property{kPhysMemBase, kPhysMemSize}, value, size);
    }
    return with_device(id, [&](Kernel&, Device& device) {
        switch (type) {
        case PVL_PROP_DEVICE_INFO:
            return deliver(
                pvl_device_info{.device_id = id, .chip_id = kChipId, .gmem_size = kGmemSize}, value,
                size);
        case PVL_PROP_DEVICE_SHADOW:
            return deliver(pvl_timestamp_shadow{&device.timestamps, sizeof device.timestamps,
                                                PVL_SHADOW_READABLE},
                           value, size);
        case PVL_PROP_DEVICE_POWER:
            return deliver(
                pvl_power_property{.flags = device.clocks_forced_high ? PVL_PWRFLAGS_OVERRIDE_ON
                                                                      : PVL_PWRFLAGS_OVERRIDE_OFF},
                value, size);
        default:
            return PVL_FAILURE_BADPARAM;
        }
    });
}

int kpvl_device_setproperty(uint32_t id, uint32_t type, const void* value, uint32_t size) {
    pvl_power_property power;
    if (type != PVL_PROP_DEVICE_POWER || size != sizeof power) return PVL_FAILURE_BADPARAM;
    std::memcpy(&power, value, sizeof power);
    return with_device(id, [&](Kernel&, Device& device) {
        if (power.flags & PVL_PWRFLAGS_OVERRIDE_ON) device.clocks_forced_high = true;
        if (power.flags & PVL_PWRFLAGS_OVERRIDE_OFF) device.clocks_forced_high = false;
        return PVL_SUCCESS;
    });
}

int kpvl_device_regread(uint32_t id, uint32_t offset, uint32_t* value) {
    if (offset >= kRegisterCount) return PVL_FAILURE_BADPARAM;
    return with_device(id, [&](Kernel&, Device& device) {
        *value = device.registers[offset];
        return PVL_SUCCESS;
    });
}

int kpvl_device_regwrite(uint32_t id, uint32_t offset, uint32_t value) {
    if (offset >= kRegisterCount) return PVL_FAILURE_BADPARAM;
    return with_device(id, [&](Kernel&, Device& device) {
        device.registers[offset] = value;
        return PVL_SUCCESS;
    });
}

// The command window is another way into the device's registers.
int kpvl_cmdwindow_write(uint32_t id, uint32_t, uint32_t address, uint32_t data) {
    return kpvl_device_regwrite(id, address, data);
}

int kpvl_context_create(uint32_t id, uint32_t, uint32_t* context_id, uint32_t) {
    return with_device(id, [&](Kernel&, Device& device) {
        const auto slot =
            std::ranges::find_if(device.contexts, [](auto& context) { return !context; });
        if (slot == device.contexts.end()) return PVL_FAILURE_NOMOREAVAILABLE;
        *slot = std::make_unique<Context>();
        (*slot)->owner = kos_callerprocess_getid();
        *context_id = static_cast<uint32_t>(slot - device.contexts.begin()) + 1;
        return PVL_SUCCESS;
    });
}

int kpvl_context_destroy(uint32_t id, uint32_t context_id) {
    return with_device(id, [&](Kernel&, Device& device) {
        if (!device.context(context_id)) return PVL_FAILURE_BADPARAM;
        device.contexts[context_id - 1].reset();
        return PVL_SUCCESS;
    });
}

// This GPU draws straight into memory, so a context switch has no on-chip pixels to save.
int kpvl_drawctxt_bind_gmem_shadow(uint32_t id, uint32_t context_id, uint32_t, uint32_t, uint32_t,
                                   uint32_t, uint32_t, uint32_t, uint32_t,
                                   const pvl_memdesc* shadow) {
    return with_device(id, [&](Kernel& kernel, Device& device) {
        return device.context(context_id) && kernel->find(*shadow) ? PVL_SUCCESS
                                                                   : PVL_FAILURE_BADPARAM;
    });
}
