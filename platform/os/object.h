// The objects behind handles. A handle is a small integer, so a stale one is refused, not followed.
#pragma once

#include <memory>
#include <new>

#include "os/sync.h"

namespace k17os {

class Object {
public:
    virtual ~Object() = default;
    virtual DWORD wait(DWORD /*milliseconds*/) { return WAIT_FAILED; }
};

HANDLE add_handle(std::shared_ptr<Object> object);
// Null, with the last error set, for a handle that is not open.
std::shared_ptr<Object> find_object(HANDLE handle);

template <class T>
std::shared_ptr<T> find_object_as(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(find_object(handle));
}

// The one T of the process. It is never destroyed: libraries call in from their process detach.
template <class T>
T& the() {
    static T* const instance = new T;
    return *instance;
}

// Sets the last error and answers the failure value of the caller's result type.
template <class Result = BOOL>
Result fail(DWORD error) {
    SetLastError(error);
    return Result{};
}

// Runs the body of an export, which no exception may leave: when memory runs out, or the host's
// library throws for another reason, the export answers `failure` and the last error tells which.
template <class Result, class Body>
Result guarded(Result failure, Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    } catch (...) {
        SetLastError(ERROR_EXCEPTION_IN_SERVICE);
    }
    return failure;
}

// The same for an export without a result.
template <class Body>
void guarded(Body&& body) noexcept {
    guarded(0, [&] {
        body();
        return 0;
    });
}

}  // namespace k17os
