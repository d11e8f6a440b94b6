// Owning handles and a scoped lock over sysport.
#pragma once

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "k17/sysport.h"

namespace k17 {

// `new` on the driver's heap; null when there is no memory.
template <class T, class... Arguments>
T* os_new(Arguments&&... arguments) {
    void* block = os_malloc(sizeof(T));
    return block ? new (block) T(std::forward<Arguments>(arguments)...) : nullptr;
}

template <class T>
void os_delete(T* object) {
    if (!object) return;
    object->~T();
    os_free(object);
}

struct OsDelete {
    template <class T>
    void operator()(T* object) const {
        os_delete(object);
    }
};

template <class T>
using OsPtr = std::unique_ptr<T, OsDelete>;

template <class T, class... Arguments>
OsPtr<T> os_make(Arguments&&... arguments) {
    return OsPtr<T>(os_new<T>(std::forward<Arguments>(arguments)...));
}

struct OsFree {
    void operator()(void* block) const { os_free(block); }
};

template <class T>
using OsArray = std::unique_ptr<T[], OsFree>;

// A zeroed array of plain elements; null when the count is 0 or there is no memory.
template <class T>
OsArray<T> os_make_array(size_t count) {
    static_assert(std::is_trivially_copyable_v<T>);
    return OsArray<T>(static_cast<T*>(os_calloc(count, sizeof(T))));
}

// Holds a mutex for a scope. A null mutex locks nothing.
class OsLock {
public:
    explicit OsLock(os_mutex* mutex) : mutex_(mutex) { os_mutex_lock(mutex_); }
    ~OsLock() { os_mutex_unlock(mutex_); }
    OsLock(const OsLock&) = delete;
    OsLock& operator=(const OsLock&) = delete;

private:
    os_mutex* mutex_;
};

}  // namespace k17
