// Loads the driver library and looks its entries up by name.
#include "driver.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "os/loader.h"

namespace k17::trace::es1 {
namespace {

constexpr uint32_t kEs1Core = 1;

template <typename Result, typename... Parameters>
Result do_nothing(Parameters...) {
    return Result();
}

constexpr gl::DriverQueries queries_over(const DriverTable& table) {
    return {
        .glGetIntegerv = table.glGetIntegerv,
        .glGetBufferParameteriv = table.glGetBufferParameteriv,
        .glGetBufferPointervKYX = table.glGetBufferPointervKYX,
        .glGetTexParameteriv = table.glGetTexParameteriv,
        .glGetTexLevelParameterivTVX = table.glGetTexLevelParameterivTVX,
        .glTexObjectStateOverrideiTVX = table.glTexObjectStateOverrideiTVX,
        .glGetRenderbufferParameteriv = table.glGetRenderbufferParameterivOES,
        .glGetFramebufferAttachmentParameteriv = table.glGetFramebufferAttachmentParameterivOES,
        .glCheckFramebufferStatus = table.glCheckFramebufferStatusOES,
    };
}

constexpr DriverTable kNoDriver = [] {
    DriverTable table = {
#define ES1_ENTRY(result, name, parameters, arguments) .name = do_nothing,
#include "k17/es1_entries.inc"
        .select_target = do_nothing,
        .exchange_error = do_nothing,
    };
    table.queries = queries_over(table);
    return table;
}();

// The driver starts the tools once, so loading takes no lock. Only `installed` is read elsewhere.
constinit uint32_t load_count = 0;
constinit HMODULE library = nullptr;
constinit DriverTable loaded = {};
constinit std::atomic<const DriverTable*> installed = &kNoDriver;

template <typename Function>
bool bind(Function*& entry, const wchar_t* name) {
    entry = reinterpret_cast<Function*>(GetProcAddressW(library, name));
    return entry != nullptr;
}

bool bind_entries(DriverTable& table) {
    bool complete = bind(table.select_target, L"yglToolsJumpTableSelectTarget");
#define ES1_ENTRY(result, name, parameters, arguments) \
    complete &= bind(table.name, L"yglDrvAPI_" #name);
#include "k17/es1_entries.inc"
    // A driver without it can still be traced, though our refused queries then show.
    if (!bind(table.exchange_error, L"yglToolsExchangeError")) table.exchange_error = do_nothing;
    table.queries = queries_over(table);
    return complete;
}

void free_library() { FreeLibrary(std::exchange(library, nullptr)); }

}  // namespace

bool yglToolsLoadDriver(uint32_t which) {
    if (load_count == 0) {
        library = LoadLibraryW(which == kEs1Core ? L"es1core.dll" : L"es1compat.dll");
        if (!library) return false;
        if (!bind_entries(loaded)) {
            free_library();
            return false;
        }
        installed.store(&loaded, std::memory_order_release);
    }
    ++load_count;
    return true;
}

void yglToolsUnloadDriver() {
    if (load_count == 0 || --load_count > 0) return;
    installed.store(&kNoDriver, std::memory_order_release);
    free_library();
}

void yglToolsSelectDriverTarget(int target) { driver().select_target(target); }

const DriverTable& driver() { return *installed.load(std::memory_order_acquire); }

uint32_t texture_units() {
    return std::min<uint32_t>(queries().integer(GL_MAX_TEXTURE_UNITS), kTextureUnits);
}

}  // namespace k17::trace::es1
