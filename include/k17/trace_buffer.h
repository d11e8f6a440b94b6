// The containers that tracehub lends to the tools libraries: a byte queue and a keyed table.
#pragma once

#include <cstdint>

#include "k17/export.h"
#include "k17/tracehub_bypass.h"

// Bytes are written at the back and consumed from the front. Not thread-safe. A pointer into the
// buffer lasts until the next Lock, AppendChunk or Clear.
class K17_EXPORT Y3DToolsBuffer {
public:
    Y3DToolsBuffer();
    Y3DToolsBuffer(const Y3DToolsBuffer& other);  // a copy has a block of its own
    Y3DToolsBuffer& operator=(const Y3DToolsBuffer& other);
    virtual ~Y3DToolsBuffer();

    void Reset();  // empties the buffer and keeps its block
    void Clear();  // also gives a grown block back

    // Room for `size` more bytes, or null when `size` is 0 or there is none. Unlock commits as
    // many of them as were written.
    void* Lock(uint32_t size);
    void Unlock(uint32_t written);
    void AppendChunk(const void* bytes, uint32_t size);  // appends nothing without room
    void Free(uint32_t size);                            // consumes bytes at the front

    void* GetDataPointer() const;
    uint32_t GetDataSize() const;
    uint32_t capacity() const { return capacity_; }

private:
    bool Resize(uint64_t need);

    uint8_t* data_ = nullptr;
    uint32_t capacity_ = 0;
    bool locked_ = false;
    tracehub_bypass bypass_ = tracehub_bypass::requested();  // in the padding behind the flag
    uint32_t locked_size_ = 0;
    uint32_t read_offset_ = 0;
    uint32_t write_offset_ = 0;
};

// A hash table with a lock of its own. A key may be inserted twice: the newer entry hides the
// older.
struct Y3DToolsTable;

// When iterating, a result of 0 skips the rest of the bucket, not of the table.
using Y3DToolsTableCallback = int (*)(uint32_t key, uintptr_t value, void* user);

K17_API Y3DToolsTable* y3dToolsTableCreateTable(uint32_t bucket_count);
K17_API void y3dToolsTableDestroyTable(Y3DToolsTable* table, Y3DToolsTableCallback callback,
                                       void* user);
K17_API int y3dToolsTableInsertEntry(Y3DToolsTable* table, uint32_t key, uintptr_t value);
// Both return the entry's value, or 0 when there is none.
K17_API uintptr_t y3dToolsTableDeleteEntry(Y3DToolsTable* table, uint32_t key);
K17_API uintptr_t y3dToolsTableFindEntry(Y3DToolsTable* table, uint32_t key);
K17_API void y3dToolsTableIterate(Y3DToolsTable* table, Y3DToolsTableCallback callback, void* user);
// An unused key from 1 to limit - 1, or 0.
K17_API uint32_t y3dToolsTableGetAvailableKey(Y3DToolsTable* table, uint32_t limit);
