// The entry table. The driver takes no locks: everything runs on the runtime's calling thread.
#include <algorithm>

#include "commands/commands.h"
#include "driver.h"
#include "resources/creation.h"

namespace k17::d3dm {
namespace {

// What the lock entry asks of every object, whatever the runtime's flags.
constexpr uint32_t kEntryLockFlags = kLockRead | kLockWrite;

template <class T>
uint32_t report(const OwnedList<T>& list, T* destination) {
    if (destination) std::ranges::copy(list.view(), destination);
    return list.count;
}

d3dm_result get_info(d3dm_get_info_args& args) {
    const d3dm_driver& driver = *process.driver;
    if (args.identity) *args.identity = driver.identity;
    if (args.caps) *args.caps = driver.caps;
    args.mode_count = report(driver.modes, args.modes);
    args.current_mode = driver.current_mode;
    args.format_count = report(driver.formats, args.formats);
    args.list_a_count = report(driver.list_a, args.list_a);
    args.list_b_count = report(driver.list_b, args.list_b);
    args.extra_byte_count = report(driver.extra_bytes, args.extra_bytes);
    std::ranges::copy(driver.reported_words, args.reported_words);
    return S_OK;
}

d3dm_result create_context(d3dm_create_context_args& args) {
    args.context = nullptr;
    OsPtr<d3dm_context> context = os_make<d3dm_context>();
    if (!context) return E_OUTOFMEMORY;
    const d3dm_result result = context->init(*process.driver);
    context->present_mode = args.present_mode;
    if (result < 0) return result;
    context->add_reference();
    args.context = context.release();
    return result;
}

d3dm_result destroy_context(d3dm_destroy_context_args& args) {
    if (args.context) args.context->release();
    return S_OK;
}

d3dm_result create(d3dm_create_resource_args& args) {
    return create_resource(*process.driver, args);
}

d3dm_result destroy(d3dm_destroy_resource_args& args) {
    d3dm_resource* resource = find_resource(args.object);
    if (resource && resource != process.driver->primary.get()) {
        process.driver->unbind_everywhere(*resource);
        os_delete(resource);
    }
    return S_OK;
}

d3dm_result lock(d3dm_lock_args& args) {
    d3dm_resource* resource = find_resource(args.object);
    return resource ? resource->lock(args.region, args.locked, kEntryLockFlags) : E_FAIL;
}

d3dm_result unlock(d3dm_unlock_args& args) {
    d3dm_resource* resource = find_resource(args.object);
    return resource ? resource->unlock() : E_FAIL;
}

d3dm_result run_commands(d3dm_process_commands_args& args) {
    return args.context ? process_commands(*args.context, args.base, args.start, args.end) : E_FAIL;
}

d3dm_result query_stream(d3dm_query_stream_args& args) {
    args.bound = args.context && args.context->stream;
    if (!args.context) return E_FAIL;
    return args.bound ? S_OK : d3dm_status_invalid_call;
}

d3dm_result unsupported(d3dm_unsupported_args&) { return d3dm_status_unsupported; }

d3dm_result query_object(d3dm_query_object_args& args) {
    if (args.kind == ObjectQuery::Any) return S_OK;
    if (args.kind > ObjectQuery::ManagedB) return d3dm_status_unsupported;
    const d3dm_resource* resource = find_resource(args.object);
    if (!resource) return E_FAIL;
    return resource->attribute == kAttributeManaged ? S_OK : d3dm_status_invalid_call;
}

template <auto Function, class Arguments>
BOOL entry(Arguments* args) {
    args->result = Function(*args);
    return TRUE;
}

constexpr d3dm_ddi_table kEntries{
    entry<get_info>,     entry<create_context>, entry<destroy_context>, entry<create>,
    entry<destroy>,      entry<lock>,           entry<unlock>,          entry<run_commands>,
    entry<query_stream>, entry<unsupported>,    entry<query_object>,
};

}  // namespace
}  // namespace k17::d3dm

BOOL D3DM_Initialize(k17::d3dm::d3dm_ddi_table* table) {
    *table = k17::d3dm::kEntries;
    return TRUE;
}
