// Submissions, timestamps and the interrupt that ends a submission.
#include <algorithm>
#include <atomic>
#include <utility>

#include "commands/context_state.h"
#include "kernel.h"

using namespace k17::kernel;

namespace {

constexpr uint32_t kTimestampPollMs = 1;

bool has_passed(const Device& device, uint32_t timestamp) {
    return static_cast<int32_t>(device.timestamps.retired - timestamp) >= 0;
}

bool is_timestamp_type(uint32_t type) {
    return type == PVL_TIMESTAMP_CONSUMED || type == PVL_TIMESTAMP_RETIRED;
}

}  // namespace

uint32_t State::retire(Device& device) {
    const uint32_t timestamp = device.timestamps.retired + 1;
    std::atomic_ref(device.timestamps.consumed) = timestamp;
    std::atomic_ref(device.timestamps.retired) = timestamp;
    std::erase_if(device.deferred_frees, [&](const DeferredFree& deferred) {
        if (!has_passed(device, deferred.timestamp)) return false;
        free(deferred.memory);
        return true;
    });
    return timestamp;
}

int kpvl_cmdstream_issueibcmds(uint32_t id, uint32_t context_id, uint32_t gpuaddr, uint32_t dwords,
                               uint32_t* timestamp, uint32_t) {
    return with_device(id, [&](Kernel& kernel, Device& device) {
        Context* context = device.context(context_id);
        const std::span<std::byte> memory = gpu_memory_at(gpuaddr);
        if (!context || gpuaddr % sizeof(uint32_t) != 0 ||
            dwords > memory.size() / sizeof(uint32_t))
            return PVL_FAILURE_BADPARAM;
        if (kernel->suspended) return PVL_FAILURE_DEVICEERROR;
        if (!context->processor.run({reinterpret_cast<const uint32_t*>(memory.data()), dwords}))
            return PVL_FAILURE_DEVICEERROR;
        *timestamp = kernel->retire(device);
        ++context->submissions;
        ++device.unseen_interrupts;
        kos_event_signal(device.interrupt);
        return PVL_SUCCESS;
    });
}

int kpvl_add_timestamp(uint32_t id, uint32_t* timestamp) {
    return with_device(id, [&](Kernel& kernel, Device& device) {
        if (kernel->suspended) return PVL_FAILURE_DEVICEERROR;
        *timestamp = kernel->retire(device);
        return PVL_SUCCESS;
    });
}

// The two kinds are always equal here.
uint32_t kpvl_cmdstream_readtimestamp(uint32_t id, uint32_t type) {
    return is_device_id(id) && is_timestamp_type(type)
               ? Kernel()->devices[id - 1].timestamps.retired
               : 0;
}

int kpvl_cmdstream_freememontimestamp(uint32_t id, pvl_memdesc* memory, uint32_t timestamp,
                                      uint32_t type) {
    return with_device(id, [&](Kernel& kernel, Device& device) {
        if (!is_timestamp_type(type) || !kernel->find(*memory)) return PVL_FAILURE_BADPARAM;
        if (has_passed(device, timestamp)) {
            kernel->free(*memory);
        } else {
            device.deferred_frees.push_back({*memory, timestamp});
        }
        *memory = {};
        return PVL_SUCCESS;
    });
}

int kpvl_cmdstream_waittimestampevent(uint32_t id, uint32_t timeout) {
    if (const int result = kpvl_device_idle(id, timeout)) return result;
    const uint32_t before = kpvl_cmdstream_readtimestamp(id, PVL_TIMESTAMP_RETIRED);
    kos_sleep(std::min(timeout, kTimestampPollMs));
    return kpvl_cmdstream_readtimestamp(id, PVL_TIMESTAMP_RETIRED) != before ? PVL_SUCCESS
                                                                             : PVL_FAILURE_TIMEOUT;
}

int kpvl_device_waitirq(uint32_t id, uint32_t interrupt, uint32_t* count, uint32_t timeout) {
    if (interrupt != PVL_INTERRUPT_COMMANDS_DONE) return PVL_FAILURE_BADPARAM;
    os_handle event = nullptr;
    const auto collect = [&](Kernel&, Device& device) {
        event = device.interrupt;
        kos_event_reset(event);
        *count = std::exchange(device.unseen_interrupts, 0);
        return *count ? PVL_SUCCESS : PVL_FAILURE_TIMEOUT;
    };
    int result = with_device(id, collect);
    while (result == PVL_FAILURE_TIMEOUT && kos_event_wait(event, static_cast<int>(timeout)) == 0) {
        result = with_device(id, collect);
    }
    return result;
}

int kpvl_device_getirqcounter(uint32_t id, uint32_t context_id, uint32_t interrupt,
                              uint32_t* count) {
    return with_device(id, [&](Kernel&, Device& device) {
        const Context* context = device.context(context_id);
        if (!context || interrupt != PVL_INTERRUPT_COMMANDS_DONE) return PVL_FAILURE_BADPARAM;
        *count = context->submissions;
        return PVL_SUCCESS;
    });
}
