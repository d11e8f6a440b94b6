// An ES 1.1 application on a small pbuffer, with the real shims and a profiler on loopback.
#pragma once

#define GL_GLEXT_PROTOTYPES
#include <GLES/gl.h>
#include <GLES/glext.h>
#include <gmock/gmock.h>

#include <bit>

#include "egl_session.h"
#include "k17/es1_trace_format.h"
#include "os/loader.h"
#include "rgba_colors.h"
#include "shim_trace.h"
#include "trace_session.h"

namespace k17::test {

using namespace k17::trace;
using namespace k17::trace::es1;
using testing::Each;
using testing::ElementsAre;
using testing::IsEmpty;

using Pixels = std::vector<Rgba>;

inline constexpr int kSide = 8;
inline constexpr GLfloat kWholeSurface[] = {-1, -1, 1, -1, -1, 1, 1, 1};  // a triangle strip

inline const Words kEveryLog = {kLogCalls,         kLogSnapshots,     kLogImageData, kLogArrayData,
                                kLogTextures,      kLogTextureImages, kLogBuffers,   kLogBufferData,
                                kLogRenderbuffers, kLogFramebuffers};

// A call record by its item; k17/es1_call_items.inc lists them.
constexpr uint32_t call_record(uint32_t item) {
    return record_id(Y3DToolsApi::Es1, Y3DToolsRecordClass::Call, item);
}
inline constexpr uint32_t kClearCall = call_record(0x07), kDeleteTexturesCall = call_record(0x17),
                          kDrawArraysCall = call_record(0x1e), kGenTexturesCall = call_record(0x33),
                          kDeleteBuffersCall = call_record(0x78),
                          kGenBuffersCall = call_record(0x79), kIsEnabledCall = call_record(0x94),
                          kDeleteRenderbuffersCall = call_record(0xb9),
                          kGenRenderbuffersCall = call_record(0xba),
                          kDeleteFramebuffersCall = call_record(0xc0),
                          kGenFramebuffersCall = call_record(0xc1);

inline uint32_t bits(float value) { return std::bit_cast<uint32_t>(value); }
inline uint32_t low_half(const void* address) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address));
}

Pixels read_surface();
// Black, then the whole surface in the current colour.
void clear_and_draw();

// An export of es1trace.
template <typename Function>
Function* tools_entry(const wchar_t* name) {
    static const HMODULE library = LoadLibraryW(L"es1trace.dll");
    return reinterpret_cast<Function*>(GetProcAddressW(library, name));
}

class Es1Trace : public ShimTrace<Y3DToolsApi::Es1> {
protected:
    Es1Trace() : ShimTrace({.api = Api::Es1, .width = kSide, .height = kSide}, kConnect) {}
};

}  // namespace k17::test
