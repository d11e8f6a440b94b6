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
// After the ES 2.0 draw, or in its place.
void es1_end_draw(es1_context& ctx);

void es1_update_state_key(es1_context& ctx);

void es1_update_matrix_key(es1_context& ctx);
void update_texture_key(es1_context& ctx);

// Each sends what changed since the program, or for the arrays the es2core context, last had it.
void es1_upload_misc_uniforms(es1_context& ctx, const es1_program_entry& entry);
void es1_upload_matrices(const es1_context& ctx, const es1_program_entry& entry);
void es1_upload_lights(const es1_context& ctx, const es1_program_entry& entry);
void es1_setup_palette_arrays(const es1_context& ctx, const es1_program_entry& entry);
void es1_setup_vertex_arrays(es1_context& ctx, const es1_program_entry& entry);

// After es2core has dropped calls, nothing is taken to be sent.
void forget_sent_state(es1_context& ctx);

// Changes es2core's arrays and current values by the calls that would make a difference, and
// leaves the application's GL_ARRAY_BUFFER binding as it found it.
class ArraySender {
public:
    explicit ArraySender(es1_context& ctx) : ctx_(ctx) {}
    ~ArraySender();
    ArraySender(const ArraySender&) = delete;
    ArraySender& operator=(const ArraySender&) = delete;

    void enable(GLint location, bool on);
    void point(GLint location, const AttributeSource& source);
    template <class Value>
    void set_value(GLint location, const Value& value);

private:
    es1_context& ctx_;
    std::optional<GLuint> bound_;  // the binding made last, if any
};

}  // namespace k17::es1
