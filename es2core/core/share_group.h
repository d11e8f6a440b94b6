// The objects that sharing contexts have in common.
#pragma once

#include <atomic>

#include "core/name_table.h"

namespace k17::es2 {

struct es2_share_group {
    os_mutex* mutex = nullptr;
    int32_t context_count = 1;  // changes under the global mutex
    es2_name_table textures;
    es2_name_table buffers;
    es2_name_table renderbuffers;
    es2_name_table framebuffers;
    es2_name_table shaders_and_programs;
    es2_name_table monitors;
    es2_name_table fences;

    // Counts changes to buffer contents, which outdate the attached streams of every context.
    std::atomic<uint32_t> buffer_changes = 0;
    // Counts changes to attachments and their storage, which outdate every context's targets.
    std::atomic<uint32_t> attachment_changes = 0;
};

using TableOfGroup = es2_name_table es2_share_group::*;

// Holds the group's mutex, while two or more contexts share the group, for whatever reads or
// changes the contents of its objects: buffer data, texture images and parameters, renderbuffer
// storage, attachments, shader sources and links, fences and monitors. So a draw, read-back or copy
// never meets storage that another context is replacing or freeing, and reads the state of each
// object whole. A group with one context locks nothing, as its tables do.
class SharedObjectsLock {
public:
    explicit SharedObjectsLock(const es2_share_group& group) : lock_(group.textures) {}

private:
    TableLock lock_;
};

// The caller of these three holds the global mutex.
es2_share_group* create_share_group();
// From here on every scope of the group locks. A call of the group's only context may still be
// running without the lock: the joining context waits for it (await_unlocked_calls) before it is
// used.
es2_share_group* join_share_group(es2_share_group& group);
// The last context to leave deletes every object and the group.
void leave_share_group(es2_context& ctx);
// Returns once no scope that began before the join holds a table unlocked; with none of the group's
// locks or the global mutex held, since such a scope may be waiting for them.
void await_unlocked_calls(const es2_share_group& group);

}  // namespace k17::es2
