// A test fixture: an application on a small surface, with the real shims of one API and a
// profiler on loopback that has connected and selected them. Only tests that also link the EGL
// support use it, so it stays in this header.
#pragma once

#include <gtest/gtest.h>

#include "egl_session.h"
#include "k17/egl_trace_format.h"
#include "trace_session.h"

namespace k17::test {

template <Y3DToolsApi kApi>
class ShimTrace : public testing::Test {
protected:
    // `select_shims` is the API's command that switches its shims in.
    ShimTrace(const EglSetup& setup, uint32_t select_shims) : app(setup) {
        pc.accept_device();
        pc.send(trace::hub::kConnect);
        pc.send(trace::egl::kFrameSleep, {0});
        pc.send(select_shims, {1});
        registration = swap();
    }

    // The records of this API written since the last call.
    Records read() {
        Records records = pc.read_all();
        std::erase_if(records,
                      [](const Record& record) { return trace::api_of(record.id) != kApi; });
        return records;
    }

    // Makes the commands sent so far take effect.
    Records swap() {
        pc.settle();
        app.swap();
        return read();
    }

    Records set(const Words& commands, uint32_t value = 1) {
        for (const uint32_t command : commands) pc.send(command, {value});
        return swap();
    }

    // As set, and starts an endless capture.
    Records capture(const Words& commands = {}) {
        pc.send(trace::hub::kCapture, {trace::hub::kCaptureForever});
        return set(commands);
    }

    // Made first, since the link connects at eglInitialize.
    TraceSession pc;
    EglSession app;
    // What the shims sent when they were selected.
    Records registration;
};

}  // namespace k17::test
