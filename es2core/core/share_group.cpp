// Life cycle of a share group. Its tables lock only while two or more contexts use it.
#include "core/share_group.h"

#include "core/context.h"
#include "program/program.h"
#include "state/fence.h"
#include "state/perf_monitor.h"

namespace k17::es2 {
namespace {

constexpr TableOfGroup kTables[] = {
    &es2_share_group::textures,
    &es2_share_group::buffers,
    &es2_share_group::renderbuffers,
    &es2_share_group::framebuffers,
    &es2_share_group::shaders_and_programs,
    &es2_share_group::monitors,
    &es2_share_group::fences,
};

void set_locking(es2_share_group& group, const TableLocking& locking) {
    for (const TableOfGroup table : kTables) es2_name_table_set_lock(group.*table, locking);
}

// Holders go before what they hold: framebuffers before textures, programs before shaders.
void delete_all_objects(es2_context& ctx, es2_share_group& group) {
    es2_name_table_delete_all(group.buffers, destroy_buffer, ctx);
    es2_framebuffer_tables_free(ctx);
    es2_texture_table_free(ctx);
    es2_name_table_delete_all(group.shaders_and_programs, destroy_program, ctx, is_program);
    es2_name_table_delete_all(group.shaders_and_programs, destroy_shader, ctx);
    es2_perfmon_table_free(ctx);
    es2_fence_table_free(ctx);
}

}  // namespace

es2_share_group* create_share_group() {
    OsPtr<es2_share_group> group = os_make<es2_share_group>();
    if (!group) return nullptr;
    group->mutex = os_mutex_create(nullptr);
    if (!group->mutex) return nullptr;
    es2_texture_table_init(*group);
    es2_name_table_init(group->buffers, group->mutex);
    es2_framebuffer_tables_init(*group);
    es2_name_table_init(group->shaders_and_programs, group->mutex);
    es2_perfmon_table_init(*group);
    es2_fence_table_init(*group);
    return group.release();
}

es2_share_group* join_share_group(es2_share_group& group) {
    ++group.context_count;
    set_locking(group, kSharedLocking);
    return &group;
}

void await_unlocked_calls(const es2_share_group& group) {
    for (const TableOfGroup table : kTables) es2_name_table_await_unlocked_holders(group.*table);
}

void leave_share_group(es2_context& ctx) {
    es2_share_group& group = *ctx.shared;
    --group.context_count;
    if (group.context_count == 1) set_locking(group, kUnsharedLocking);
    if (group.context_count == 0) {
        delete_all_objects(ctx, group);
        os_mutex_free(group.mutex);
        os_delete(&group);
    }
    ctx.shared = nullptr;
}

}  // namespace k17::es2
