// The 2D API with whatever surfaces an application may hand it: its own, another context's, freed
// ones and pointers to no surface at all; with rectangles, rotations, colour keys, ROPs, blend
// modes and alpha from the input. Locked pixels are written as far as the lock promised.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzzer.h"
#include "n2d.h"

namespace {

constexpr int32_t kFormats[] = {N2D_FORMAT_MASK_1,
                                N2D_FORMAT_MASK_8,
                                N2D_FORMAT_RGBA4444,
                                N2D_FORMAT_ARGB4444,
                                N2D_FORMAT_ARGB1555,
                                N2D_FORMAT_RGB565,
                                N2D_FORMAT_ARGB8888,
                                N2D_FORMAT_RGBA8888,
                                N2D_FORMAT_ABGR8888,
                                N2D_FORMAT_RGB888,
                                3,
                                -1};

constexpr int32_t kRops[] = {N2D_ROP_NOT_PATTERN,
                             N2D_ROP_NOT_SOURCE,
                             N2D_ROP_MASKED_SOURCE,
                             N2D_ROP_SOURCE,
                             N2D_ROP_PATTERN,
                             0,
                             0xFFFF,
                             0x5A5A};

constexpr int32_t kRotations[] = {0, 90, 180, 270, -90, 360, 45, 1};

constexpr int32_t kFillModes[] = {N2D_FILL_SOLID, N2D_FILL_GRADIENT, N2D_FILL_PATTERN, 0, 3};

int pixel_bytes(int32_t format) {
    switch (format) {
    case N2D_FORMAT_MASK_8:
        return 1;
    case N2D_FORMAT_RGB888:
        return 3;
    case N2D_FORMAT_ARGB8888:
    case N2D_FORMAT_RGBA8888:
    case N2D_FORMAT_ABGR8888:
        return 4;
    default:
        return 2;
    }
}

struct Surface {
    n2d_surface* handle;
    int context;
    n2d_surface_desc desc;  // as n2dSurfAlloc wrote it back
    bool freed;
    int host;  // the surface whose memory this one was given, or -1
};

enum class Call : uint8_t {
    Alloc,
    Free,
    Lock,
    Unlock,
    SetSurface,
    SetRectangle,
    SetRotate,
    SetColor,
    SetMode,
    Blit,
    Rect,
    Line,
    Flush,
    kCount
};

// At most two contexts exist at a time; they serve every input.
n2d_context* contexts[2] = {};

class Script {
public:
    explicit Script(std::string_view input) : in_(input) {
        for (n2d_context*& context : contexts) {
            if (!context) n2dCreateContext(&context);
        }
    }

    ~Script() {
        for (int index = 0; index < 2; ++index) {
            n2d_context* context = contexts[index];
            n2dFinish(context, 0);
            // Leaves no live surface set, and frees what is left.
            n2dSetDstSurface(context, nullptr);
            n2dSetSrcSurface(context, nullptr);
            n2dSetBrushSurface(context, nullptr, nullptr);
            n2dSetMaskSurface(context, nullptr, nullptr);
            n2dSetSrcRectangle(context, nullptr);
            n2dSetDstRectangle(context, nullptr);
            n2dSetDstClipRect(context, nullptr);
            n2dSetSrcRotate(context, 0);
            n2dSetDstRotate(context, 0);
            n2dSetBlendMode(context, N2D_BLEND_NONE);
            n2dSetRop(context, N2D_ROP_SOURCE);
            n2dSetSrcColorkey(context, 0, 0);
            n2dSetGlobalAlpha(context, 255);
            for (Surface& surface : surfaces_) {
                if (surface.context != index || surface.freed) continue;
                n2dSurfUnlock(context, surface.handle);
                n2dSurfFree(context, surface.handle);
            }
        }
    }

    void run() {
        while (!in_.empty())
            step(static_cast<Call>(in_.take() % static_cast<uint8_t>(Call::kCount)));
    }

private:
    int context_index() { return in_.take() & 1; }

    int32_t number() {
        const uint8_t choice = in_.take();
        if (choice >= 0xF0) return in_.take<int32_t>();
        return choice % 48 - 6;
    }

    // A live or freed surface of either context, none, or a pointer to something else.
    n2d_surface* surface() {
        const uint8_t choice = in_.take();
        if (choice == 0xFF) return nullptr;
        if (choice == 0xFE || surfaces_.empty())
            return reinterpret_cast<n2d_surface*>(not_a_surface_.data());
        return surfaces_[choice % surfaces_.size()].handle;
    }

    n2d_rect rect() { return {number(), number(), number(), number()}; }

    void alloc() {
        const int index = context_index();
        n2d_surface_desc desc = {.format = in_.pick(kFormats)};
        desc.width = number();
        desc.height = number();
        desc.flags = in_.take() % 8;
        // Large surfaces are legal, but drawing on them under the sanitizers takes seconds; the
        // largest side is tried one past the limit instead.
        constexpr int32_t kLargestSide = 8192, kLargestDrawn = 1 << 18;
        if (desc.width > 0 && desc.height > 0 && desc.width <= kLargestSide &&
            desc.height <= kLargestSide && int64_t{desc.width} * desc.height > kLargestDrawn)
            return;
        if (desc.flags & N2D_SURFACE_CALLER_MEMORY) {
            // Memory of a live surface, where it fits in, as an application may share its own.
            const Surface* host = nullptr;
            for (const Surface& candidate : surfaces_) {
                if (!candidate.freed && candidate.host < 0) host = &candidate;
            }
            const int32_t pitch = (in_.take() % 4 + 1) * 32 * pixel_bytes(desc.format);
            if (!host || desc.width <= 0 || desc.height <= 0 ||
                int64_t{pitch} * desc.height > int64_t{host->desc.pitch} * host->desc.height ||
                int64_t{desc.width} * pixel_bytes(desc.format) > pitch) {
                desc.flags &= ~N2D_SURFACE_CALLER_MEMORY;
            } else {
                desc.pitch = pitch;
                host_index_ = static_cast<size_t>(host - surfaces_.data());
                desc.gpu_address = host->desc.gpu_address;
                desc.cpu_address = host->desc.cpu_address;
            }
        }
        n2d_surface* made = nullptr;
        const int host =
            desc.flags & N2D_SURFACE_CALLER_MEMORY ? static_cast<int>(host_index_) : -1;
        if (n2dSurfAlloc(contexts[index], &made, &desc) == N2D_STATUS_OK && made)
            surfaces_.push_back({made, index, desc, false, host});
    }

    void lock() {
        if (surfaces_.empty()) return;
        const n2d_surface* handle = surfaces_[in_.take() % surfaces_.size()].handle;
        void* pixels = nullptr;
        const int index = context_index();
        if (n2dSurfLock(contexts[index], const_cast<n2d_surface*>(handle), &pixels) !=
                N2D_STATUS_OK ||
            !pixels)
            return;
        // A freed surface's address may belong to a newer one by now.
        const auto live = std::ranges::find_if(surfaces_, [&](const Surface& surface) {
            return surface.handle == handle && !surface.freed;
        });
        if (live == surfaces_.end()) std::abort();  // a freed surface must not lock
        const Surface& target = *live;
        // Memory that the application gave and has taken back is its own affair.
        if (target.host >= 0 && surfaces_[target.host].freed) return;
        // A lock answers the surface's memory: its rows, each pitch bytes apart.
        const size_t row = size_t(target.desc.width) * pixel_bytes(target.desc.format);
        for (int32_t y = 0; y < target.desc.height; ++y)
            std::memset(static_cast<uint8_t*>(pixels) + size_t(y) * target.desc.pitch, y, row);
    }

    void step(Call call) {
        n2d_context* context = contexts[context_index()];
        switch (call) {
        case Call::Alloc:
            alloc();
            break;
        case Call::Free: {
            if (surfaces_.empty()) break;
            n2d_surface* handle = surfaces_[in_.take() % surfaces_.size()].handle;
            if (n2dSurfFree(context, handle) != N2D_STATUS_OK) break;
            // Entries of a freed surface's address share its fate.
            for (Surface& surface : surfaces_) {
                if (surface.handle == handle) surface.freed = true;
            }
            break;
        }
        case Call::Lock:
            lock();
            break;
        case Call::Unlock:
            n2dSurfUnlock(context, surface());
            break;
        case Call::SetSurface: {
            const n2d_point offset = {number(), number()};
            switch (in_.take() % 4) {
            case 0:
                n2dSetDstSurface(context, surface());
                break;
            case 1:
                n2dSetSrcSurface(context, surface());
                break;
            case 2:
                n2dSetBrushSurface(context, surface(), in_.take() & 1 ? &offset : nullptr);
                break;
            default:
                n2dSetMaskSurface(context, surface(), in_.take() & 1 ? &offset : nullptr);
                break;
            }
            break;
        }
        case Call::SetRectangle: {
            const n2d_rect area = rect();
            const n2d_rect* given = in_.take() == 0xFF ? nullptr : &area;
            switch (in_.take() % 3) {
            case 0:
                n2dSetSrcRectangle(context, given);
                break;
            case 1:
                n2dSetDstRectangle(context, given);
                break;
            default:
                n2dSetDstClipRect(context, given);
                break;
            }
            break;
        }
        case Call::SetRotate: {
            const int32_t degrees = in_.take() == 0xFF ? number() : in_.pick(kRotations);
            if (in_.take() & 1) {
                n2dSetSrcRotate(context, degrees);
            } else {
                n2dSetDstRotate(context, degrees);
            }
            break;
        }
        case Call::SetColor: {
            const uint32_t color = in_.take<uint32_t>();
            switch (in_.take() % 4) {
            case 0:
                n2dSetFgColor(context, color);
                break;
            case 1:
                n2dSetBgColor(context, color);
                break;
            case 2:
                n2dSetSrcColorkey(context, color, in_.take() % 3);
                break;
            default:
                n2dSetDstColorkey(context, color);
                break;
            }
            break;
        }
        case Call::SetMode:
            switch (in_.take() % 5) {
            case 0:
                n2dSetRop(context, in_.pick(kRops));
                break;
            case 1:
                n2dSetBlendMode(context, in_.take() % 3);
                break;
            case 2:
                n2dSetGlobalAlpha(context, in_.take() == 0xFF ? number() : in_.take());
                break;
            case 3:
                n2dSetStretchMode(context, in_.take() % 3);
                break;
            default:
                n2dSetGradientDirection(context, in_.take() % 9);
                break;
            }
            break;
        case Call::Blit:
            n2dDrawBlit(context);
            break;
        case Call::Rect:
            n2dDrawRect(context, in_.pick(kFillModes));
            break;
        case Call::Line: {
            const n2d_point start = {number(), number()}, end = {number(), number()};
            n2dDrawLine(context, &start, &end, in_.take() & 1 ? N2D_LINE_SINGLE : 0);
            break;
        }
        case Call::Flush:
            if (in_.take() & 1) {
                n2dFlush(context, 0, 0);
            } else {
                n2dFinish(context, 0);
            }
            break;
        case Call::kCount:
            break;
        }
    }

    InputReader in_;
    // Freed ones stay, so that stale handles get used too.
    std::vector<Surface> surfaces_;
    size_t host_index_ = 0;
    std::vector<uint64_t> not_a_surface_ = std::vector<uint64_t>(16, 0x4141414141414141);
};

}  // namespace

std::vector<std::string> seeds() {
    // Context bytes come first; sizes are the byte minus 6.
    const std::string two =
        call(Call::Alloc, {0, 0, 6, 26, 20, 0}) + call(Call::Alloc, {0, 0, 5, 22, 22, 4});
    return {
        two + call(Call::SetSurface, {0, 0, 0}) + call(Call::SetSurface, {0, 0, 1, 1}) +
            call(Call::SetRectangle, {0, 8, 8, 20, 16, 0, 1}) + call(Call::Blit, {0}) +
            call(Call::Flush, {0, 0}),
        two + call(Call::SetSurface, {0, 0, 0}) + call(Call::SetColor, {0, 0x1F, 0, 0, 0, 0}) +
            call(Call::Rect, {0, 0}) + call(Call::Line, {0, 6, 6, 30, 20, 1}) +
            call(Call::Lock, {0, 0, 0}) + call(Call::Unlock, {0, 0}) + call(Call::Flush, {0, 1}),
        two + call(Call::SetSurface, {0, 0, 0}) + call(Call::SetSurface, {0, 0, 1, 1}) +
            call(Call::SetRotate, {0, 1, 1}) + call(Call::SetMode, {0, 2, 128}) +
            call(Call::SetColor, {0, 0, 0, 0, 0, 2, 1}) + call(Call::SetMode, {0, 1, 1}) +
            call(Call::Blit, {0}),
        two + call(Call::Free, {0, 1}) + call(Call::SetSurface, {0, 1, 1}) + call(Call::Blit, {0}) +
            call(Call::Free, {0, 1}),
    };
}

void try_input(std::string_view input) { Script(input).run(); }
