// The life of an ES shim's tools instance, and the control entries that both ES shims have alike.
#pragma once

#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <utility>

#include "k17/trace_record.h"

namespace k17::trace::gl {

// The start of every tools instance. Once made, it takes a reference to the hub, which it holds for
// as long as it lives.
struct ShimInstance {
    explicit ShimInstance(uint32_t id) : instanceId(id) {}
    ~ShimInstance() { y3dToolsRelease(hub); }
    ShimInstance(const ShimInstance&) = delete;
    ShimInstance& operator=(const ShimInstance&) = delete;

    template <typename... Fields>
    void write(uint32_t record, Fields... fields) const {
        write_record(record, instanceId, fields...);
    }

    // Sends the empty record with which a shim takes its leave, if anybody listens.
    void deregister(uint32_t record) const {
        if (!yxpIsConnectionActive()) return;
        write(record);
        flush_log();
    }

    Y3DToolsInstance* hub = nullptr;  // set once, as soon as the instance is made
    const uint32_t processId = y3dToolsDrvGetProcessID();
    const uint32_t threadId = y3dToolsDrvGetThreadID();
    const uint32_t instanceId;
};

// Holds a library's one instance, which answers to every id. `Instance` derives from ShimInstance,
// has its constructor, and starts in the state of a reset.
template <typename Instance>
class InstanceSlot {
public:
    using HubEntry = void (*)(Y3DToolsInstance* hub, void* tools);

    // `add` and `remove` are the hub's y3dToolsAdd*StateEntry and y3dToolsRemove*StateEntry.
    constexpr InstanceSlot(Y3DToolsApi api, HubEntry add, HubEntry remove)
        : api_(api), add_(add), remove_(remove), instance_() {}
    ~InstanceSlot() {}  // the instance outlives static destructors, as the link thread may

    // A shim that holds the result keeps it from being freed by another thread's release.
    std::shared_ptr<Instance> find() const {
        const std::scoped_lock lock(mutex_);
        return instance_;
    }

    // The instance, made now unless there is one. Null without a hub.
    Instance* init(uint32_t id) {
        Instance* made = nullptr;
        {
            const ToolsLock lock;
            if (Instance* existing = find().get()) return existing;
            // Made before it takes the hub, so that a failure holds nothing; an instance without a
            // hub holds nothing either, so dropping it here takes no lock.
            std::shared_ptr<Instance> instance = make(id);
            if (!instance || !(instance->hub = y3dToolsInit())) return nullptr;
            exchange(std::move(instance));
            yxpRegisterCB(link_key(api_));
            made = find().get();
        }
        add_(made->hub, made);
        return made;
    }

    // Calls `reset` under the global tools lock. Answers whether there was an instance.
    bool release(void (*reset)(void* tools)) {
        const auto instance = find();  // dropped after the lock, and the hub with it
        if (!instance) return false;
        remove_(instance->hub, instance.get());
        const ToolsLock lock;
        yxpDeregisterCB(link_key(api_));
        reset(instance.get());
        exchange(nullptr);
        return true;
    }

    // Carries out each command of this API under the global tools lock, until one is rejected.
    void decode(const void* message, uint32_t length,
                bool (*carry_out)(Instance& tools, const Command& command)) const {
        for_each_command(message, length, [&](const Command& command) {
            if (api_of(command.id) != api_ || class_of(command.id) != Y3DToolsRecordClass::Command)
                return false;
            const ToolsLock lock;  // keeps the instance from being released
            Instance* tools = find().get();
            return !tools || carry_out(*tools, command);
        });
    }

private:
    // Null when memory runs out; no exception leaves an exported entry.
    static std::shared_ptr<Instance> make(uint32_t id) {
        try {
            return std::make_shared<Instance>(id);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }

    void exchange(std::shared_ptr<Instance> instance) {
        const std::scoped_lock lock(mutex_);
        instance_.swap(instance);
    }

    Y3DToolsApi api_;
    HubEntry add_;
    HubEntry remove_;
    mutable std::mutex mutex_;
    union {
        std::shared_ptr<Instance> instance_;
    };
};

}  // namespace k17::trace::gl
