// How EGL's objects stay alive while a call works on them, and how their locks are taken.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <utility>

#include "k17/os_scoped.h"
#include "os/sync.h"

namespace k17::egl {

// The base of a record that is destroyed with its last Ref.
struct Counted {
    std::atomic<int> references = 0;
};

// Destructors call into the client libraries: never drop a Ref while holding the global lock.
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(T* object) : object_(object) {
        if (object_) object_->references.fetch_add(1, std::memory_order_relaxed);
    }
    Ref(const Ref& other) : Ref(other.object_) {}
    Ref(Ref&& other) noexcept : object_(other.release()) {}
    Ref& operator=(Ref other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~Ref() {
        if (object_ && object_->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
            os_delete(object_);
    }

    // A list keeps its references as plain pointers: release() puts one in, adopt() takes it out.
    T* release() { return std::exchange(object_, nullptr); }
    static Ref adopt(T* object) {
        Ref ref;
        ref.object_ = object;
        return ref;
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

// The recursive lock of a surface, or of all the contexts of a share group.
struct egl_refcount_lock : Counted {
    egl_refcount_lock() { InitializeCriticalSection(&section); }
    ~egl_refcount_lock() { DeleteCriticalSection(&section); }

    CRITICAL_SECTION section;
};

// Holds the locks of up to two objects of one kind, either of which may be null. They are taken in
// the order of their addresses, so that threads may name them in any order.
class ObjectLock {
public:
    template <typename Object>
    explicit ObjectLock(const Object* first, const Object* second = nullptr)
        : locks_{first ? first->lock.get() : nullptr, second ? second->lock.get() : nullptr} {
        if (std::less<>()(locks_[1], locks_[0])) std::swap(locks_[0], locks_[1]);
        for (egl_refcount_lock* lock : locks_)
            if (lock) EnterCriticalSection(&lock->section);
    }
    ~ObjectLock() {
        for (egl_refcount_lock* lock : locks_)
            if (lock) LeaveCriticalSection(&lock->section);
    }
    ObjectLock(const ObjectLock&) = delete;
    ObjectLock& operator=(const ObjectLock&) = delete;

private:
    std::array<egl_refcount_lock*, 2> locks_;
};

// Takes a node out of a list that is linked through `next`, and that holds it.
template <typename Node>
void unlink_node(Node*& head, Node* node) {
    Node** link = &head;
    while (*link != node) link = &(*link)->next;
    *link = node->next;
}

}  // namespace k17::egl
