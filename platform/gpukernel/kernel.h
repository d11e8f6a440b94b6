// The state of the kernel graphics layer, all of it under one lock.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <vector>

#include "commands/command_processor.h"
#include "gpukernel.h"
#include "k17/kernport.h"

namespace k17::kernel {

using ProcessId = uint32_t;

struct Context {
    ProcessId owner = 0;
    uint32_t submissions = 0;
    CommandProcessor processor;
};

struct DeferredFree {
    pvl_memdesc memory;
    uint32_t timestamp;
};

struct Device {
    std::map<ProcessId, int> starts;
    std::array<std::unique_ptr<Context>, PVL_CONTEXT_MAX> contexts;  // by id - 1
    std::map<uint32_t, uint32_t> registers;
    pvl_timestamp_words timestamps = {};  // clients read these without the lock
    std::vector<DeferredFree> deferred_frees;
    uint32_t unseen_interrupts = 0;
    os_handle interrupt = kos_event_create(0);
    bool clocks_forced_high = false;

    Context* context(uint32_t id);
};

struct Allocation {
    pvl_memdesc memory;
    ProcessId owner;
};

struct State {
    os_mutex* lock = kos_mutex_create(nullptr);
    bool initialised = false;
    bool suspended = false;
    std::map<ProcessId, int> clients;  // entries not yet matched by an exit
    std::array<Device, PVL_DEVICE_COUNT> devices;
    std::map<uint32_t, Allocation> allocations;  // by GPU address
    uint32_t last_serial = 0;

    // The allocation that a caller's descriptor names, or null when it is stale or made up.
    Allocation* find(const pvl_memdesc& memory);
    bool free(const pvl_memdesc& memory);
    // Ends a piece of work: advances both timestamps and frees what waited for them.
    uint32_t retire(Device& device);
};

// Holds the lock, and gives access to the state.
class Kernel {
public:
    Kernel();
    ~Kernel();
    Kernel(const Kernel&) = delete;
    Kernel& operator=(const Kernel&) = delete;

    State* operator->() const { return &state_; }

private:
    State& state_;
};

constexpr bool is_device_id(uint32_t id) { return id >= 1 && id <= PVL_DEVICE_COUNT; }

// Answers operation(kernel, device) under the lock, for a device that has been started.
template <class Operation>
int with_device(uint32_t id, Operation operation) {
    if (!is_device_id(id)) return PVL_FAILURE_BADPARAM;
    Kernel kernel;
    Device& device = kernel->devices[id - 1];
    return device.starts.empty() ? PVL_FAILURE_NOTINITIALIZED : operation(kernel, device);
}

}  // namespace k17::kernel
