// Files of the device.
#pragma once

#include <cstdio>

#include "os/base.h"

// The device's fopen. "\windows\a.txt" and "c:\temp\a.txt" lie under K17_ROOT, and do not exist
// without one; a relative path starts at the process's current directory.
K17_API std::FILE* DeviceFileOpen(const char* path, const char* mode);
