// A library that opens the device client at process attach, as m3ddriver does, but takes its time.
#include "k17/pvl.h"
#include "os/loader.h"
#include "os/thread.h"

static BOOL slow_attach_main(HINSTANCE, DWORD reason, void*) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    Sleep(150);
    return pvl_library_open(0) == PVL_SUCCESS;
}

K17_LIBRARY_ENTRY(slow_attach_main)
