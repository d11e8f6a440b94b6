// The lists that cross the API: attribute lists that entries read, and arrays of handles that
// they fill.
#pragma once

#include "call.h"

namespace k17::egl {

// Calls accept(name, value) for each pair of a list, which may be null, until it returns false.
template <typename Accept>
bool for_each_attribute(const EGLint* list, Accept accept) {
    for (; list && list[0] != EGL_NONE; list += 2)
        if (!accept(list[0], list[1])) return false;
    return true;
}

// Fills an application's array of handles as far as it reaches. Without one it only counts.
class HandleOutput {
public:
    HandleOutput(void** handles, EGLint capacity) : handles_(handles), capacity_(capacity) {}

    void add(uintptr_t handle) {
        if (handles_ && count_ >= capacity_) return;
        if (handles_) handles_[count_] = to_handle(handle);
        ++count_;
    }
    EGLint count() const { return count_; }

private:
    void** handles_;
    EGLint capacity_;
    EGLint count_ = 0;
};

// The body of the entries that enumerate a list.
template <typename Node>
EGLBoolean enumerate(const Call& call, Node* const& head, void** handles, EGLint size,
                     EGLint* num) {
    if (!num) return call.fail(EGL_BAD_PARAMETER);
    HandleOutput output(handles, size);
    const GlobalLock lock;
    for (const Node* node = head; node; node = node->next) output.add(node->handle);
    *num = output.count();
    return EGL_TRUE;
}

}  // namespace k17::egl
