// Name generation, lookup and reference counting for every kind of object.
#include "core/name_table.h"

#include "core/values.h"

namespace k17::es2 {
namespace {

es2_object_header* lookup(const es2_name_table& table, GLuint name) {
    es2_object_header* object = table.buckets[es2_name_hash(name)];
    while (object && object->name != name) object = object->next;
    return object;
}

void forget_outstanding(es2_name_table& table, GLuint name) {
    GLuint* place = std::ranges::lower_bound(table.outstanding, name);
    if (place != table.outstanding.end() && *place == name) table.outstanding.erase(place);
}

GLuint next_free_name(es2_name_table& table) {
    for (;;) {
        const GLuint candidate = std::max(++table.counter, 1u);
        if (!lookup(table, candidate) && !std::ranges::binary_search(table.outstanding, candidate))
            return candidate;
    }
}

void destroy_object(es2_name_table& table, es2_object_header& object, DestroyObject destroy,
                    es2_context& ctx) {
    if (object.in_table) es2_name_table_unlink(table, object.name);
    object.name = 0;
    destroy(ctx, object);
}

}  // namespace

void es2_table_lock_none(os_mutex*) {}
void es2_table_lock(os_mutex* mutex) { os_mutex_lock(mutex); }
void es2_table_unlock(os_mutex* mutex) { os_mutex_unlock(mutex); }

uint32_t es2_name_hash(GLuint name) {
    if (name < es2_name_table::kBuckets) return name;
    uint32_t hash = name * static_cast<uint32_t>(-127);
    hash ^= hash >> 13;
    hash *= 33;
    hash ^= hash >> 10;
    return hash % es2_name_table::kBuckets;
}

void es2_name_table_init(es2_name_table& table, os_mutex* mutex) {
    table.mutex = mutex;
    es2_name_table_set_lock(table, kUnsharedLocking);
}

void es2_name_table_set_lock(es2_name_table& table, const TableLocking& locking) {
    table.locking.store(&locking, std::memory_order_release);
    if (&locking == &kUnsharedLocking)
        table.lock_state.fetch_and(~kTableLocks);
    else
        table.lock_state.fetch_or(kTableLocks);
}

void es2_name_table_await_unlocked_holders(const es2_name_table& table) {
    // A holder's scope is one call's work at most.
    while ((table.lock_state.load() & ~kTableLocks) != 0) os_sleep(0);
}

uintptr_t TableLock::lock_instead(const es2_name_table& table) {
    const TableLocking* locking = table.locking.load(std::memory_order_acquire);
    // The group's other contexts left meanwhile: the scope stays counted, so that a context which
    // joins next waits for it.
    if (locking == &kUnsharedLocking) return reinterpret_cast<uintptr_t>(&table);
    --table.lock_state;
    locking_ = locking;
    locking->lock(table.mutex);
    return reinterpret_cast<uintptr_t>(&table) | kLocked;
}

void TableLock::unlock() {
    locking_->unlock(reinterpret_cast<const es2_name_table*>(held_ & ~kLocked)->mutex);
}

bool es2_name_table_gen(es2_name_table& table, std::span<GLuint> names) {
    const TableLock lock(table);
    OsVector<GLuint>& outstanding = table.outstanding;
    if (!outstanding.reserve(uint64_t{outstanding.size()} + names.size())) return false;
    for (GLuint& name : names) {
        name = next_free_name(table);
        if (!outstanding.insert(std::ranges::lower_bound(outstanding, name), name)) return false;
    }
    return true;
}

void es2_name_table_insert(es2_name_table& table, es2_object_header& object, GLuint name,
                           int32_t references) {
    const TableLock lock(table);
    es2_object_header*& bucket = table.buckets[es2_name_hash(name)];
    object = {.name = name, .in_table = true, .next = bucket, .references = references};
    bucket = &object;
    ++table.count;
    forget_outstanding(table, name);
}

es2_object_header* es2_name_table_find(const es2_name_table& table, GLuint name) {
    const TableLock lock(table);
    return lookup(table, name);
}

es2_object_header* es2_name_table_bind(es2_name_table& table, GLuint name,
                                       es2_object_header* previous, DestroyObject destroy,
                                       es2_context& ctx) {
    const TableLock lock(table);
    es2_object_header* found = lookup(table, name);
    if (previous) {
        if (found == previous && previous->references == 1) found = nullptr;
        es2_name_table_release(table, *previous, destroy, ctx);
    }
    if (found) ++found->references;
    return found;
}

void es2_name_table_release(es2_name_table& table, es2_object_header& object, DestroyObject destroy,
                            es2_context& ctx) {
    const TableLock lock(table);
    if (object.name != 0 && --object.references == 0) destroy_object(table, object, destroy, ctx);
}

void es2_name_table_delete(es2_name_table& table, std::span<const GLuint> names,
                           DestroyObject destroy, es2_context& ctx) {
    const TableLock lock(table);
    for (const GLuint name : names) {
        es2_object_header* object = es2_name_table_unlink(table, name);
        if (!object)
            forget_outstanding(table, name);
        else if (--object->references == 0)
            destroy_object(table, *object, destroy, ctx);
    }
}

es2_object_header* es2_name_table_unlink(es2_name_table& table, GLuint name) {
    es2_object_header** link = &table.buckets[es2_name_hash(name)];
    while (*link && (*link)->name != name) link = &(*link)->next;
    es2_object_header* object = *link;
    if (!object) return nullptr;

    *link = std::exchange(object->next, nullptr);
    object->in_table = false;
    --table.count;
    // Rewinding makes the next generation hand this name out again.
    if (name < table.counter) table.counter = name - 1;
    return object;
}

void es2_name_table_delete_all(es2_name_table& table, DestroyObject destroy, es2_context& ctx,
                               ObjectFilter filter) {
    const TableLock lock(table);
    for (es2_object_header*& bucket : table.buckets) {
        // A destroy operation may take further objects along, so each one restarts the chain.
        for (es2_object_header* object = bucket; object;) {
            if (filter && !filter(*object)) {
                object = object->next;
                continue;
            }
            destroy_object(table, *object, destroy, ctx);
            object = bucket;
        }
    }
}

void es2_name_table_list(const es2_name_table& table, GLuint* names, GLint maximum, GLint* count,
                         ObjectFilter filter) {
    GLint total = 0;
    GLint written = 0;
    for_each_object(table, [&](const es2_object_header& object) {
        if (filter && !filter(object)) return;
        ++total;
        if (names && written < maximum) names[written++] = object.name;
    });
    store(count, total);
}

}  // namespace k17::es2
