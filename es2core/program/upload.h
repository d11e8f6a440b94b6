// Keeps the back end's copy of the current program up to date.
//
// A program's dirty flags speak of one context at a time. When a sharing context uses the program,
// they pass to it and everything is due again.
#pragma once

#include "program/program.h"

namespace k17::es2 {

// Makes everything due in this context. The caller holds the program table.
void restart_upload(es2_context& ctx, es2_program& program);

// Makes the linked program's dirty flags speak of this context. The caller holds the group's
// SharedObjectsLock, which guards the hand-over.
class ProgramClaim {
public:
    ProgramClaim(es2_context& ctx, es2_program& program) {
        if (ctx.bypass.program_claim || program.dirty_context != ctx.serial)
            restart_upload(ctx, program);
    }
};

// upload_program without the shortcut: claims the program and sends what its marks ask for.
bool upload_due(es2_context& ctx, es2_program& program);

// Sends whatever is due before a draw, under the group's SharedObjectsLock. Records
// GL_OUT_OF_MEMORY when it fails.
//
// Nothing is due while the program's marks speak of this context and none of them is set. Inline,
// so that the draw that finds it so pays only these tests.
inline bool upload_program(es2_context& ctx, es2_program& program) {
    if (!ctx.bypass.some_upload && program.dirty_context == ctx.serial && program.dirty.none())
        return true;
    return upload_due(ctx, program);
}

// The texture that samplers of this type see through the unit has changed.
void es2_texture_changed(es2_context& ctx, GLenum sampler_type, int32_t unit);
void depth_range_changed(es2_context& ctx);
// Makes every sampler of every program of the share group due.
void all_samplers_changed(es2_context& ctx);

}  // namespace k17::es2
