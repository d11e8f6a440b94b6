// Loads the five libraries that the hub calls, without linking to any of them.
#include "binding.h"

#include <cwchar>
#include <utility>

#include "os/loader.h"

namespace k17::trace {
namespace {

enum Library { kEglTrace, kEs1Trace, kEs2Trace, kEs2Core, kEglCore, kLibraryCount };

constexpr const wchar_t* kFileNames[kLibraryCount] = {
    L"egltrace.dll", L"es1trace.dll", L"es2trace.dll", L"es2core.dll", L"eglcore.dll"};

constinit HMODULE modules[kLibraryCount] = {};
constinit ToolTables tools = {};
constinit DriverEntries driver = {};
constinit bool bound = false;

// Loads a library, and then stores its exports that start with a prefix. The names are put together
// without allocating, so that binding cannot throw out of y3dToolsInit.
class Binder {
public:
    Binder(Library library, const wchar_t* prefix)
        : module_(modules[library] = LoadLibraryW(kFileNames[library])), prefix_(prefix) {}

    template <typename Function>
    bool operator()(Function*& entry, const wchar_t* name) const {
        wchar_t full_name[kLongestName + 1];
        if (!module_ ||
            std::swprintf(full_name, std::size(full_name), L"%ls%ls", prefix_, name) < 0)
            return false;
        entry = reinterpret_cast<Function*>(GetProcAddressW(module_, full_name));
        return entry != nullptr;
    }

private:
    static constexpr size_t kLongestName = 63;

    HMODULE module_;
    const wchar_t* prefix_;
};

bool bind_tools(Y3DToolsLibraryTable& table, const Binder& bind) {
    bool complete = true;
#define TOOLS_CONTROL_ENTRY(result, name, parameters) \
    complete = complete && bind(table.name, L"" #name);
#include "k17/tools_control_entries.inc"
    return complete;
}

bool bind_monitors(const Binder& bind) {
    return bind(driver.enable, L"glEnable") && bind(driver.disable, L"glDisable") &&
           bind(driver.get_counter_info, L"glGetPerfMonitorCounterInfoTVX") &&
           bind(driver.gen_monitors, L"glGenPerfMonitorsTVX") &&
           bind(driver.delete_monitors, L"glDeletePerfMonitorsTVX") &&
           bind(driver.select_counters, L"glSelectPerfMonitorCountersTVX") &&
           bind(driver.begin_monitor, L"glBeginPerfMonitorTVX") &&
           bind(driver.end_monitor, L"glEndPerfMonitorTVX") &&
           bind(driver.get_counter_data, L"glGetPerfMonitorCounterDataTVX");
}

}  // namespace

bool y3dToolsBindToolLibraries() {
    if (bound) return true;
    bound = bind_tools(tools.egl, {kEglTrace, L"yeglTools"}) &&
            bind_tools(tools.es1, {kEs1Trace, L"yglTools"}) &&
            bind_tools(tools.es2, {kEs2Trace, L"ygl2Tools"}) &&
            bind_monitors({kEs2Core, L"ygl2DrvAPI_"}) &&
            Binder(kEglCore, L"yeglDrvAPI_")(driver.get_current_context, L"eglGetCurrentContext");
    if (!bound) y3dToolsUnbindToolLibraries();
    return bound;
}

void y3dToolsUnbindToolLibraries() {
    bound = false;
    for (HMODULE& module : modules)
        if (module) FreeLibrary(std::exchange(module, nullptr));
}

bool y3dToolsCopyLibraryTables(Y3DToolsLibraryTable* egl, Y3DToolsLibraryTable* es1,
                               Y3DToolsLibraryTable* es2) {
    if (!bound) return false;
    if (egl) *egl = tools.egl;
    if (es1) *es1 = tools.es1;
    if (es2) *es2 = tools.es2;
    return true;
}

const DriverEntries* current_driver() {
    return bound && driver.get_current_context() != EGL_NO_CONTEXT ? &driver : nullptr;
}

}  // namespace k17::trace
