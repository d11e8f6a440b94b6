// A shim library that only notes how the hub calls it, for tests of the hub or of one shim alone.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "k17/tracehub.h"
#include "substitute_library.h"

namespace k17::test {

// Notes such as "es2.Sync". A tools instance is the text that its notes start with.
class ShimNotes {
public:
    static void add(std::string note) {
        const std::scoped_lock lock(mutex_);
        notes_.push_back(std::move(note));
    }
    static std::vector<std::string> take() {
        const std::scoped_lock lock(mutex_);
        return std::exchange(notes_, {});
    }

private:
    static inline std::mutex mutex_;
    static inline std::vector<std::string> notes_;
};

// The eleven control entries under a prefix such as "ygl2Tools".
inline Exports scripted_shim(const std::wstring& prefix) {
    static constexpr auto note = [](void* tools, const char* entry) {
        ShimNotes::add(std::string(static_cast<const char*>(tools)) + "." + entry);
    };
    void* const never_called = export_of(+[] { ShimNotes::add("an entry that is only bound"); });
    return {
        {prefix + L"YXSetConnected", export_of(+[](void* t, int) { note(t, "Connected"); })},
        {prefix + L"Sync", export_of(+[](void* t) { note(t, "Sync"); })},
        {prefix + L"Reset", export_of(+[](void* t) { note(t, "Reset"); })},
        {prefix + L"UpdateAPILoggingState", export_of(+[](void* t) { note(t, "Update"); })},
        {prefix + L"YXRegisterWithProfilerApp", export_of(+[](void* t) { note(t, "Register"); })},
        {prefix + L"DrvUpdateMetrics", export_of(+[](void* t, uint32_t) { note(t, "Metrics"); })},
        {prefix + L"YXDecodeStream", export_of(+[](const void*, uint32_t length) {
             ShimNotes::add("decode " + std::to_string(length));
         })},
        {prefix + L"GetY3DToolsPtr", never_called},
        {prefix + L"GetInstanceID", never_called},
        {prefix + L"GetInstancePtr", never_called},
        {prefix + L"YXDeregisterFromProfilerApp", never_called},
    };
}

inline void script_the_es_shims() {
    substitute_library(L"es1trace.dll", scripted_shim(L"yglTools"));
    substitute_library(L"es2trace.dll", scripted_shim(L"ygl2Tools"));
}

}  // namespace k17::test
