// Creation and release of the EGL tools instance, and the settings that it takes over at frames.
#include "instance.h"

#include <new>
#include <utility>

#include "k17/dispatch.h"
#include "os/loader.h"
#include "state_dumps.h"

namespace k17::trace::egl {
namespace {

constinit std::mutex instance_mutex;

// Never destroyed: the instance outlives static destructors, as the link thread may. Nothing is
// allocated for it, so that finding the instance cannot throw out of an exported entry.
union ProcessInstance {
    constexpr ProcessInstance() : instance() {}
    ~ProcessInstance() {}

    std::shared_ptr<YeglToolsInstance> instance;
};
constinit ProcessInstance process_instance_place;

std::shared_ptr<YeglToolsInstance>& process_instance() { return process_instance_place.instance; }

std::shared_ptr<YeglToolsInstance> exchange_instance(std::shared_ptr<YeglToolsInstance> instance) {
    const std::scoped_lock lock(instance_mutex);
    return std::exchange(process_instance(), std::move(instance));
}

// The link starts with the hub; the lock makes its first commands wait until there is a receiver.
// A hub that finds no instance is given back after the lock, which its release takes after the
// frame lock.
std::shared_ptr<YeglToolsInstance> create_instance(EGLDisplay display) {
    Y3DToolsInstance* unused_hub = nullptr;
    {
        const ToolsLock lock;
        Y3DToolsInstance* hub = find_instance() ? nullptr : y3dToolsInit();
        if (!hub) return nullptr;
        std::shared_ptr<YeglToolsInstance> instance;
        try {
            instance = std::make_shared<YeglToolsInstance>(hub, display);
        } catch (const std::bad_alloc&) {  // no exception leaves an exported entry
            unused_hub = hub;
        }
        if (instance) {
            yxpRegisterCB(link_key(Y3DToolsApi::Egl));
            exchange_instance(instance);
            return instance;
        }
    }
    y3dToolsRelease(unused_hub);
    return nullptr;
}

struct FirstDump {
    LoggingSwitch logging;
    void (*dump)(YeglToolsInstance&);
};

// Switching one of these on dumps everything of its kind once, in this order.
constexpr FirstDump kFirstDumps[] = {
    {&Logging::current_state, yeglToolsLogCurrentState},
    {&Logging::displays, yeglToolsDumpAllDisplays},
    {&Logging::surfaces, yeglToolsDumpAllSurfaces},
    {&Logging::contexts, yeglToolsDumpAllContexts},
    {&Logging::images, yeglToolsDumpAllImages},
};

// Answers whether the swap interval has to be applied again.
bool take_pending_settings(YeglToolsInstance& tools) {
    const ToolsLock lock;
    if (std::exchange(tools.logging_dirty, false)) {
        for (const FirstDump& first : kFirstDumps)
            if (tools.pending_logging.*first.logging && !(tools.logging.*first.logging))
                tools.dump_requests.*first.logging = true;
        tools.logging = tools.pending_logging;
    }
    if (!std::exchange(tools.overrides_dirty, false)) return false;
    const Overrides previous = std::exchange(tools.overrides, tools.pending_overrides);
    return previous.swap_interval_on != tools.overrides.swap_interval_on ||
           previous.swap_interval != tools.overrides.swap_interval;
}

}  // namespace

K17_PASSIVE_LIBRARY_ENTRY(egltrace_dll_main)

std::shared_ptr<YeglToolsInstance> find_instance() {
    const std::scoped_lock lock(instance_mutex);
    return process_instance();
}

}  // namespace k17::trace::egl

using namespace k17::trace;
using namespace k17::trace::egl;

void yeglToolsInit(EGLDisplay display) {
    if (const auto instance = create_instance(display))
        y3dToolsSetYEGLToolsPtr(instance->hub, instance.get());
}

void yeglToolsRelease(EGLDisplay /*display*/) {
    const auto instance = find_instance();  // dropped after the lock, and the hub with it
    if (!instance) return;
    y3dToolsSetYEGLToolsPtr(instance->hub, nullptr);
    const ToolsLock lock;
    yxpDeregisterCB(link_key(Y3DToolsApi::Egl));
    yeglToolsReset(instance.get());
    exchange_instance(nullptr);
}

// There is one instance at most, which answers to every id.
void* yeglToolsGetInstancePtr(uint32_t /*instance_id*/) { return find_instance().get(); }

uint32_t yeglToolsGetInstanceID(void* tools) { return instance_of(tools).id(); }

void* yeglToolsGetY3DToolsPtr(void* tools, Y3DToolsInstance** hub) {
    *hub = instance_of(tools).hub;
    return tools;
}

void yeglToolsYXSetConnected(void* /*tools*/, int connected) {
    yeglToolsJumpTableSelectTarget(connected == 1 ? k17::dispatch::kShimTarget
                                                  : k17::dispatch::kDriverTarget);
}

void yeglToolsReset(void* tools) {
    YeglToolsInstance& instance = instance_of(tools);
    const ToolsLock lock;
    instance.overrides = instance.pending_overrides = {};
    instance.logging = instance.pending_logging = instance.dump_requests = {};
    instance.overrides_dirty = instance.logging_dirty = false;
}

void yeglToolsSync(void* tools) {
    if (take_pending_settings(instance_of(tools))) yeglToolsApplySwapInterval(instance_of(tools));
}

void yeglToolsUpdateAPILoggingState(void* tools) {
    YeglToolsInstance& instance = instance_of(tools);
    for (const FirstDump& first : kFirstDumps)
        if (std::exchange(instance.dump_requests.*first.logging, false)) first.dump(instance);
}
