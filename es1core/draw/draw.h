// What happens before each draw: the key is brought up to date, its program made current and fed.
#pragma once

#include "program/program.h"

namespace k17::es1 {

// Holds the context's primitive class for the length of a draw.
class DrawScope {
public:
    DrawScope(es1_context& ctx, PrimitiveClass primitive_class) : ctx_(ctx) {
        ctx.primitive_class = primitive_class;
    }
    ~DrawScope() { ctx_.primitive_class = PrimitiveClass::Triangles; }
    DrawScope(const DrawScope&) = delete;
    DrawScope& operator=(const DrawScope&) = delete;

private:
    es1_context& ctx_;
};

// False when the draw must be skipped.
bool es1_validate_draw(es1_context& ctx);

void es1_update_state_key(es1_context& ctx);
void es1_update_matrix_key(es1_context& ctx);
void update_texture_key(es1_context& ctx);

// Every draw sends all of the program's inputs; no value is cached.
void es1_upload_misc_uniforms(const es1_context& ctx, const ProgramLocations& at);
void es1_upload_matrices(const es1_context& ctx, const ProgramLocations& at);
void es1_upload_lights(const es1_context& ctx, const ProgramLocations& at);
void es1_setup_vertex_arrays(const es1_context& ctx, const ProgramLocations& at);
void es1_setup_palette_arrays(const es1_context& ctx, const ProgramLocations& at);

}  // namespace k17::es1
