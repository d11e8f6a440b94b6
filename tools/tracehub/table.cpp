// The keyed hash table.
#include <memory>
#include <mutex>
#include <new>
#include <utility>

#include "k17/trace_buffer.h"

struct Y3DToolsTableEntry {
    uint32_t key;
    uintptr_t value;
    Y3DToolsTableEntry* next;
};

struct Y3DToolsTable {
    // The link that leads to the newest entry with the key, or the null one that ends its bucket.
    Y3DToolsTableEntry*& link_to(uint32_t key) {
        // Without the hash every bucket is searched in turn, and the key's own holds the entry.
        for (uint32_t bucket = 0; bypass.table_buckets && bucket < bucket_count; ++bucket) {
            if (Y3DToolsTableEntry*& link = link_in(bucket, key)) return link;
        }
        return link_in(key % bucket_count, key);
    }
    Y3DToolsTableEntry*& link_in(uint32_t bucket, uint32_t key) {
        Y3DToolsTableEntry** link = &buckets[bucket];
        while (*link && (*link)->key != key) link = &(*link)->next;
        return *link;
    }

    std::unique_ptr<Y3DToolsTableEntry*[]> buckets;  // newest first
    uint32_t bucket_count = 0;
    std::recursive_mutex lock;  // callbacks may look entries up
    uint32_t last_key = 0;
    tracehub_bypass bypass = tracehub_bypass::requested();
};

Y3DToolsTable* y3dToolsTableCreateTable(uint32_t bucket_count) {
    if (bucket_count == 0 || bucket_count > INT32_MAX / sizeof(void*)) return nullptr;
    std::unique_ptr<Y3DToolsTable> table(new (std::nothrow) Y3DToolsTable);
    if (!table) return nullptr;
    table->buckets.reset(new (std::nothrow) Y3DToolsTableEntry*[bucket_count]());
    table->bucket_count = bucket_count;
    return table->buckets ? table.release() : nullptr;
}

void y3dToolsTableDestroyTable(Y3DToolsTable* table, Y3DToolsTableCallback callback, void* user) {
    if (!table) return;
    for (uint32_t bucket = 0; bucket < table->bucket_count; ++bucket) {
        while (Y3DToolsTableEntry* entry = table->buckets[bucket]) {
            table->buckets[bucket] = entry->next;
            if (callback) callback(entry->key, entry->value, user);
            delete entry;
        }
    }
    delete table;
}

int y3dToolsTableInsertEntry(Y3DToolsTable* table, uint32_t key, uintptr_t value) {
    auto* entry = table ? new (std::nothrow) Y3DToolsTableEntry{key, value} : nullptr;
    if (!entry) return 0;
    const std::scoped_lock lock(table->lock);
    entry->next = std::exchange(table->buckets[key % table->bucket_count], entry);
    return 1;
}

uintptr_t y3dToolsTableDeleteEntry(Y3DToolsTable* table, uint32_t key) {
    if (!table) return 0;
    const std::scoped_lock lock(table->lock);
    Y3DToolsTableEntry*& link = table->link_to(key);
    if (!link) return 0;
    const std::unique_ptr<Y3DToolsTableEntry> entry(link);
    link = entry->next;
    return entry->value;
}

uintptr_t y3dToolsTableFindEntry(Y3DToolsTable* table, uint32_t key) {
    if (!table) return 0;
    const std::scoped_lock lock(table->lock);
    const Y3DToolsTableEntry* entry = table->link_to(key);
    return entry ? entry->value : 0;
}

void y3dToolsTableIterate(Y3DToolsTable* table, Y3DToolsTableCallback callback, void* user) {
    if (!table || !callback) return;
    const std::scoped_lock lock(table->lock);
    for (uint32_t bucket = 0; bucket < table->bucket_count; ++bucket) {
        for (const Y3DToolsTableEntry* next = table->buckets[bucket]; next;) {
            const Y3DToolsTableEntry entry = *next;  // the callback may delete it
            next = callback(entry.key, entry.value, user) ? entry.next : nullptr;
        }
    }
}

// Goes round once from the last key handed out, which is not handed out twice in a row: its user
// may not have inserted it yet. Key 1 is a candidate even below a limit of 1.
uint32_t y3dToolsTableGetAvailableKey(Y3DToolsTable* table, uint32_t limit) {
    if (!table || limit == 0) return 0;
    const std::scoped_lock lock(table->lock);
    const auto after = [limit](uint32_t key) { return key >= limit - 1 ? 1 : key + 1; };
    const uint32_t first = after(table->last_key);
    uint32_t candidate = first;
    while (table->link_to(candidate)) {
        candidate = after(candidate);
        if (candidate == first || candidate == table->last_key) return 0;
    }
    return table->last_key = candidate;
}
