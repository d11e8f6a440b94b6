// A display's surfaces and contexts from creation to their deferred destruction.
#pragma once

#include "call.h"

namespace k17::egl {

inline ObjectList<egl_surface>& list_of(egl_surface& surface) { return surface.display->surfaces; }
inline ObjectList<egl_context>& list_of(egl_context& context) { return context.display->contexts; }

inline bool is_initialized(const egl_display& display) {
    const GlobalLock lock;
    return display.initialized;
}

// Needs the global lock.
template <typename Node>
Node* find_node(Node* head, uintptr_t handle) {
    while (head && head->handle != handle) head = head->next;
    return head;
}

template <typename Object>
Ref<Object> find_object(const ObjectList<Object>& list, uintptr_t handle) {
    const GlobalLock lock;
    return find_node(list.head, handle);
}

// Calls visit(object) from the newest to the oldest, until it returns false. No lock is held
// meanwhile, so the list may change.
template <typename Object, typename Visit>
void for_each_object(const ObjectList<Object>& list, Visit visit) {
    const auto older_than = [&list](uint64_t handle) -> Ref<Object> {
        const GlobalLock lock;
        Object* object = list.head;
        while (object && object->handle >= handle) object = object->next;
        return object;
    };
    Ref<Object> object = older_than(UINT64_MAX);
    while (object && visit(*object)) object = older_than(object->handle);
}

// A new object, with a lock of its own unless it is to share one. Null without memory.
template <typename Object, typename... Arguments>
Ref<Object> make_object(egl_display& display, EGLint config_id, Ref<egl_refcount_lock> lock,
                        Arguments... arguments) {
    if (!lock) lock = os_new<egl_refcount_lock>();
    Ref<Object> object = lock ? os_new<Object>(arguments...) : nullptr;
    if (!object) return {};
    object->display = &display;
    object->lock = std::move(lock);
    object->config_id = config_id;
    return object;
}

// Gives a finished object its handle, unless another thread has terminated the display meanwhile.
template <typename Object>
void* publish(const Call& call, const Ref<Object>& object) {
    const GlobalLock lock;
    if (!object->display->initialized) return call.fail(EGL_NOT_INITIALIZED);
    ObjectList<Object>& list = list_of(*object);
    object->handle = ++list.last_handle;
    object->listed = true;
    object->next = std::exchange(list.head, Ref<Object>(object).release());
    return to_handle(object->handle);
}

// Needs the global lock. Returns the list's reference when the object's time has come.
template <typename Object>
Ref<Object> retire_if_unused(Object& object) {
    if (!object.listed || !object.header.dead || object.header.count > 0) return {};
    object.listed = false;
    unlink_node(list_of(object).head, &object);
    return Ref<Object>::adopt(&object);
}

template <typename Object>
void mark_dead(Object& object) {
    Ref<Object> retired;  // dropped after the lock
    const GlobalLock lock;
    object.header.dead = true;
    retired = retire_if_unused(object);
}

}  // namespace k17::egl
