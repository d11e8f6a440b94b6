// Every entry of the Direct3D Mobile driver: information, contexts, resources of every kind and
// format, locks whose memory is then written as far as the lock promised, and command buffers that
// name the resources made so far, destroyed ones included.
#include <vector>

#include "d3dmruntime.h"
#include "fuzzer.h"

using namespace k17::d3dm;

namespace {

constexpr Format kFormats[] = {
    Format::Unknown,  Format::R8G8B8,    Format::A8R8G8B8, Format::X8R8G8B8, Format::R5G6B5,
    Format::X1R5G5B5, Format::A1R5G5B5,  Format::A4R4G4B4, Format::R3G3B2,   Format::A8,
    Format::D32,      Format::D16,       Format::D24S8,    Format::D24X8,    Format::Index16,
    Format::Index32,  Format::VertexData};

// Bytes of one pixel; 0 for what is no pixel format.
uint32_t pixel_bytes(Format format) {
    switch (format) {
    case Format::R8G8B8:
        return 3;
    case Format::A8R8G8B8:
    case Format::X8R8G8B8:
    case Format::D32:
    case Format::D24S8:
    case Format::D24X8:
    case Format::D24X4S4:
        return 4;
    case Format::R5G6B5:
    case Format::X1R5G5B5:
    case Format::A1R5G5B5:
    case Format::A4R4G4B4:
    case Format::A8R3G3B2:
    case Format::X4R4G4B4:
    case Format::A8P8:
    case Format::D15S1:
    case Format::D16:
        return 2;
    case Format::R3G3B2:
    case Format::P8:
    case Format::A8:
        return 1;
    default:
        return 0;
    }
}

constexpr uint32_t kVertexFlags[] = {
    0,
    kWindowPositionFixed | kDiffuse,
    kPositionFloat,
    kPositionFloat | kNormalFloat | kDiffuse | coordinate_sets(1),
    kPositionFixed | kSpecular | coordinate_sets(2) | coordinate_size(1, 3),
    0xFFFFFFFF};

struct Made {
    d3dm_handle handle;
    ResourceKind kind;
    Format format;
    uint32_t size;  // of a buffer
};

enum class Call : uint8_t {
    GetInfo,
    CreateContext,
    DestroyContext,
    CreateResource,
    CreateTexture,
    DestroyResource,
    Lock,
    Unlock,
    Commands,
    QueryStream,
    Unsupported,
    QueryObject,
    kCount
};

class Script {
public:
    explicit Script(std::string_view input) : in_(input) {}

    // Everything goes, as the runtime's own clean-up would have it.
    ~Script() {
        for (const Made& made : resources_) {
            runtime().call(&d3dm_ddi_table::unlock_resource, {made.handle});
            runtime().call(&d3dm_ddi_table::destroy_resource, {made.handle});
        }
        for (d3dm_context* context : contexts_)
            runtime().call(&d3dm_ddi_table::destroy_context, {context});
    }

    void run() {
        while (!in_.empty())
            step(static_cast<Call>(in_.take() % static_cast<uint8_t>(Call::kCount)));
    }

private:
    static const Runtime& runtime() {
        static const Runtime* const one = new Runtime;
        return *one;
    }

    int32_t number() {
        const uint8_t choice = in_.take();
        if (choice >= 0xF0) return in_.take<int32_t>();
        return choice % 40 - 4;
    }
    // The far corner wraps rather than overflows, so rectangles of every extent still occur.
    d3dm_rect rect() {
        const auto beyond = [this](int32_t from) {
            return static_cast<int32_t>(static_cast<uint32_t>(from) +
                                        static_cast<uint32_t>(number()));
        };
        d3dm_rect area;
        area.left = number();
        area.top = number();
        area.right = beyond(area.left);
        area.bottom = beyond(area.top);
        return area;
    }
    d3dm_context* context() {
        const uint8_t choice = in_.take();
        if (contexts_.empty() || choice == 0xFF) return nullptr;
        return contexts_[choice % contexts_.size()];
    }
    const Made* resource() {
        if (resources_.empty()) return nullptr;
        return &resources_[in_.take() % resources_.size()];
    }
    d3dm_handle handle() {
        const uint8_t choice = in_.take();
        if (choice == 0xFF) return in_.take<uint32_t>();
        if (choice == 0xFE) return runtime_primary_;
        if (resources_.empty()) return 0;
        return resources_[choice % resources_.size()].handle;
    }

    void get_info() {
        d3dm_get_info_args counts = runtime().call(&d3dm_ddi_table::get_info, d3dm_get_info_args{});
        // Asked again with room for exactly what the counts said.
        d3dm_device_identity identity;
        d3dm_device_caps caps;
        std::vector<d3dm_display_mode> modes(counts.mode_count);
        std::vector<d3dm_format_support> formats(counts.format_count);
        std::vector<uint32_t> list_a(counts.list_a_count), list_b(counts.list_b_count);
        std::vector<uint8_t> extra(counts.extra_byte_count);
        runtime().call(&d3dm_ddi_table::get_info, {.identity = &identity,
                                                   .caps = &caps,
                                                   .modes = modes.data(),
                                                   .formats = formats.data(),
                                                   .list_a = list_a.data(),
                                                   .list_b = list_b.data(),
                                                   .extra_bytes = extra.data()});
    }

    // Memory that a request may really get is kept small, so that a run does not use up the
    // machine's; sizes whose bytes do not fit in 32 bits stay, since they must be refused.
    static bool too_large(const d3dm_create_resource_args& request) {
        constexpr uint64_t kLargest = 32 << 20, kUnrepresentable = uint64_t{1} << 32;
        const uint32_t bytes = pixel_bytes(request.format);
        const uint64_t pixels = uint64_t{request.width} * request.height * (bytes ? bytes : 4);
        return (pixels > kLargest && pixels < kUnrepresentable) ||
               (request.size > kLargest && request.size < 0xFFFFFF00u);
    }

    void create_resource(d3dm_create_resource_args request) {
        if (too_large(request)) return;
        const d3dm_create_resource_args made =
            runtime().call(&d3dm_ddi_table::create_resource, request);
        if (made.result < 0 || !made.object) return;
        if (request.kind == ResourceKind::Primary) {
            runtime_primary_ = made.object;
            return;
        }
        resources_.push_back({made.object, request.kind, request.format, made.size});
    }

    // Writes every byte that the lock gave out, as an application may.
    void lock() {
        const Made* made = resource();
        if (!made) return;
        const d3dm_rect region = rect();
        const d3dm_lock_args locked = runtime().call(&d3dm_ddi_table::lock_resource,
                                                     {.region = region, .object = made->handle});
        if (locked.result < 0 || !locked.locked.address) return;
        auto* bytes = static_cast<uint8_t*>(locked.locked.address);
        const uint8_t value = in_.take();
        if (made->kind == ResourceKind::VertexBuffer || made->kind == ResourceKind::IndexBuffer) {
            if (region.left >= 0 && uint32_t(region.left) < made->size)
                std::memset(bytes, value, made->size - region.left);
            return;
        }
        // The driver has accepted the region, but its corners may still lie far apart.
        const int64_t width = int64_t{region.right} - region.left;
        const int64_t height = int64_t{region.bottom} - region.top;
        const uint32_t row = pixel_bytes(made->format) * static_cast<uint32_t>(width);
        for (int64_t y = 0; y < height && row > 0; ++y)
            std::memset(bytes + size_t(y) * locked.locked.pitch, value, row);
    }

    void commands() {
        d3dm_context* target = context();
        if (!target) return;
        CommandBuffer buffer;
        for (int records = in_.take() % 10; records > 0; --records) {
            switch (in_.take() % 14) {
            case 0:
                buffer.add(RenderTargetRecord{handle(), handle()});
                break;
            case 1:
                buffer.add(VertexStreamRecord{in_.take() % 2u, handle()});
                break;
            case 2:
                buffer.add(IndexBufferRecord{handle()});
                break;
            case 3:
                buffer.set(in_.take() % 5, StageState::Texture, handle());
                break;
            case 4:
                buffer.add(ClearRecord{in_.take() % 8u, in_.take<uint32_t>(), 1, 0}, {rect()});
                break;
            case 5:
                buffer.begin_scene()
                    .add(DrawRecord{Primitive(in_.take() % 7), in_.take() % 8u, in_.take() % 8u})
                    .end_scene();
                break;
            case 6: {
                const DrawIndexedRecord draw = {Primitive(in_.take() % 7), number(),
                                                in_.take() % 8u,           in_.take() % 8u,
                                                in_.take() % 8u,           in_.take() % 4u};
                buffer.begin_scene().add(draw).end_scene();
                break;
            }
            case 7:
                buffer.add(ColorFillRecord{in_.take<uint32_t>(), handle(), rect()});
                break;
            case 8: {
                const d3dm_handle source = handle();
                const d3dm_rect from = rect();
                buffer.add(CopyRecord{source, from, handle(), number(), number()});
                break;
            }
            case 9: {
                const d3dm_handle source = handle();
                const d3dm_rect from = rect();
                const d3dm_handle destination = handle();
                buffer.add(
                    StretchCopyRecord{source, from, destination, rect(), Filter(in_.take() % 3)});
                break;
            }
            case 10: {
                const d3dm_handle source = handle();
                const d3dm_rect from = rect(), to = rect();
                buffer.add(PresentRecord{source, from, to}, {rect()});
                break;
            }
            case 11: {
                const ProcessVerticesRecord process = {in_.take() % 4u, in_.take() % 4u,
                                                       in_.take() % 8u, handle(), in_.take() % 2u};
                buffer.add(process);
                break;
            }
            case 12:
                buffer.add(RenderStateRecord{RenderState(in_.take() % kRenderStateCount),
                                             static_cast<uint32_t>(number())});
                break;
            default:
                buffer.add(d3dm_viewport{number(), number(), number(), number(), 0, 1});
                break;
            }
        }
        // In a block of its own size, so that the sanitizer sees any read beyond it.
        const std::vector<std::byte> bytes = buffer.bytes;
        uint32_t end = static_cast<uint32_t>(bytes.size());
        uint32_t start = 0;
        if (in_.take() == 0xFF) {
            start = in_.take() % (end + 1);
            end = start + in_.take() % (end - start + 1);
        }
        runtime().call(&d3dm_ddi_table::process_commands, {target, bytes.data(), start, end});
    }

    void step(Call call) {
        switch (call) {
        case Call::GetInfo:
            get_info();
            break;
        case Call::CreateContext: {
            const d3dm_create_context_args made =
                runtime().call(&d3dm_ddi_table::create_context, {.present_mode = in_.take() % 6u});
            if (made.context) contexts_.push_back(made.context);
            break;
        }
        case Call::DestroyContext: {
            // The runtime hands back only what it was given, and only once.
            if (contexts_.empty()) break;
            const size_t which = in_.take() % contexts_.size();
            runtime().call(&d3dm_ddi_table::destroy_context, {contexts_[which]});
            contexts_.erase(contexts_.begin() + which);
            break;
        }
        case Call::CreateResource: {
            const auto kind = ResourceKind(in_.take() % 9);
            const Format format = in_.pick(kFormats);
            d3dm_create_resource_args request = {.kind = kind, .format = format};
            request.usage = in_.take() % 16;
            request.attribute = in_.take() % 4;
            request.size = in_.take() == 0xFF ? in_.take<uint32_t>() : in_.take() * 4u;
            request.vertex_flags = in_.pick(kVertexFlags);
            request.width = static_cast<uint32_t>(number());
            request.height = static_cast<uint32_t>(number());
            request.context = context();
            create_resource(request);
            break;
        }
        case Call::CreateTexture: {
            // A whole chain of levels, halving, or one level out of order.
            const Format format = in_.pick(kFormats);
            const uint32_t levels = in_.take() % 5;
            const uint32_t width = static_cast<uint32_t>(number());
            const uint32_t height = static_cast<uint32_t>(number());
            d3dm_context* owner = context();
            const bool in_order = in_.take() != 0xFF;
            for (uint32_t level = in_order ? 0 : in_.take() % 5; level < std::max(levels, 1u);
                 ++level) {
                create_resource({.kind = ResourceKind::TextureLevel,
                                 .format = format,
                                 .usage = in_.take() % 16u,
                                 .attribute = in_.take() % 4u,
                                 .width = std::max(width >> level, 1u),
                                 .height = std::max(height >> level, 1u),
                                 .level = level,
                                 .level_count = levels,
                                 .context = owner});
                if (!in_order) break;
            }
            break;
        }
        case Call::DestroyResource:
            runtime().call(&d3dm_ddi_table::destroy_resource, {handle()});
            break;
        case Call::Lock:
            lock();
            break;
        case Call::Unlock:
            runtime().call(&d3dm_ddi_table::unlock_resource, {handle()});
            break;
        case Call::Commands:
            commands();
            break;
        case Call::QueryStream:
            runtime().call(&d3dm_ddi_table::query_stream, {context()});
            break;
        case Call::Unsupported:
            runtime().call(&d3dm_ddi_table::unsupported, {});
            break;
        case Call::QueryObject:
            runtime().call(&d3dm_ddi_table::query_object,
                           {.kind = ObjectQuery(in_.take() % 4), .object = handle()});
            break;
        case Call::kCount:
            break;
        }
    }

    InputReader in_;
    std::vector<d3dm_context*> contexts_;
    // Destroyed ones stay, so that stale handles get used too.
    std::vector<Made> resources_;
    d3dm_handle runtime_primary_ = 0;
};

}  // namespace

std::vector<std::string> seeds() {
    // Sizes are the byte minus 4; formats and kinds index the tables above.
    const std::string context = call(Call::CreateContext, {1});
    const std::string back = call(Call::CreateResource, {5, 2, 1, 0, 0, 0, 0, 12, 12, 0});
    const std::string depth = call(Call::CreateResource, {2, 12, 0, 0, 0, 0, 0, 12, 12, 0});
    return {
        call(Call::GetInfo, {}),
        context + back + depth + call(Call::Lock, {0, 4, 4, 6, 6, 7}) + call(Call::Unlock, {0}),
        context + call(Call::CreateTexture, {2, 3, 12, 10, 0, 1, 0, 1, 0, 1, 0}) +
            call(Call::Lock, {1, 4, 4, 6, 6, 9}) + call(Call::QueryObject, {1, 0}),
        context + call(Call::CreateResource, {6, 16, 1, 0, 12, 3, 0, 0, 0}) +
            call(Call::Lock, {0, 8, 4, 4, 4, 1}) + call(Call::QueryStream, {0}),
        context + back + depth + call(Call::CreateResource, {6, 16, 1, 0, 12, 3, 0, 0, 0}) +
            call(Call::Commands,
                 {0, 5, 0, 0,  1, 1, 2, 4,  7,  0xFF, 0xFF, 0xFF, 0xFF, 4, 4, 14, 14, 5,
                  4, 0, 1, 10, 0, 4, 4, 14, 14, 4,    4,    14,   14,   4, 4, 14, 14, 0}) +
            call(Call::DestroyResource, {0}) +
            call(Call::Commands, {0, 1, 7, 1, 2, 3, 4, 0, 4, 4, 9, 9, 0}),
        call(Call::CreateResource, {4, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF}) + call(Call::Unsupported, {}),
        // Corners of the largest extent, far past the resource.
        context + back +
            call(Call::Lock, {0,    0xF0, 0xF0, 0xFF, 0xFF, 0x7F, 0xF0, 0xF0, 0xFF, 0xFF, 0x7F,
                              0xF0, 0xF0, 0xFF, 0xFF, 0x7F, 0xF0, 0xF0, 0xFF, 0xFF, 0x7F, 1}),
    };
}

void try_input(std::string_view input) { Script(input).run(); }
