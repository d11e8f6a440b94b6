// The results of the fixed-function translator (FFT), which turns state into IL programs.
#pragma once

#include <cstdint>

namespace k17::d3dm {

enum class fft_status : uint32_t {
    Success,
    InvalidObject,
    VectorNotPresent,
    InvalidIndex,
    InvalidValue,
    EmptyShader,
    OutOfConstantSpace,
    OutOfTempSpace,
    OutOfMemory,
    InvalidFilename,
    Destroyed = 20,  // of a cache
};

const char* fft_error_text(fft_status status);
void fft_report_failure(fft_status status);

}  // namespace k17::d3dm
