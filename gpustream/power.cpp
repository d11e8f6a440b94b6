// The platform's power-management requests. The GPU is either running (D0) or suspended (D4).
#include <cstring>
#include <cwchar>
#include <iterator>

#include "debug_zones.h"
#include "gpukernel.h"
#include "k17/one_of.h"
#include "os/device.h"
#include "requests.h"

namespace {

constexpr int kInvalidStateLine = 266;

// Replaces the requested state with the one reached. A running GPU echoes D1 to D3.
int pvl_set_power_state(DWORD& state) {
    if (state > D4) {
        wchar_t message[128];
        std::swprintf(message, std::size(message),
                      L"PVL_SetWMPowerState(): Attempt to set invalid WM power state: "
                      L"requestedDx==0x%08x\r\n",
                      state);
        report_error(kInvalidStateLine, message);
        return PVL_FAILURE_BADPARAM;
    }
    const bool suspended = kpvl_driver_issuspended();
    if (state == D4) return suspended ? PVL_SUCCESS : kpvl_driver_suspend();
    if (!suspended) return PVL_SUCCESS;
    state = D0;
    return kpvl_driver_resume();
}

}  // namespace

bool is_power_request(DWORD code) {
    return k17::is_one_of(code, IOCTL_POWER_CAPABILITIES, IOCTL_POWER_GET, IOCTL_POWER_SET);
}

int serve_power_request(DWORD code, void* output, DWORD output_size) {
    const bool wants_capabilities = code == IOCTL_POWER_CAPABILITIES;
    if (!output ||
        output_size != (wants_capabilities ? sizeof(POWER_CAPABILITIES) : sizeof(DWORD))) {
        return PVL_FAILURE;
    }
    if (wants_capabilities) {
        const uint8_t supported = 1 << D0 | 1 << D4;
        std::memset(output, 0, output_size);
        std::memcpy(output, &supported, sizeof supported);
        return PVL_SUCCESS;
    }
    DWORD state = kpvl_driver_issuspended() ? D4 : D0;
    if (code == IOCTL_POWER_SET) {
        std::memcpy(&state, output, sizeof state);
        if (const int result = pvl_set_power_state(state)) return result;
    }
    std::memcpy(output, &state, sizeof state);
    return PVL_SUCCESS;
}
