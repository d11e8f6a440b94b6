// Queues each flip request until the back end reports its frame finished, then shows it.
#include <mutex>
#include <optional>
#include <vector>

#include "ddi.h"

namespace {

struct QueuedFlip {
    uint32_t context;
    FlipRequest request;
    BITMAPINFO format;  // the request's own may be gone by the time of the flip
};

constinit std::mutex queue_mutex;

std::vector<QueuedFlip>& queue() {
    static auto& flips = *new std::vector<QueuedFlip>;  // contexts outlive static destructors
    return flips;
}

void cancel_flips(uint32_t context) {
    const std::scoped_lock lock(queue_mutex);
    std::erase_if(queue(), [&](const QueuedFlip& flip) { return flip.context == context; });
}

std::optional<QueuedFlip> take_flip(uint32_t gpu_address) {
    const std::scoped_lock lock(queue_mutex);
    for (auto flip = queue().begin(); flip != queue().end(); ++flip) {
        if (flip->request.gpu_address != gpu_address) continue;
        const QueuedFlip found = *flip;
        queue().erase(flip);
        return found;
    }
    return std::nullopt;
}

}  // namespace

// Identifiers are reused, and a new context must not inherit a flip.
void InitializeFlipping(uint32_t context) { cancel_flips(context); }

void TerminateFlipping(uint32_t context) { cancel_flips(context); }

void ScreenUpdateByFlip(uint32_t context, const FlipRequest* request, int /*rebound*/) {
    if (!request || !request->cpu_address || !request->format) return;
    take_flip(request->gpu_address);  // one whose frame was never finished
    const std::scoped_lock lock(queue_mutex);
    queue().push_back({context, *request, *request->format});
}

uint32_t ClaimFreeBuffer(uint32_t /*context*/, uint32_t gpu_address) {
    const std::optional<QueuedFlip> flip = take_flip(gpu_address);
    if (!flip) return 0;
    const FlipRequest& request = flip->request;
    const HDC dc = GetDC(request.window);
    StretchDIBits(dc, 0, 0, request.width, request.height, 0, 0, request.width, request.height,
                  request.cpu_address, &flip->format, DIB_RGB_COLORS, SRCCOPY);
    ReleaseDC(request.window, dc);
    return 1;
}

// This screen has no refresh to wait for, so every interval behaves alike.
void SetSwapInterval(uint32_t /*context*/, int /*interval*/) {}
