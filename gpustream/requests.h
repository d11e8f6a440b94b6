// The two families of requests that the stream driver answers. Both give a PVL_* result.
#pragma once

#include <span>

#include "k17/pvl_ioctl.h"
#include "os/base.h"

// Forwards a GPU request to the kernel graphics layer.
int serve_gpu_request(DWORD code, std::span<const pvl_word> words);

bool is_power_request(DWORD code);
// On success the whole output has been written.
int serve_power_request(DWORD code, void* output, DWORD output_size);
