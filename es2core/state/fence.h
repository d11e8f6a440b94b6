// Fences, each of which wraps one of the back end's.
#pragma once

#include "core/context.h"

namespace k17::es2 {

struct es2_fence : es2_object_header {
    dw_fence* backend = nullptr;
};

void es2_fence_table_init(es2_share_group& group);
void es2_fence_table_free(es2_context& ctx);

}  // namespace k17::es2
