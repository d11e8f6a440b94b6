// Reads which of the software GPU's shortcuts the environment turns off.

#include "gpu/bypass.h"

#include "k17/bypass.h"

namespace gpu {

namespace {

Bypass from_environment() {
    Bypass off;
    return off;
}

}  // namespace

Bypass& bypass() {
    static Bypass switches = from_environment();
    return switches;
}

}  // namespace gpu
