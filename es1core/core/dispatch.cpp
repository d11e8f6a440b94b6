// The exported entries, the tables behind them and the tracing switch.
#include "core/dispatch.h"

#include "k17/es1_api.h"
#include "k17/shim_library.h"
#include "os/loader.h"

namespace k17::es1 {
namespace {

// Tells the shim whose driver entries it is to call.
constexpr int kTraceEs1Core = 1;

const dispatch::Row kDriverTable[] = {
#define ES1_ENTRY(result, name, parameters, arguments) K17_DISPATCH_ROW(yglDrvAPI_, name)
#include "k17/es1_entries.inc"
};

dispatch::Tables<Es1Slot> tables(kDriverTable);

constexpr dispatch::ModuleCalls loader{LoadLibraryW, FreeLibrary, GetProcAddressW};

void load_shim_table(void* library) {
    load_exported_shims(tables, loader, library, L"yglShimAPI_");
}

constinit dispatch::ShimLibrary<Es1Slot> es1trace(
    tables, load_shim_table, {.library = L"es1trace.dll", .init = L"yglToolsInit"}, loader);

}  // namespace

K17_PASSIVE_LIBRARY_ENTRY(es1_dll_main)

void es1_tools_load(es1_context& ctx) {
    es1trace.add_user(static_cast<void*>(&ctx), kTraceEs1Core);
}

K17_API void yglToolsJumpTableSelectTarget(int target) { tables.select(target); }

}  // namespace k17::es1

#define ES1_ENTRY(result, name, parameters, arguments) \
    K17_DISPATCH_EXPORT(k17::es1::tables, Es1Slot, result, name, parameters, arguments)
#define ES1_UNEXPORTED_ENTRY(result, name, parameters, arguments)
#include "k17/es1_entries.inc"
