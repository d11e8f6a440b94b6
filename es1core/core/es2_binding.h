// The ES 2.0 entries through which this library does all its rendering.
#pragma once

#include <atomic>

#include "k17/es2_api.h"

namespace k17::es1 {

struct es1_context;

// One entry of the table, which other threads may call through while a context's first make
// current binds it again. It converts to the entry, so it is called and tested like one. Only the
// pointer needs to be whole: the code that it points to is there before any binding.
template <class Entry>
class Es2Slot {
public:
    operator Entry() const { return entry_.load(std::memory_order_relaxed); }
    void bind(Entry entry) { entry_.store(entry, std::memory_order_relaxed); }

private:
    std::atomic<Entry> entry_ = nullptr;
};

// These are es2core's exported entries, so the ES 2.0 tracing shim sees the calls.
struct Es2Entries {
#define ES2_REQUIRED(name) Es2Slot<decltype(&ygl2DrvAPI_##name)> name;
#define ES2_OPTIONAL ES2_REQUIRED
#include "core/es2_bound_entries.inc"
};

extern constinit Es2Entries es2_entry_table;
inline constexpr const Es2Entries& gl2 = es2_entry_table;

// Fills the table from the context's module. False when a required entry is missing.
bool es1_bind_es2_api(const es1_context& ctx);

}  // namespace k17::es1
