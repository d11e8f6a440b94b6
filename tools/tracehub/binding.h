// The entries of the three shims and of the drivers, which the hub finds by name.
#pragma once

#include "k17/egl_driver.h"
#include "k17/es2_api.h"
#include "k17/tracehub.h"

namespace k17::trace {

struct ToolTables {
    Y3DToolsLibraryTable egl, es1, es2;
};

// The drivers' own functions, so that the hub's counter work is never traced.
struct DriverEntries {
    decltype(&ygl2DrvAPI_glEnable) enable;
    decltype(&ygl2DrvAPI_glDisable) disable;
    decltype(&ygl2DrvAPI_glGetPerfMonitorCounterInfoTVX) get_counter_info;
    decltype(&ygl2DrvAPI_glGenPerfMonitorsTVX) gen_monitors;
    decltype(&ygl2DrvAPI_glDeletePerfMonitorsTVX) delete_monitors;
    decltype(&ygl2DrvAPI_glSelectPerfMonitorCountersTVX) select_counters;
    decltype(&ygl2DrvAPI_glBeginPerfMonitorTVX) begin_monitor;
    decltype(&ygl2DrvAPI_glEndPerfMonitorTVX) end_monitor;
    decltype(&ygl2DrvAPI_glGetPerfMonitorCounterDataTVX) get_counter_data;
    decltype(&yeglDrvAPI_eglGetCurrentContext) get_current_context;
};

// These three need the global tools lock. Binding is all or nothing.
bool y3dToolsBindToolLibraries();
void y3dToolsUnbindToolLibraries();
// Skips null destinations. Copies nothing, and answers false, while unbound.
bool y3dToolsCopyLibraryTables(Y3DToolsLibraryTable* egl, Y3DToolsLibraryTable* es1,
                               Y3DToolsLibraryTable* es2);

// Null unless the calling thread has a current context. Only for holders of the hub instance.
const DriverEntries* current_driver();

}  // namespace k17::trace
