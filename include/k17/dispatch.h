// The tables behind a traceable API. Every exported entry jumps through its slot of the live table,
// which holds either the driver's functions or those of a tracing shim.
//
// A library expands its entry list into the pieces (eglcore/dispatch.cpp is a whole example):
//
//     enum class Slot { <name>, ..., Count };
//     const dispatch::Row kRows[] = { K17_DISPATCH_ROW(yeglDrvAPI_, <name>) ... };
//     dispatch::Tables<Slot> tables(kRows);
//     K17_DISPATCH_EXPORT(tables, Slot, <result>, <name>, <parameters>, <arguments>) ...
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace k17::dispatch {

// An entry of any signature; it is cast back before it is called.
using Entry = void (*)();

// One slot of the read-only driver table.
struct Row {
    const char* name;
    Entry driver;
};

// The arguments of the *ToolsJumpTableSelectTarget exports. Any other value acts as the driver's.
inline constexpr int32_t kDriverTarget = 0;
inline constexpr int32_t kShimTarget = 1;

// `Slot` is an enumeration of the entries in slot order that ends with `Count`.
template <typename Slot>
class Tables {
public:
    static constexpr size_t kSlots = static_cast<size_t>(Slot::Count);

    explicit Tables(const Row (&rows)[kSlots]) : rows_(rows) { point_at_driver(); }

    // Lock-free: a call that races with a switch gets either the old or the new function.
    template <typename Function>
    Function* live(Slot slot) const {
        return reinterpret_cast<Function*>(
            live_[static_cast<size_t>(slot)].load(std::memory_order_acquire));
    }

    // Fills the shim table with find(prefix + entry name); a slot without a shim keeps its driver
    // function. Call it before starting the shim, which may select itself at once.
    template <typename Char, typename Find>
    void load_shims(const Char* prefix, Find find) {
        Entry found[kSlots];
        for (size_t slot = 0; slot < kSlots; ++slot) {
            const std::string_view entry = rows_[slot].name;
            std::basic_string<Char> name = prefix;
            name.append(entry.begin(), entry.end());
            found[slot] = reinterpret_cast<Entry>(find(name.c_str()));
        }
        const std::scoped_lock lock(switch_mutex_);
        for (size_t slot = 0; slot < kSlots; ++slot)
            shims_[slot] = found[slot] ? found[slot] : rows_[slot].driver;
        shims_loaded_ = true;
    }

    // Goes back to the driver table, and stays there until shims are loaded again.
    void unload_shims() {
        const std::scoped_lock lock(switch_mutex_);
        shims_loaded_ = false;
        selected_ = kDriverTarget;
        point_at_driver();
    }

    // The selection is recorded even when there are no shims to switch to.
    void select(int32_t target) {
        const std::scoped_lock lock(switch_mutex_);
        if (target == selected_) return;
        selected_ = target;
        if (target != kShimTarget)
            point_at_driver();
        else if (shims_loaded_)
            point_at_shims();
    }

private:
    void point_at_driver() {
        for (size_t slot = 0; slot < kSlots; ++slot)
            live_[slot].store(rows_[slot].driver, std::memory_order_release);
    }

    void point_at_shims() {
        for (size_t slot = 0; slot < kSlots; ++slot)
            live_[slot].store(shims_[slot], std::memory_order_release);
    }

    std::atomic<Entry> live_[kSlots];
    const Row* rows_;
    std::mutex switch_mutex_;  // guards the members below; never held across a call out
    Entry shims_[kSlots] = {};
    bool shims_loaded_ = false;
    int32_t selected_ = kDriverTarget;
};

}  // namespace k17::dispatch

// The row of the driver function `prefix##name`.
#define K17_DISPATCH_ROW(prefix, name) \
    {#name, reinterpret_cast<k17::dispatch::Entry>(&prefix##name)},

// Defines the exported entry `name` as a tail call through its live slot.
#define K17_DISPATCH_EXPORT(tables, Slot, result, name, parameters, arguments) \
    extern "C" __attribute__((visibility("default"))) result name parameters { \
        return (tables).live<result parameters>(Slot::name) arguments;         \
    }
