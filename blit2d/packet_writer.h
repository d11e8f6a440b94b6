// Writes the packets of one operation into the ring, and submits them.
#pragma once

#include <initializer_list>
#include <span>

#include "context.h"
#include "gpu_packets.h"
#include "surface.h"

class PacketWriter {
public:
    using Words = std::span<const uint32_t>;

    // `words` is an upper bound of what the operation writes.
    PacketWriter(n2d_context& context, int32_t words);

    void direct(k17::packets::DirectRegister which, uint32_t value);
    void set(k17::packets::Register which, uint32_t value);
    // Changes bits of a register's default until the next operation.
    void override_bits(k17::packets::Register which, uint32_t mask, bool on);
    void constants(Constant first, std::span<const float> values);
    void constants(Constant first, std::initializer_list<float> values) {
        constants(first, std::span(values));
    }
    void texture(FetchSlot slot, const k17::packets::TextureConstant& fetch);
    void vertices(FetchSlot slot, const n2d_gpu_array& array);

    void restore_defaults() {
        n2d_emit_dirty_state(context_.shadow, *this, context_.bypass.dirty_groups);
    }
    void n2d_set_scissor(const n2d_rect& rect);
    void n2d_set_destination(const n2d_surface& surface, int32_t shift = 0);
    void n2d_flush_source(const n2d_surface& surface);
    void n2d_load_program(const n2d_program& program);
    void invalidate_texture_cache();
    // Makes the surface the bound source, with an invalidation unless it already is.
    void bind_source(const n2d_surface& surface);

    void draw(k17::packets::Primitive primitive, const n2d_gpu_array& array, int32_t count);
    void draw_inline(k17::packets::Primitive primitive, int32_t count, Words data);
    void draw_unit_quad() {
        draw(k17::packets::Primitive::TriangleStrip, context_.quad_array,
             context_.quad_array.count);
    }

    void close();
    // Ends with the idle packet and submits. The surfaces, of which some may be null, become busy.
    n2d_status idle_and_submit(std::initializer_list<n2d_surface*> used);
    n2d_status end_operation(std::initializer_list<n2d_surface*> used) {
        close();
        return idle_and_submit(used);
    }
    n2d_status submit();

private:
    void append(const void* words, size_t count);
    void command(k17::packets::Opcode opcode, std::initializer_list<uint32_t> head,
                 const void* tail = nullptr, size_t tail_words = 0);
    void write_space(k17::packets::Space space, uint32_t offset, const void* words, size_t count);

    n2d_context& context_;
    n2d_cmdbuf& buffer_;
    uint32_t* cursor_;
    bool overflowed_ = false;
};

// A submission of its own.
n2d_status n2d_set_dest_size(n2d_context& context, int32_t width, int32_t height);

// Each half is a signed 16-bit number.
constexpr uint32_t pack_halves(int32_t high, int32_t low) {
    return static_cast<uint32_t>(high) << 16 | (static_cast<uint32_t>(low) & 0xFFFF);
}
