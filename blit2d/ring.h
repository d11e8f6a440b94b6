// The two command buffers that a context fills in turn, so that the CPU writes one while the GPU
// may still read the other.
#pragma once

#include "k17/pvl.h"
#include "n2d.h"

struct n2d_cmdbuf {
    pvl_memdesc memory;
    int32_t capacity;  // in words
    int32_t free;
    uint32_t* start;
    uint32_t* submitted;  // new commands are written here
    uint32_t* reserved_end;
    uint32_t timestamp;
    int32_t pending;  // a submission may still be in flight
};

struct n2d_cmdbuf_ring {
    n2d_cmdbuf buffers[2];
    pvl_device_handle device;
    int32_t current;
};

bool n2d_cmdbuf_allocate(n2d_context& context);
void n2d_cmdbuf_free(n2d_context& context);

// The buffer in which that many words are free behind `submitted`.
n2d_cmdbuf& n2d_cmdbuf_reserve(n2d_context& context, int32_t words);
int32_t n2d_cmdbuf_submit(n2d_context& context, n2d_cmdbuf& buffer, uint32_t* end);
int32_t n2d_wait_timestamp(const n2d_context& context, uint32_t timestamp, uint32_t kind);
// Waits for the last submission, then marks both buffers empty and idle.
int32_t n2d_cmdbuf_drain(n2d_context& context);
