// The tools hub's shortcuts, each of which a buffer or a table can be made without, so that the
// same work takes the general path that the shortcut stands for. An object reads K17_BYPASS when it
// is made; the product never sets it.
#pragma once

#include <string_view>

#include "k17/bypass.h"

struct tracehub_bypass {
    // A buffer moves its unread bytes to the front of a block even when what is asked for fits
    // behind them.
    static constexpr std::string_view kBufferTailName = "tracehub_buffer_tail";
    bool buffer_tail : 1;
    // A buffer that must move its unread bytes to the front moves them into a new block of the same
    // size, as it does when it grows, not within its own.
    static constexpr std::string_view kBufferCompactionName = "tracehub_buffer_compaction";
    bool buffer_compaction : 1;
    // A table looks a key up in every bucket, not only in the one that the key hashes to.
    static constexpr std::string_view kTableBucketsName = "tracehub_table_buckets";
    bool table_buckets : 1;

    static tracehub_bypass requested() {
        using k17::bypass_requested;
        return {.buffer_tail = bypass_requested(kBufferTailName),
                .buffer_compaction = bypass_requested(kBufferCompactionName),
                .table_buckets = bypass_requested(kTableBucketsName)};
    }
};
static_assert(sizeof(tracehub_bypass) == 1);
