// The handle table, the per-thread error word and the debug output.
#include "object.h"

#include <cstdio>
#include <mutex>
#include <unordered_map>

#include "text.h"

namespace k17os {
namespace {

struct HandleTable {
    std::mutex lock;
    std::unordered_map<HANDLE, std::shared_ptr<Object>> objects;
    uintptr_t last = 0;
};

thread_local DWORD last_error = ERROR_SUCCESS;

}  // namespace

HANDLE add_handle(std::shared_ptr<Object> object) {
    auto& table = the<HandleTable>();
    std::lock_guard lock(table.lock);
    const auto handle = reinterpret_cast<HANDLE>(++table.last);
    table.objects.emplace(handle, std::move(object));
    return handle;
}

std::shared_ptr<Object> find_object(HANDLE handle) {
    auto& table = the<HandleTable>();
    std::lock_guard lock(table.lock);
    const auto found = table.objects.find(handle);
    if (found == table.objects.end()) return fail<std::shared_ptr<Object>>(ERROR_INVALID_HANDLE);
    return found->second;
}

}  // namespace k17os

using namespace k17os;

DWORD GetLastError() { return last_error; }

void SetLastError(DWORD error) { last_error = error; }

BOOL CloseHandle(HANDLE handle) {
    return guarded(FALSE, [&] {
        // Keeps the object until the table's lock is free again: its destructor may call a driver.
        const auto object = find_object(handle);
        auto& table = the<HandleTable>();
        std::lock_guard lock(table.lock);
        return table.objects.erase(handle) != 0;
    });
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    return guarded(WAIT_FAILED, [&] {
        const auto object = find_object(handle);
        return object ? object->wait(milliseconds) : WAIT_FAILED;
    });
}

void OutputDebugStringA(const char* text) { std::fputs(text, stderr); }

void OutputDebugStringW(const wchar_t* text) {
    guarded([&] { OutputDebugStringA(narrow(text).c_str()); });
}
