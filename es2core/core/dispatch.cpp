// The exported entries, the tables behind them and the tracing switch.
#include "core/dispatch.h"

#include "k17/es2_api.h"
#include "k17/shim_library.h"
#include "os/loader.h"

namespace k17::es2 {
namespace {

const dispatch::Row kDriverTable[] = {
#define ES2_ENTRY(result, name, parameters, arguments) K17_DISPATCH_ROW(ygl2DrvAPI_, name)
#include "k17/es2_entries.inc"
};

dispatch::Tables<Es2Slot> tables(kDriverTable);

constexpr dispatch::ModuleCalls loader{LoadLibraryW, FreeLibrary, GetProcAddressW};

void load_shim_table(void* library) {
    load_exported_shims(tables, loader, library, L"ygl2ShimAPI_");
}

constinit dispatch::ShimLibrary<Es2Slot> es2trace(
    tables, load_shim_table, {L"es2trace.dll", L"ygl2ToolsInit", L"ygl2ToolsRelease"}, loader);

// The shim knows its instance by the context that loaded it, which need not be the last to go.
constinit std::atomic<void*> shim_identifier = nullptr;

}  // namespace

K17_PASSIVE_LIBRARY_ENTRY(es2_dll_main)

bool load_tracing_shim(es2_context& ctx) {
    void* identifier = &ctx;
    const int users = es2trace.add_user(identifier);
    if (users == 1) shim_identifier = identifier;
    return users > 0;
}

void release_tracing_shim() { es2trace.remove_user(shim_identifier); }

K17_API void ygl2ToolsJumpTableSelectTarget(int target) { tables.select(target); }

}  // namespace k17::es2

#define ES2_ENTRY(result, name, parameters, arguments) \
    K17_DISPATCH_EXPORT(k17::es2::tables, Es2Slot, result, name, parameters, arguments)
#define ES2_UNEXPORTED_ENTRY(result, name, parameters, arguments)
#include "k17/es2_entries.inc"
