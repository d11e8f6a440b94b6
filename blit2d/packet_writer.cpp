// The packets that the drawing operations share.
#include "packet_writer.h"

#include <cstring>

using namespace k17::packets;

namespace {

constexpr uint32_t kFlushTextureSource = 0x02000200;
constexpr uint32_t kFlushBusy = 0x80000000;
constexpr uint32_t kFlushPollInterval = 1;
constexpr uint32_t kCloseEvent = 6;
constexpr uint32_t kProgramControlEnable = 0x20000;
constexpr int32_t kDestinationSizeWords = 13;

uint32_t draw_word(Primitive primitive, VertexSource source, int32_t count) {
    return draw::kPrimitive(primitive) | draw::kSource(source) | draw::kVertexCount(count);
}

}  // namespace

PacketWriter::PacketWriter(n2d_context& context, int32_t words)
    : context_(context), buffer_(n2d_cmdbuf_reserve(context, words)), cursor_(buffer_.submitted) {}

void PacketWriter::append(const void* words, size_t count) {
    overflowed_ |= count > static_cast<size_t>(buffer_.reserved_end - cursor_);
    if (overflowed_ || count == 0) return;
    std::memcpy(cursor_, words, count * sizeof *cursor_);
    cursor_ += count;
}

void PacketWriter::command(Opcode opcode, std::initializer_list<uint32_t> head, const void* tail,
                           size_t tail_words) {
    const uint32_t word = header::kType(PacketType::Command) |
                          header::kLastPayloadIndex(head.size() + tail_words - 1) |
                          header::kOpcode(opcode);
    append(&word, 1);
    append(head.begin(), head.size());
    append(tail, tail_words);
}

void PacketWriter::write_space(Space space, uint32_t offset, const void* words, size_t count) {
    command(Opcode::Constants, {kConstantSpace(space) | kConstantOffset(offset)}, words, count);
}

void PacketWriter::direct(DirectRegister which, uint32_t value) {
    const uint32_t packet[] = {
        header::kType(PacketType::DirectWrite) | header::kFirstRegister(which), value};
    append(packet, std::size(packet));
}

void PacketWriter::set(Register which, uint32_t value) {
    write_space(Space::Registers, static_cast<uint32_t>(which), &value, 1);
}

void PacketWriter::override_bits(Register which, uint32_t mask, bool on) {
    set(which, on ? n2d_default_of(which) | mask : n2d_default_of(which) & ~mask);
    n2d_mark_dirty(context_.shadow, which);
}

void PacketWriter::constants(Constant first, std::span<const float> values) {
    write_space(Space::ShaderConstants, static_cast<uint32_t>(first), values.data(), values.size());
}

void PacketWriter::texture(FetchSlot slot, const TextureConstant& fetch) {
    write_space(Space::FetchSlots, static_cast<uint32_t>(slot) * kFetchSlotWords, &fetch,
                kFetchSlotWords);
}

void PacketWriter::vertices(FetchSlot slot, const n2d_gpu_array& array) {
    const uint32_t start = array.memory.gpuaddr | kFetchKind(FetchKind::Vertices);
    const uint32_t end = array.memory.gpuaddr + array.bytes;
    const uint32_t words[kFetchSlotWords] = {start, end, start, end, start, end};
    write_space(Space::FetchSlots, static_cast<uint32_t>(slot) * kFetchSlotWords, words,
                kFetchSlotWords);
}

void PacketWriter::n2d_set_scissor(const n2d_rect& rect) {
    set(Register::ScissorTopLeft,
        corner::kX(rect.x) | corner::kY(rect.y) | corner::kNoWindowOffset);
    set(Register::ScissorBottomRight,
        corner::kX(rect.x + rect.width) | corner::kY(rect.y + rect.height));
    n2d_mark_dirty(context_.shadow, Register::ScissorTopLeft);
}

void PacketWriter::n2d_set_destination(const n2d_surface& surface, int32_t shift) {
    set(Register::SurfaceInfo, surface.info >> shift | surface_info::kShift(shift));
    set(Register::ColorInfo, surface.color_info);
    set(Register::ColorBase, surface.color_info & kPageMask);
}

void PacketWriter::n2d_flush_source(const n2d_surface& surface) {
    direct(DirectRegister::FlushSize, surface.memory.size);
    direct(DirectRegister::FlushControl, kFlushTextureSource);
    direct(DirectRegister::FlushBase, surface.memory.gpuaddr);
    command(Opcode::CacheFlushWait, {static_cast<uint32_t>(DirectRegister::FlushControl), 0,
                                     kFlushBusy, kFlushPollInterval});
}

void PacketWriter::n2d_load_program(const n2d_program& program) {
    context_.current_program = &program;
    set(Register::ProgramControl, program.control | kProgramControlEnable);
    for (const auto& [kind, words] : {std::pair(ProgramKind::Vertex, program.vertex),
                                      std::pair(ProgramKind::Pixel, program.pixel)}) {
        command(Opcode::Program, {static_cast<uint32_t>(kind), static_cast<uint32_t>(words.size())},
                words.data(), words.size());
    }
}

void PacketWriter::invalidate_texture_cache() { direct(DirectRegister::TextureCacheInvalidate, 1); }

void PacketWriter::bind_source(const n2d_surface& surface) {
    if (context_.bypass.bound_surfaces || context_.bound_source != &surface)
        invalidate_texture_cache();
    context_.bound_source = &surface;
}

void PacketWriter::draw(Primitive primitive, const n2d_gpu_array& array, int32_t count) {
    vertices(FetchSlot::Vertices, array);
    command(Opcode::Draw, {0, draw_word(primitive, VertexSource::FetchSlots, count)});
}

void PacketWriter::draw_inline(Primitive primitive, int32_t count, Words data) {
    command(Opcode::InlineDraw, {0, draw_word(primitive, VertexSource::Inline, count)}, data.data(),
            data.size());
}

void PacketWriter::close() { command(Opcode::Close, {kCloseEvent}); }

n2d_status PacketWriter::idle_and_submit(std::initializer_list<n2d_surface*> used) {
    command(Opcode::Idle, {0});
    if (const n2d_status status = submit()) return status;
    for (n2d_surface* surface : used) {
        if (!surface) continue;
        surface->busy = 1;
        surface->timestamp = context_.last_timestamp;
    }
    return N2D_STATUS_OK;
}

n2d_status PacketWriter::submit() {
    if (!overflowed_ && n2d_cmdbuf_submit(context_, buffer_, cursor_) == N2D_STATUS_OK)
        return N2D_STATUS_OK;
    // There is no telling how much of it the GPU has seen.
    context_.shadow.dirty_groups = kAllGroupsDirty;
    context_.bound_source = context_.bound_destination = context_.bound_mask = nullptr;
    return N2D_STATUS_FAILED;
}

n2d_status n2d_set_dest_size(n2d_context& context, int32_t width, int32_t height) {
    PacketWriter out(context, kDestinationSizeWords);
    out.constants(Constant::DestinationSize,
                  {1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height), 1, 1});
    return out.submit();
}
