// The layer's life cycle, its client processes, and suspension.
#include "kernel.h"

namespace k17::kernel {
namespace {

// Never destroyed: clients close their devices from their process detach.
State& the_state() {
    static State* const state = new State;
    return *state;
}

void release_process(Kernel& kernel, ProcessId process) {
    kernel->clients.erase(process);
    for (Device& device : kernel->devices) {
        device.starts.erase(process);
        for (auto& context : device.contexts) {
            if (context && context->owner == process) context.reset();
        }
    }
    std::erase_if(kernel->allocations, [process](const auto& entry) {
        const Allocation& allocation = entry.second;
        return allocation.owner == process && kos_free_physical(allocation.memory.hostptr) == 0;
    });
}

int set_suspended(bool suspended) {
    Kernel kernel;
    if (!kernel->initialised) return PVL_FAILURE_NOTINITIALIZED;
    kernel->suspended = suspended;
    return PVL_SUCCESS;
}

}  // namespace

Kernel::Kernel() : state_(the_state()) { kos_mutex_lock(state_.lock); }

Kernel::~Kernel() { kos_mutex_unlock(state_.lock); }

}  // namespace k17::kernel

using namespace k17::kernel;

int kpvl_driver_init(uintptr_t, const void*) {
    Kernel kernel;
    if (kernel->initialised) return PVL_FAILURE_ALREADYINITIALIZED;
    kernel->initialised = true;
    kernel->suspended = false;
    return PVL_SUCCESS;
}

int kpvl_driver_close() {
    Kernel kernel;
    if (!kernel->initialised) return PVL_FAILURE_NOTINITIALIZED;
    while (!kernel->clients.empty()) release_process(kernel, kernel->clients.begin()->first);
    kernel->initialised = false;
    return PVL_SUCCESS;
}

int kpvl_driver_entry(uint32_t) {
    Kernel kernel;
    if (!kernel->initialised) return PVL_FAILURE_NOTINITIALIZED;
    ++kernel->clients[kos_callerprocess_getid()];
    return PVL_SUCCESS;
}

int kpvl_driver_exit() {
    Kernel kernel;
    const auto client = kernel->clients.find(kos_callerprocess_getid());
    if (client == kernel->clients.end()) return PVL_FAILURE_NOTINITIALIZED;
    if (--client->second == 0) release_process(kernel, client->first);
    return PVL_SUCCESS;
}

int kpvl_driver_destroy(uint32_t process) {
    Kernel kernel;
    release_process(kernel, process);
    return PVL_SUCCESS;
}

int kpvl_driver_issuspended() { return Kernel()->suspended; }

int kpvl_driver_suspend() { return set_suspended(true); }

int kpvl_driver_resume() { return set_suspended(false); }
