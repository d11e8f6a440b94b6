// Reads which of the software GPU's shortcuts the environment turns off.

#include "gpu/bypass.h"

#include "k17/bypass.h"

namespace k17::gpu {

namespace {

Bypass from_environment() {
    Bypass off;
    for (const BypassSwitch& each : kPixelPathSwitches) {
        off.*each.flag = bypass_requested(each.name);
    }
    return off;
}

}  // namespace

Bypass& bypass() {
    static Bypass switches = from_environment();
    return switches;
}

}  // namespace k17::gpu
