// Which of a library's contexts each thread made current last, for the entries to find.
//
// EGL keeps a thread's current context in a slot of its own, and the same slot may hold another
// library's context (eglcore's may hold an ES 1.1 context over an ES 2.0 one, vgcore's an OpenVG
// one). So a slot's value counts only while it is the context that this library made current last
// on the thread. Another thread may destroy that context meanwhile, and a new one may be made at
// its address; the serial number that each context gets at creation tells the two apart.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>

#include "k17/sysport.h"

namespace k17 {

// Context needs a `uint32_t serial` member, set from next_serial() when it is listed.
template <class Context>
class ContextSelection {
public:
    // Tells whether a context with this serial number is still listed; called with the list
    // lock held.
    using IsListed = bool (*)(uint32_t serial);

    constexpr explicit ContextSelection(IsListed is_listed) : is_listed_(is_listed) {}

    // Guards the library's list of living contexts and the counts here; a library may guard more
    // with it, but never holds it across a call that takes another lock of its own.
    std::mutex& list_mutex() { return list_mutex_; }

    // With the list lock held, as a context is listed or unlisted.
    uint32_t next_serial() { return ++contexts_created_; }
    void count_destruction() { ++contexts_destroyed_; }

    // `tls_index` is the slot in which the context's creator keeps the thread's current context.
    void select(Context& ctx, int tls_index) {
        if (&ctx != thread_.guest)
            thread_.selection = {tls_index, &ctx, ctx.serial, contexts_destroyed_};
    }

    void forget(const Context* ctx) {
        if (thread_.selection.context == ctx) thread_.selection = {};
    }

    // While a thread has a guest, its entries act on that in place of its current context.
    Context* exchange_guest(Context* ctx) { return std::exchange(thread_.guest, ctx); }
    bool is_guest(const Context& ctx) const { return &ctx == thread_.guest; }

    // Every entry asks, so this is kept short: one look at the thread's own record and one at
    // the slot.
    Context* current() {
        const ThreadRecord& here = thread_;
        if (here.guest) [[unlikely]]
            return here.guest;
        const Selection& selected = here.selection;
        if (!selected.context || os_tls_read(selected.tls_index) != selected.context)
            return nullptr;
        if (selected.destructions_seen == contexts_destroyed_.load(std::memory_order_relaxed))
            [[likely]]
            return selected.context;
        return drop_selection_if_destroyed();
    }

private:
    struct Selection {
        int tls_index = -1;
        Context* context = nullptr;
        uint32_t serial = 0;
        uint32_t destructions_seen = 0;
    };

    // Out of line, so that the entries' common path stays short.
    [[gnu::noinline]] Context* drop_selection_if_destroyed() {
        Selection& selected = thread_.selection;
        const std::scoped_lock lock(list_mutex_);
        selected.destructions_seen = contexts_destroyed_;
        if (is_listed_(selected.serial)) return selected.context;
        selected = {};
        return nullptr;
    }

    std::mutex list_mutex_;
    uint32_t contexts_created_ = 0;
    std::atomic<uint32_t> contexts_destroyed_ = 0;
    IsListed is_listed_;

    struct ThreadRecord {
        Context* guest = nullptr;
        Selection selection;
    };

    // A thread's record is reached without asking the dynamic loader, which would cost the
    // entries more than the rest of the lookup. Its few bytes fit in the room that the loader
    // keeps for libraries opened at run time.
    [[gnu::tls_model(
        "initial-exec")]] static constinit inline thread_local ThreadRecord thread_ = {};
};

}  // namespace k17
