// The stream driver's debug zones. A debugger switches them by writing the mask.
#include "debug_zones.h"

#include <cwchar>
#include <iterator>

#include "os/device.h"

namespace {

constexpr DWORD kZoneErrors = 1 << 0;
constexpr wchar_t kSourcePath[] = L"drivers\\graphics\\pvl\\kernel\\platform\\ldd\\wince\\pvl_ldd";

[[gnu::used]] constinit DBGPARAM debug_zones = {
    L"PVL",
    {L"Errors", L"Warnings", L"Info", L"Initialization", L"Cleanup", L"Memory", L"Power",
     L"Undefined", L"Undefined", L"Undefined", L"Undefined", L"Undefined", L"Undefined",
     L"Undefined", L"Undefined", L"Undefined"},
    kZoneErrors};

}  // namespace

void report_error(int line, const wchar_t* message) {
    if (!(debug_zones.zone_mask & kZoneErrors)) return;
    wchar_t place[128];
    std::swprintf(place, std::size(place), L"ERROR: %ls line %d: ", kSourcePath, line);
    OutputDebugStringW(place);
    OutputDebugStringW(message);
}
