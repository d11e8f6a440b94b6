// The stream entry points: the bridge between client processes and the kernel graphics layer.
#include <algorithm>
#include <cstring>
#include <cwchar>

#include "debug_zones.h"
#include "entries.h"
#include "gpukernel.h"
#include "os/device.h"
#include "os/loader.h"
#include "requests.h"

namespace {

// Neither is a pointer: the driver keeps no state of its own.
constexpr DWORD kDeviceContext = 0xCAFE1;
constexpr DWORD kOpenContext = 0xCAFE2;
constexpr wchar_t kPowerManageableClass[] = L"{A32942B7-920C-486b-B0E6-92A702A99B35}";
constexpr int kExceptionLine = 1049;
constexpr size_t kLongestRequest = 10;

bool pvl_string_to_guid(const wchar_t* text, GUID* guid) {
    constexpr int kFields = 11;
    unsigned long first = 0;
    unsigned rest[kFields - 1] = {};
    const int fields = std::swscanf(text, L"{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                                    &first, &rest[0], &rest[1], &rest[2], &rest[3], &rest[4],
                                    &rest[5], &rest[6], &rest[7], &rest[8], &rest[9]);
    *guid = {static_cast<uint32_t>(first), static_cast<uint16_t>(rest[0]),
             static_cast<uint16_t>(rest[1])};
    std::copy_n(rest + 2, std::size(guid->Data4), guid->Data4);
    return fields == kFields;
}

bool advertise_power_interface(BOOL add) {
    GUID guid;
    pvl_string_to_guid(kPowerManageableClass, &guid);
    return AdvertiseInterface(&guid, PVL_DEVICE_NAME, add);
}

bool report_outcome(bool succeeded) {
    if (!succeeded) SetLastError(ERROR_BAD_DRIVER);
    return succeeded;
}

void note_process_exit(const void* input, DWORD input_size) {
    DEVICE_PSL_NOTIFY notice;
    if (input_size < sizeof notice) return;
    std::memcpy(&notice, input, sizeof notice);
    if (notice.flags == DLL_PROCESS_EXITING) kpvl_driver_destroy(notice.process);
}

int serve(DWORD code, const void* input, DWORD input_size) {
    if (!input) input_size = 0;
    if (code == IOCTL_PSL_NOTIFY) {
        // The platform ignores the answer, which has always been a failure.
        note_process_exit(input, input_size);
        return PVL_FAILURE;
    }
    // A copy, so that the caller cannot change a word after it has been checked.
    pvl_request<kLongestRequest> words;
    const size_t count = std::min(kLongestRequest, input_size / sizeof(pvl_word));
    if (count != 0) std::memcpy(words, input, count * sizeof(pvl_word));
    return serve_gpu_request(code, {words, count});
}

}  // namespace

K17_PASSIVE_LIBRARY_ENTRY(pvl_stream_dll_main)

DWORD PVL_Init(uintptr_t context, const void* bus_context) {
    const bool initialised = kpvl_driver_init(context, bus_context) == PVL_SUCCESS;
    const bool advertised = advertise_power_interface(TRUE);
    return report_outcome(initialised && advertised) ? kDeviceContext : 0;
}

BOOL PVL_Deinit(DWORD) {
    const bool withdrawn = advertise_power_interface(FALSE);
    const bool closed = kpvl_driver_close() == PVL_SUCCESS;
    return report_outcome(withdrawn && closed);
}

DWORD PVL_Open(DWORD, DWORD, DWORD) { return kOpenContext; }
BOOL PVL_Close(DWORD) { return TRUE; }
void PVL_PowerUp(DWORD) {}
void PVL_PowerDown(DWORD) {}

BOOL PVL_IOControl(DWORD, DWORD code, void* input, DWORD input_size, void* output,
                   DWORD output_size, DWORD* returned) try {
    if (is_power_request(code)) {
        if (serve_power_request(code, output, output_size) != PVL_SUCCESS) return FALSE;
        if (returned) *returned = output_size;
        return TRUE;
    }
    const int32_t result = serve(code, input, input_size);
    // A buffer too small for the result word gets nothing: the request has been served regardless.
    if (output && output_size >= sizeof result) {
        std::memcpy(output, &result, sizeof result);
        if (returned) *returned = sizeof result;
    }
    return result == PVL_SUCCESS;
} catch (...) {
    SetLastError(ERROR_EXCEPTION_IN_SERVICE);
    report_error(kExceptionLine, L"PVL_IOControl: IO control code threw an exception !!!\r\n");
    return FALSE;
}
