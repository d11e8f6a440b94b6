// The performance monitor entries. They all work while the driver is infinitely fast.
#include "state/perf_monitor.h"

#include "core/objects.h"

namespace k17::es2 {
namespace {

constexpr EnumCode kCounterTypes[] = {
    {GL_UNSIGNED_INT, DW_COUNTER_UINT32},
    {GL_UNSIGNED_INT64_TVX, DW_COUNTER_UINT64},
    {GL_PERCENTAGE_TVX, DW_COUNTER_PERCENTAGE},
    {GL_FLOAT, DW_COUNTER_FLOAT},
};

constexpr EnumCode kResultQueries[] = {
    {GL_PERFMON_RESULT_SIZE_TVX, DW_COUNTER_RESULT_SIZE},
    {GL_PERFMON_RESULT_TVX, DW_COUNTER_RESULT},
};

es2_perf_monitor* find_monitor(const es2_context& ctx, GLuint name) {
    return find_object<es2_perf_monitor>(ctx.shared->monitors, name);
}

// A sharing context may have deleted the monitor that this one began, which ended it.
es2_perf_monitor* active_monitor(const es2_context& ctx) {
    es2_perf_monitor* monitor = ctx.monitor.active ? find_monitor(ctx, ctx.monitor.name) : nullptr;
    return monitor && monitor->counting_context == ctx.serial ? monitor : nullptr;
}

bool end_monitor(es2_context& ctx, es2_perf_monitor& monitor) {
    if (dw_perfcounter_end(ctx.backend, monitor.backend, 0) != DW_OK) return false;
    monitor.counting_context = 0;
    ctx.monitor.active = false;
    return true;
}

void es2_perf_monitor_release(es2_context& ctx, es2_object_header& object) {
    auto& monitor = static_cast<es2_perf_monitor&>(object);
    if (monitor.counting_context == ctx.serial) end_monitor(ctx, monitor);
    dw_perfcounter_destroy(ctx.backend, monitor.backend);
    // One by one: the chain is as long as the application made it.
    while (monitor.selections) monitor.selections = std::move(monitor.selections->next);
    os_delete(&monitor);
}

bool create_monitor(es2_context& ctx, GLuint name) {
    OsPtr<es2_perf_monitor> monitor = os_make<es2_perf_monitor>();
    if (monitor) monitor->backend = dw_perfcounter_create(ctx.backend);
    if (!monitor || !monitor->backend) return false;
    es2_name_table_insert(ctx.shared->monitors, *monitor.release(), name, 1);
    return true;
}

es2_perf_selection* find_selection(const es2_perf_monitor& monitor, GLuint group) {
    es2_perf_selection* selection = monitor.selections.get();
    while (selection && selection->group != group) selection = selection->next.get();
    return selection;
}

// A group's first list is kept as it is, duplicates included.
bool add_counters(es2_perf_monitor& monitor, GLuint group, std::span<const GLuint> counters) {
    if (es2_perf_selection* selection = find_selection(monitor, group)) {
        for (const GLuint counter : counters)
            if (!std::ranges::count(selection->counters, counter) &&
                !selection->counters.push_back(counter))
                return false;
        return true;
    }
    OsPtr<es2_perf_selection> selection = os_make<es2_perf_selection>();
    if (!selection || !selection->counters.assign(counters)) return false;
    selection->group = group;
    selection->next = std::move(monitor.selections);
    monitor.selections = std::move(selection);
    return true;
}

void remove_counters(es2_perf_monitor& monitor, GLuint group, std::span<const GLuint> counters) {
    es2_perf_selection* selection = find_selection(monitor, group);
    if (!selection) return;
    for (const GLuint counter : counters) {
        GLuint* place = std::ranges::find(selection->counters, counter);
        if (place != selection->counters.end()) selection->counters.erase(place);
    }
    if (selection->counters.empty()) selection->counters.reset();
}

void deselect_all(const es2_perf_monitor& monitor) {
    dw_perfcounter_select(monitor.backend, false, DW_ALL_GROUPS, 0, nullptr);
}

bool replay_selection(const es2_perf_monitor& monitor) {
    deselect_all(monitor);
    for (const auto* selection = monitor.selections.get(); selection;
         selection = selection->next.get()) {
        const OsVector<GLuint>& counters = selection->counters;
        if (dw_perfcounter_select(monitor.backend, true, static_cast<int32_t>(selection->group),
                                  static_cast<int32_t>(counters.size()), counters.data()) != DW_OK)
            return false;
    }
    return true;
}

void return_backend_name(const char* name, GLsizei buffer_size, GLsizei* length, GLchar* buffer) {
    if (!name) return es2_set_error(GL_INVALID_VALUE);
    return_name(name, buffer_size, length, buffer);
}

void get_counter_type(GLuint group, GLuint counter, void* data) {
    int32_t code = -1;
    dw_get_perf_monitor_counter_info(group, counter, DW_COUNTER_INFO_TYPE, &code);
    const std::optional<GLenum> type = enum_of(kCounterTypes, code);
    if (!type) return es2_set_error(GL_INVALID_VALUE);
    store(static_cast<GLenum*>(data), *type);
}

}  // namespace

void es2_perfmon_state_init(es2_context& ctx) { ctx.monitor = {}; }

void end_active_monitor(es2_context& ctx) {
    if (es2_perf_monitor* monitor = active_monitor(ctx)) end_monitor(ctx, *monitor);
}

void es2_perfmon_table_init(es2_share_group& group) {
    es2_name_table_init(group.monitors, group.mutex);
}

void es2_perfmon_table_free(es2_context& ctx) {
    es2_name_table_delete_all(ctx.shared->monitors, es2_perf_monitor_release, ctx);
}

K17_API void ygl2DrvAPI_glGetPerfMonitorGroupsTVX(GLint* numGroups, GLsizei groupsSize,
                                                  GLuint* groups) {
    if (current_context()) dw_get_perf_monitor_groups(numGroups, groupsSize, groups);
}

K17_API void ygl2DrvAPI_glGetPerfMonitorCountersTVX(GLuint group, GLint* numCounters,
                                                    GLint* maxActiveCounters, GLsizei counterSize,
                                                    GLuint* counters) {
    if (current_context())
        dw_get_perf_monitor_counters(group, numCounters, maxActiveCounters, counterSize, counters);
}

K17_API void ygl2DrvAPI_glGetPerfMonitorGroupStringTVX(GLuint group, GLsizei bufSize,
                                                       GLsizei* length, GLchar* string) {
    if (current_context())
        return_backend_name(dw_get_perf_monitor_group_string(group), bufSize, length, string);
}

K17_API void ygl2DrvAPI_glGetPerfMonitorCounterStringTVX(GLuint group, GLuint counter,
                                                         GLsizei bufSize, GLsizei* length,
                                                         GLchar* string) {
    if (!current_context()) return;
    return_backend_name(dw_get_perf_monitor_counter_string(group, counter), bufSize, length,
                        string);
}

// Other names are no error.
K17_API void ygl2DrvAPI_glGetPerfMonitorCounterInfoTVX(GLuint group, GLuint counter, GLenum pname,
                                                       void* data) {
    if (!current_context()) return;
    if (pname == GL_COUNTER_TYPE_TVX) get_counter_type(group, counter, data);
    if (pname == GL_COUNTER_RANGE_TVX && data)
        dw_get_perf_monitor_counter_info(group, counter, DW_COUNTER_INFO_RANGE, data);
}

K17_API void ygl2DrvAPI_glGenPerfMonitorsTVX(GLsizei n, GLuint* monitors) {
    es2_context* ctx = current_context();
    if (!ctx) return;
    if (n < 1 || !monitors) return es2_set_error(GL_INVALID_VALUE);
    es2_name_table& table = ctx->shared->monitors;
    const std::span names(monitors, n);
    if (!es2_name_table_gen(table, names)) return es2_set_error(GL_OUT_OF_MEMORY);
    if (std::ranges::all_of(names, [ctx](GLuint name) { return create_monitor(*ctx, name); }))
        return;
    es2_name_table_delete(table, names, es2_perf_monitor_release, *ctx);
    es2_set_error(GL_OUT_OF_MEMORY);
}

K17_API void ygl2DrvAPI_glDeletePerfMonitorsTVX(GLsizei n, const GLuint* monitors) {
    es2_context* ctx = current_context();
    if (!ctx) return;
    if (n < 1 || !monitors) return es2_set_error(GL_INVALID_VALUE);
    es2_name_table_delete(ctx->shared->monitors, std::span(monitors, n), es2_perf_monitor_release,
                          *ctx);
}

// Every call also drops the monitor's results, so an empty list does only that.
K17_API void ygl2DrvAPI_glSelectPerfMonitorCountersTVX(GLuint name, GLboolean enable, GLuint group,
                                                       GLint numCounters,
                                                       const GLuint* counterList) {
    const es2_context* ctx = current_context();
    if (!ctx) return;
    const SharedObjectsLock shared(*ctx->shared);
    es2_perf_monitor* monitor = find_monitor(*ctx, name);
    if (!monitor || numCounters < 0 || (numCounters > 0 && !counterList))
        return es2_set_error(GL_INVALID_VALUE);
    if (monitor->counting_context) return es2_set_error(GL_INVALID_OPERATION);

    const std::span counters(counterList, numCounters);
    if (!enable)
        remove_counters(*monitor, group, counters);
    else if (!add_counters(*monitor, group, counters))
        return es2_set_error(GL_OUT_OF_MEMORY);
    deselect_all(*monitor);
    monitor->backend = dw_perfcounter_clear(ctx->backend, monitor->backend);
}

K17_API void ygl2DrvAPI_glBeginPerfMonitorTVX(GLuint name) {
    es2_context* ctx = current_context();
    if (!ctx) return;
    const SharedObjectsLock shared(*ctx->shared);
    es2_perf_monitor* monitor = find_monitor(*ctx, name);
    if (!monitor || monitor->counting_context || active_monitor(*ctx) ||
        !replay_selection(*monitor) ||
        dw_perfcounter_begin(ctx->backend, monitor->backend, 0) != DW_OK)
        return es2_set_error(GL_INVALID_OPERATION);
    monitor->counting_context = ctx->serial;
    ctx->monitor = {.name = name, .active = true};
}

K17_API void ygl2DrvAPI_glEndPerfMonitorTVX(GLuint name) {
    es2_context* ctx = current_context();
    if (!ctx) return;
    const SharedObjectsLock shared(*ctx->shared);
    es2_perf_monitor* monitor = active_monitor(*ctx);
    if (!monitor || monitor->name != name || !end_monitor(*ctx, *monitor))
        es2_set_error(GL_INVALID_OPERATION);
}

// An unknown name asks whether the result is available.
K17_API void ygl2DrvAPI_glGetPerfMonitorCounterDataTVX(GLuint name, GLenum pname, GLsizei dataSize,
                                                       GLuint* data, GLint* bytesWritten) {
    const es2_context* ctx = current_context();
    if (!ctx) return;
    const SharedObjectsLock shared(*ctx->shared);
    const es2_perf_monitor* monitor = find_monitor(*ctx, name);
    const int32_t query = code_of(kResultQueries, pname).value_or(DW_COUNTER_RESULT_AVAILABLE);
    if (!monitor || monitor->counting_context ||
        dw_perfcounter_getdata(ctx->backend, monitor->backend, query, dataSize, data,
                               bytesWritten) != DW_OK)
        es2_set_error(GL_INVALID_OPERATION);
}

}  // namespace k17::es2
