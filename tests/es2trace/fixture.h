// An ES 2.0 application under a profiler, with the real libraries and all three shims.
#pragma once

#include <gmock/gmock.h>

#include <cstring>

#include "gles2_helpers.h"
#include "k17/egl_trace_format.h"
#include "k17/es2_api.h"
#include "k17/es2_trace_format.h"
#include "k17/trace_record.h"
#include "os/loader.h"
#include "shim_trace.h"
#include "trace_session.h"

namespace k17::test {

using namespace k17::trace;
using namespace k17::trace::es2;
using testing::ElementsAre;
using testing::IsEmpty;

inline constexpr int kSide = 16;

// A call record by its item, which is the entry's dispatch slot + 2.
constexpr uint32_t call_record(uint32_t item) {
    return record_id(Y3DToolsApi::Es2, Y3DToolsRecordClass::Call, item);
}
inline constexpr uint32_t kActiveTextureCall = call_record(0x02), kClearCall = call_record(0x11),
                          kDrawArraysCall = call_record(0x2a),
                          kDrawElementsCall = call_record(0x2b), kEnableCall = call_record(0x2c),
                          kFlushCall = call_record(0x2f), kHintCall = call_record(0x52),
                          kReleaseShaderCompilerCall = call_record(0x5f),
                          kStencilFuncSeparateCall = call_record(0x66),
                          kViewportCall = call_record(0x8f);

template <typename... Values>
Words words(Values... values) {
    return {to_word(values)...};
}

// An export of the shim library. Some entries have no other way in that passes through a shim.
template <typename Function>
Function* shim_export(const wchar_t* name) {
    return reinterpret_cast<Function*>(GetProcAddressW(LoadLibraryW(L"es2trace.dll"), name));
}

class Es2Trace : public ShimTrace<Y3DToolsApi::Es2> {
protected:
    Es2Trace() : ShimTrace({.width = kSide, .height = kSide}, kSelectShims) {}

    void TearDown() override { EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR}); }

    // Pixels of this colour on the surface.
    static size_t count(Rgba color) { return std::ranges::count(read_pixels(kSide, kSide), color); }
};

}  // namespace k17::test
