// A profiler on loopback that this process's link will connect to. Create it before eglInitialize.
#pragma once

#include <functional>

#include "k17/tracehub.h"
#include "profiler.h"
#include "record_parts.h"

namespace k17::test {

// Whatever does not happen within a generous time throws std::runtime_error.
class TraceSession : public profiler::Profiler {
public:
    TraceSession();

    // Waits until both ends know of the connection.
    void accept_device(Mode mode = Mode::Reading);

    // Waits until the device has decoded every command sent so far. They take effect at its next
    // frame boundary, where only the calls of `delimiters` will end frames.
    void settle(uint32_t delimiters = kDelimitEglSwapBuffers);

    // A record header alone, whatever its payload bytes announce.
    void send_header(const Y3DToolsRecordHeader& header);

    // The records up to and including the next one with this id.
    Records read_until(uint32_t id);
    // Every record written so far.
    Records read_all();
};

// Writes the registry values that make the link connect to a port on loopback.
void point_link_at(uint16_t port);

void wait_until(const std::function<bool()>& condition, const char* what);

}  // namespace k17::test
