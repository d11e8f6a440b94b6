// The hub among scripted shims and a scripted GPU, connected to a profiler.
#pragma once

#include <gmock/gmock.h>

#include "k17/trace_record.h"
#include "scripted_shim.h"
#include "trace_session.h"

namespace k17::test {

// Its counters are of the type that their number names. Each reads `work` as it was at the end of
// the slice, with 1 in the high word of a 64-bit one.
struct ScriptedGpu {
    bool context_current = true;
    bool global_mode = false;
    uint32_t work = 0;
    int32_t missing_bytes = 0;  // cut from the end of a result, and from its announced size
    int live_monitors = 0;
};
extern ScriptedGpu gpu;

void script_the_libraries();

class Hub : public testing::Test {
protected:
    Hub();
    ~Hub() override { y3dToolsRelease(hub); }

    // Ends frames once the commands sent have arrived, and answers the records written.
    Records end_frames(int count = 1);

    TraceSession pc;
    Y3DToolsInstance* hub;
};

}  // namespace k17::test
