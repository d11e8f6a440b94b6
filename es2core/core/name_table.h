// The tables in which a share group finds its reference-counted objects by name.
#pragma once

#include <GLES2/gl2.h>

#include <atomic>
#include <cstdint>
#include <span>

#include "core/os_vector.h"

namespace k17::es2 {

struct es2_context;
struct es2_share_group;

struct es2_object_header {
    GLuint name = 0;  // 0 once the object is being destroyed
    bool in_table = false;
    es2_object_header* next = nullptr;
    int32_t references = 0;
};

// Called when an object loses its last reference, with the context that dropped it.
using DestroyObject = void (*)(es2_context& ctx, es2_object_header& object);
using ObjectFilter = bool (*)(const es2_object_header& object);

// The two callbacks change together, so that an operation unlocks the way it locked.
struct TableLocking {
    void (*lock)(os_mutex* mutex);
    void (*unlock)(os_mutex* mutex);
};

void es2_table_lock_none(os_mutex* mutex);
void es2_table_lock(os_mutex* mutex);
void es2_table_unlock(os_mutex* mutex);

inline constexpr TableLocking kUnsharedLocking{es2_table_lock_none, es2_table_lock_none};
inline constexpr TableLocking kSharedLocking{es2_table_lock, es2_table_unlock};

struct es2_name_table {
    static constexpr uint32_t kBuckets = 128;

    int32_t count = 0;
    GLuint counter = 0;  // the last name generated
    os_mutex* mutex = nullptr;
    std::atomic<const TableLocking*> locking = &kUnsharedLocking;
    // Negative while `locking` is not kUnsharedLocking; otherwise the number of scopes that hold
    // the table without its lock (TableLock).
    mutable std::atomic<int32_t> lock_state = 0;
    es2_object_header* buckets[kBuckets] = {};
    OsVector<GLuint> outstanding;  // generated but without an object yet; sorted
};

// The sign bit of a table's lock state.
inline constexpr int32_t kTableLocks = INT32_MIN;

// Holds a table for a scope. All tables of a group share one recursive mutex, so these nest freely.
// While the table does not lock, the scope counts itself among the unlocked holders instead, so
// that a context which joins the group meanwhile can wait for it to end
// (es2_name_table_await_unlocked_holders). One atomic step counts the scope and tells whether the
// table locks: a joining context sets kTableLocks in the same word, so either it sees the count or
// the scope sees the sign.
class TableLock {
public:
    explicit TableLock(const es2_name_table& table)
        : held_(++table.lock_state < 0 ? lock_instead(table)
                                       : reinterpret_cast<uintptr_t>(&table)) {}
    ~TableLock() {
        if (!(held_ & kLocked)) [[likely]]
            --reinterpret_cast<const es2_name_table*>(held_)->lock_state;
        else
            unlock();
    }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

private:
    static constexpr uintptr_t kLocked = 1;  // in `held_`, beside the table's address

    // Takes back the count and locks, unless the table has stopped locking meanwhile; out of line,
    // since a table that does not lock never comes here.
    uintptr_t lock_instead(const es2_name_table& table);
    void unlock();

    uintptr_t held_;
    const TableLocking* locking_;  // how the scope locked, when it did
};

uint32_t es2_name_hash(GLuint name);

void es2_name_table_init(es2_name_table& table, os_mutex* mutex);
void es2_name_table_set_lock(es2_name_table& table, const TableLocking& locking);
// Returns once no scope holds the table without its lock. Called after the table has been set to
// lock, by a thread that holds none of the group's locks.
void es2_name_table_await_unlocked_holders(const es2_name_table& table);

// Fails, generating nothing, when there is no memory to remember the names.
[[nodiscard]] bool es2_name_table_gen(es2_name_table& table, std::span<GLuint> names);
void es2_name_table_insert(es2_name_table& table, es2_object_header& object, GLuint name,
                           int32_t references);
// Takes no reference.
es2_object_header* es2_name_table_find(const es2_name_table& table, GLuint name);

// Moves a binding's reference from `previous` (null, or a default object, for none) to the object
// under `name`, and returns that; null when there is none.
es2_object_header* es2_name_table_bind(es2_name_table& table, GLuint name,
                                       es2_object_header* previous, DestroyObject destroy,
                                       es2_context& ctx);
// Drops one reference. Default objects, which have no name, are not counted.
void es2_name_table_release(es2_name_table& table, es2_object_header& object, DestroyObject destroy,
                            es2_context& ctx);
// Frees the names. An object that is still bound lives on outside the table.
void es2_name_table_delete(es2_name_table& table, std::span<const GLuint> names,
                           DestroyObject destroy, es2_context& ctx);
// The caller holds the table.
es2_object_header* es2_name_table_unlink(es2_name_table& table, GLuint name);
// Destroys every object, or those that `filter` picks, whatever their reference counts.
void es2_name_table_delete_all(es2_name_table& table, DestroyObject destroy, es2_context& ctx,
                               ObjectFilter filter = nullptr);
// Counts the objects (that `filter` picks) and writes up to `maximum` of their names.
void es2_name_table_list(const es2_name_table& table, GLuint* names, GLint maximum, GLint* count,
                         ObjectFilter filter = nullptr);

template <class Visit>
void for_each_object(const es2_name_table& table, Visit visit) {
    const TableLock lock(table);
    for (es2_object_header* object : table.buckets)
        for (; object; object = object->next) visit(*object);
}

template <class Object>
Object* find_object(const es2_name_table& table, GLuint name) {
    return static_cast<Object*>(es2_name_table_find(table, name));
}

}  // namespace k17::es2
