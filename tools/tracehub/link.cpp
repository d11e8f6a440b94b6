// The receivers of the PC's commands, whose registrations start and stop the link, and the global
// tools lock, whose release is the first moment at which a stopped link can be waited for.
#include <algorithm>
#include <new>
#include <utility>

#include "binding.h"
#include "k17/trace_record.h"
#include "link_thread.h"

namespace k17::trace {
namespace {

constinit std::recursive_mutex tools_mutex;
constinit thread_local int lock_depth = 0;
// Links that this thread stopped while it held the lock, the last first. A stop, a new start and
// another stop can all fall within one outermost lock.
constinit thread_local LinkThread* stopped_links = nullptr;

struct Receiver {
    Y3DToolsApi api;
    uint32_t count = 0;
};

// Under the global tools lock.
constinit Receiver receivers[] = {
    {Y3DToolsApi::Hub}, {Y3DToolsApi::Egl}, {Y3DToolsApi::Es1}, {Y3DToolsApi::Es2}};
constinit LinkThread* running_link = nullptr;

Receiver* find_receiver(uint32_t key) {
    const auto has_key = [key](const Receiver& receiver) { return link_key(receiver.api) == key; };
    Receiver* found = std::ranges::find_if(receivers, has_key);
    return found == std::end(receivers) ? nullptr : found;
}

// The lock keeps a library from leaving while its decoder runs.
void route(const ToolTables& decoders, const void* message, uint32_t length) {
    for_each_command(message, length, [&](const Command& first) {
        const ToolsLock lock;
        const Receiver* receiver = find_receiver(link_key(api_of(first.id)));
        if (!receiver || receiver->count == 0) return false;
        switch (receiver->api) {
        case Y3DToolsApi::Hub:
            y3dToolsYXDecodeStream(message, length);
            break;
        case Y3DToolsApi::Egl:
            decoders.egl.YXDecodeStream(message, length);
            break;
        case Y3DToolsApi::Es1:
            decoders.es1.YXDecodeStream(message, length);
            break;
        case Y3DToolsApi::Es2:
            decoders.es2.YXDecodeStream(message, length);
            break;
        }
        return false;
    });
}

// No exception leaves the exported entries, so a receiver that finds no memory starts nothing.
bool start_link() try {
    ToolTables decoders;
    if (!y3dToolsCopyLibraryTables(&decoders.egl, &decoders.es1, &decoders.es2)) return false;
    running_link = LinkThread::start([decoders](const void* message, uint32_t length) {
                       route(decoders, message, length);
                   }).release();
    return running_link != nullptr;
} catch (const std::bad_alloc&) {
    return false;
}

}  // namespace
}  // namespace k17::trace

using namespace k17::trace;

void y3dToolsEnterCriticalSection() {
    tools_mutex.lock();
    ++lock_depth;
}

void y3dToolsLeaveCriticalSection() {
    tools_mutex.unlock();
    if (--lock_depth > 0) return;
    for (LinkThread* link = std::exchange(stopped_links, nullptr); link;)
        delete std::exchange(link, link->next_stopped);
}

int yxpRegisterCB(uint32_t key) {
    const ToolsLock lock;
    if (!running_link && !start_link()) return 0;
    Receiver* receiver = find_receiver(key);
    if (receiver) ++receiver->count;
    return receiver != nullptr;
}

void yxpDeregisterCB(uint32_t key) {
    const ToolsLock lock;
    if (Receiver* receiver = find_receiver(key); receiver && receiver->count > 0) --receiver->count;
    if (!running_link || std::ranges::any_of(receivers, &Receiver::count)) return;
    running_link->stop();
    running_link->next_stopped = std::exchange(stopped_links, running_link);
    running_link = nullptr;
}

int yxpIsConnectionActive() { return LinkThread::is_connected(); }

int yxpSendData(const void* data, uint32_t length, uint32_t /*flag*/) {
    return data && LinkThread::send(data, length);
}
