// A stand-in for the handheld's Direct3D Mobile runtime: it loads the driver, writes command
// buffers, and starts a device with the interface's default state. It validates nothing.
#pragma once

#include <bit>
#include <span>
#include <vector>

#include "d3dm_ddi.h"
#include "os/loader.h"

namespace k17::d3dm {

class CommandBuffer {
public:
    // A header, and raw bytes for its records.
    CommandBuffer& token(Command command, uint16_t count = 1);
    CommandBuffer& append(std::span<const std::byte> data);
    template <class Record>
    CommandBuffer& append_record(const Record& record) {
        return append(std::as_bytes(std::span(&record, 1)));
    }

    template <class Record>
    CommandBuffer& add(const Record& record) {
        return token(Record::kCommand).append_record(record);
    }
    // For the two records that rectangles follow.
    template <class Record>
    CommandBuffer& add(Record record, const std::vector<d3dm_rect>& rects) {
        record.rect_count = static_cast<uint32_t>(rects.size());
        return add(record).append(std::as_bytes(std::span(rects)));
    }

    CommandBuffer& begin_scene() { return token(Command::BeginScene); }
    CommandBuffer& end_scene() { return token(Command::EndScene); }
    CommandBuffer& set(RenderState state, auto value) {
        return add(RenderStateRecord{state, word_of(value)});
    }
    CommandBuffer& set(uint16_t stage, StageState state, auto value) {
        return add(StageStateRecord{stage, state, word_of(value)});
    }
    CommandBuffer& set_transform(uint32_t slot, const Matrix& matrix);
    CommandBuffer& set_light(uint32_t index, const d3dm_light& light);  // and enables it

    std::vector<std::byte> bytes;

private:
    static uint32_t word_of(float value) { return std::bit_cast<uint32_t>(value); }
    static uint32_t word_of(auto value) { return static_cast<uint32_t>(value); }
};

// Holds the driver loaded. Throws std::runtime_error when it refuses.
class Runtime {
public:
    Runtime();
    Runtime(const Runtime&) = delete;
    ~Runtime();

    // Answers the record as the entry left it.
    template <class Arguments>
    Arguments call(BOOL (*d3dm_ddi_table::*entry)(Arguments*),
                   std::type_identity_t<Arguments> arguments) const {
        (table_.*entry)(&arguments);
        return arguments;
    }

    d3dm_lock_args lock(d3dm_handle object, const d3dm_rect& region = {}) const;
    d3dm_result unlock(d3dm_handle object) const;
    d3dm_result destroy(d3dm_handle object) const;
    // Each locks the object around the copy. Rows are tight in `pixels`. Data longer than the
    // buffer is refused, and the buffer left as it was.
    d3dm_result write_buffer(d3dm_handle buffer, std::span<const std::byte> data) const;
    d3dm_result write_pixels(d3dm_handle surface, const d3dm_rect& region,
                             std::span<const std::byte> pixels) const;
    d3dm_result read_pixels(d3dm_handle surface, const d3dm_rect& region,
                            std::span<std::byte> pixels) const;

private:
    HMODULE module_;
    d3dm_ddi_table table_{};
};

struct DeviceParameters {
    int32_t width, height;
    Format format = Format::A8R8G8B8;
    Format depth_format = Format::D24S8;
};

// A context with its back buffer and depth buffer. Commands gather until submit(). Whatever was
// created through it is destroyed with it. The constructor and the make_ calls throw on failure.
class Device : public CommandBuffer {
public:
    Device(const Runtime& runtime, const DeviceParameters& parameters);
    Device(const Device&) = delete;
    ~Device();

    d3dm_result submit();
    // Both cover the back buffer. It appears at the top left of the screen.
    Device& clear(uint32_t argb, float depth = 1, uint32_t stencil = 0);
    Device& present();

    // Fills in the context.
    d3dm_create_resource_args create(d3dm_create_resource_args request);
    d3dm_handle make_surface(int32_t width, int32_t height, Format format, uint32_t usage = 0);
    // One level of A8R8G8B8 pixels.
    d3dm_handle make_texture(int32_t width, int32_t height, const std::vector<uint32_t>& argb);
    template <class Vertex>
    d3dm_handle make_vertices(uint32_t flags, const std::vector<Vertex>& vertices) {
        return make_buffer({.kind = ResourceKind::VertexBuffer, .vertex_flags = flags},
                           std::as_bytes(std::span(vertices)));
    }
    template <class Index>
    d3dm_handle make_indices(const std::vector<Index>& indices) {
        const Format format = sizeof(Index) == 2 ? Format::Index16 : Format::Index32;
        return make_buffer({.kind = ResourceKind::IndexBuffer, .format = format},
                           std::as_bytes(std::span(indices)));
    }

    const Runtime& runtime;
    const d3dm_rect bounds;
    d3dm_context* context = nullptr;
    d3dm_handle back_buffer = 0;
    d3dm_handle depth_buffer = 0;

private:
    d3dm_handle make(const d3dm_create_resource_args& request);
    d3dm_handle make_buffer(d3dm_create_resource_args request, std::span<const std::byte> data);
    void release();

    std::vector<d3dm_handle> resources_;
};

}  // namespace k17::d3dm
