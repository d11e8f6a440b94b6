// Writes the GLSL ES shaders for a context's fixed-function state into the context's text buffer.
#pragma once

#include "core/context.h"

namespace k17::es1 {

// Each replaces the buffer's text and returns it; null when memory ran out.
const char* es1_generate_vertex_shader(es1_context& ctx);
const char* es1_generate_fragment_shader(es1_context& ctx);

void es1_text_clear(es1_context& ctx);
void es1_text_append(es1_context& ctx, const char* piece);
[[gnu::format(printf, 2, 3)]] void es1_text_appendf(es1_context& ctx, const char* format, ...);

// What the two generators share: the emptied buffer, and the key by its parts.
class ShaderWriter {
protected:
    explicit ShaderWriter(es1_context& context) : ctx(context), key(as_generated(context.key)) {
        es1_text_clear(ctx);
    }

    void put(const char* piece) { es1_text_append(ctx, piece); }

    template <class Visit>
    void for_each_unit(Visit visit) const {
        for (int unit = 0; unit < kTextureUnits; ++unit)
            if (key.unit_bits[unit].enabled) visit(unit);
    }

    bool has_fog() const { return raster.fog != FogMode::Off; }

    const char* text() const {
        return ctx.shader_text.out_of_memory ? nullptr : ctx.shader_text.text;
    }

    es1_context& ctx;
    const es1_state_key key;
    const TransformBits& transform = key.transform_bits;
    const RasterBits& raster = key.raster_bits;
};

}  // namespace k17::es1
