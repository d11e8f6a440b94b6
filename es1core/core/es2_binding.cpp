// Looks es2core's entries up by name.
#include "core/es2_binding.h"

#include <mutex>

#include "core/context.h"

namespace k17::es1 {
namespace {

constinit std::mutex binding_mutex;

template <class Entry>
bool bind(Es2Slot<Entry>& slot, os_lib_handle* module, const char* name) {
    const auto entry = reinterpret_cast<Entry>(os_lib_getaddr(module, name));
    slot.bind(entry);
    return entry != nullptr;
}

}  // namespace

constinit Es2Entries es2_entry_table = {};

bool es1_bind_es2_api(const es1_context& ctx) {
    const std::scoped_lock lock(binding_mutex);
    bool complete = true;
#define ES2_REQUIRED(name) complete &= bind(es2_entry_table.name, ctx.es2_module, #name);
#define ES2_OPTIONAL(name) bind(es2_entry_table.name, ctx.es2_module, #name);
#include "core/es2_bound_entries.inc"
    return complete;
}

}  // namespace k17::es1
