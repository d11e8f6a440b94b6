// Reads which of the software GPU's shortcuts the environment turns off.

#include "gpu/bypass.h"

#include <span>

#include "k17/bypass.h"

namespace gpu {

namespace {

Bypass from_environment() {
    Bypass off;
    for (const std::span<const BypassSwitch> part :
         {std::span<const BypassSwitch>(kPixelPathSwitches),
          std::span<const BypassSwitch>(kSamplerSwitches),
          std::span<const BypassSwitch>(kInterpreterSwitches),
          std::span<const BypassSwitch>(kImageSwitches)}) {
        for (const BypassSwitch& each : part) off.*each.flag = k17::bypass_requested(each.name);
    }
    return off;
}

}  // namespace

Bypass& bypass() {
    static Bypass switches = from_environment();
    return switches;
}

}  // namespace gpu
