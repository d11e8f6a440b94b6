// What the setters store and the drawing operations read.
#pragma once

#include "n2d.h"

// Rectangles lie in the rotated frame that the application sees.
struct n2d_draw_state {
    bool has_source_rect : 1;
    bool has_destination_rect : 1;
    bool has_clip_rect : 1;
    bool source_key_on : 1;
    n2d_surface* destination;
    n2d_surface* source;
    n2d_surface* brush;
    n2d_surface* mask;
    n2d_rect destination_rect;
    n2d_rect source_rect;
    n2d_point brush_offset;
    n2d_point mask_offset;
    n2d_rect clip_rect;
    int32_t gradient_direction;
    int32_t stretch_mode;
    int32_t rop;
    int32_t global_alpha;
    int32_t blend_mode;
    int32_t destination_rotation;
    int32_t source_rotation;
    uint32_t source_key;
    uint32_t destination_key;  // nothing reads it
    uint32_t foreground;
    uint32_t background;

    static constexpr int32_t kOpaque = 255;

    static constexpr n2d_draw_state initial() {
        return {.gradient_direction = N2D_GRADIENT_RIGHT,
                .rop = N2D_ROP_SOURCE,
                .global_alpha = kOpaque};
    }

    // A ROP is a truth table: it reads an operand when flipping that operand changes a result.
    bool rop_reads_source() const { return (rop ^ rop >> 2) & 0x3333; }
    bool rop_reads_pattern() const { return (rop ^ rop >> 4) & 0x0F0F; }
};

constexpr bool operator==(const n2d_rect& a, const n2d_rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
