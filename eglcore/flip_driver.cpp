// Binds "ddi.dll" by name, once and for the life of the process.
#include "flip_driver.h"

#include <atomic>

#include "os/loader.h"

namespace k17::egl {
namespace {

constexpr const wchar_t* kDisplayDriver = L"ddi.dll";

// Threads that race to bind an entry store the same address.
template <typename Function>
struct DriverEntry : std::atomic<Function*> {
    void bind(HMODULE driver, const wchar_t* name) {
        if (driver) this->store(reinterpret_cast<Function*>(GetProcAddressW(driver, name)));
    }
};

constinit DriverEntry<decltype(InitializeFlipping)> initialize_flipping;
constinit DriverEntry<decltype(TerminateFlipping)> terminate_flipping;
constinit DriverEntry<decltype(ScreenUpdateByFlip)> screen_update_by_flip;
constinit DriverEntry<decltype(ClaimFreeBuffer)> claim_free_buffer;
constinit DriverEntry<decltype(SetSwapInterval)> set_swap_interval;

}  // namespace

void egl_ddi_initialize_flipping(uint32_t backend_id) {
    if (!screen_update_by_flip || !initialize_flipping) {
        const HMODULE driver = LoadLibraryW(kDisplayDriver);
        // The two that are tested come last, so that whoever sees them bound sees all four.
        terminate_flipping.bind(driver, L"TerminateFlipping");
        claim_free_buffer.bind(driver, L"ClaimFreeBuffer");
        screen_update_by_flip.bind(driver, L"ScreenUpdateByFlip");
        initialize_flipping.bind(driver, L"InitializeFlipping");
    }
    if (const auto entry = initialize_flipping.load()) entry(backend_id);
}

void egl_ddi_terminate_flipping(uint32_t backend_id) {
    if (const auto entry = terminate_flipping.load()) entry(backend_id);
}

void egl_ddi_request_flip(uint32_t backend_id, const FlipRequest& request, bool rebound) {
    if (const auto entry = screen_update_by_flip.load()) entry(backend_id, &request, rebound);
}

uint32_t egl_ddi_claim_free_buffer(uint32_t backend_id, uint32_t gpu_address) {
    const auto entry = claim_free_buffer.load();
    return entry ? entry(backend_id, gpu_address) : backend_id;
}

void egl_ddi_set_swap_interval(uint32_t backend_id, int interval) {
    if (!set_swap_interval)
        set_swap_interval.bind(LoadLibraryW(kDisplayDriver), L"SetSwapInterval");
    if (const auto entry = set_swap_interval.load()) entry(backend_id, interval);
}

}  // namespace k17::egl
