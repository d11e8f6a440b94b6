// The texts of the translator's results.
#include "translator/status.h"

#include <cstdio>
#include <iterator>

namespace k17::d3dm {

const char* fft_error_text(fft_status status) {
    static constexpr const char* kTexts[] = {
        "FFT_SUCCESS",
        "FFT_ERROR_INVALID_OBJ",
        "FFT_ERROR_VECTOR_NOT_PRESENT",
        "FFT_ERROR_INVALID_INDEX",
        "FFT_ERROR_INVALID_VALUE",
        "FFT_ERROR_EMPTY_SHADER",
        "FFT_ERROR_OUT_OF_CONSTANT_SPACE",
        "FFT_ERROR_OUT_OF_TEMP_SPACE",
        "FFT_ERROR_OUT_OF_MEMORY",
        "FFT_ERROR_INVALID_FILENAME",
    };
    const auto code = static_cast<uint32_t>(status);
    return code < std::size(kTexts) ? kTexts[code] : "Unknown FFT error code!";
}

void fft_report_failure(fft_status status) {
    std::printf("KYXD3DM: FFT Error: %s\n", fft_error_text(status));
}

}  // namespace k17::d3dm
