// Performance monitors. The counters and the counting are the back end's; a monitor remembers its
// selection and replays it whenever it begins.
#pragma once

#include "core/context.h"

namespace k17::es2 {

struct es2_perf_selection {
    GLuint group = 0;
    OsVector<GLuint> counters;
    OsPtr<es2_perf_selection> next;
};

struct es2_perf_monitor : es2_object_header {
    OsPtr<es2_perf_selection> selections;  // the newest first
    dw_perfcounter* backend = nullptr;
    uint32_t counting_context = 0;  // serial of the context in which it is active, or 0
};

void es2_perfmon_state_init(es2_context& ctx);
void end_active_monitor(es2_context& ctx);
void es2_perfmon_table_init(es2_share_group& group);
void es2_perfmon_table_free(es2_context& ctx);

}  // namespace k17::es2
