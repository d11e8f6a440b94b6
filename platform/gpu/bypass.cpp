// Reads which of the software GPU's shortcuts the environment turns off.

#include "gpu/bypass.h"

#include <span>

#include "k17/bypass.h"

namespace gpu {

namespace {

Bypass from_environment() {
    Bypass off;
    for (const std::span<const Shortcut> shortcuts :
         {std::span<const Shortcut>(kSamplerShortcuts),
          std::span<const Shortcut>(kInterpreterShortcuts)}) {
        for (const Shortcut& shortcut : shortcuts) {
            off.*shortcut.flag = k17::bypass_requested(shortcut.name);
        }
    }
    return off;
}

}  // namespace

Bypass& bypass() {
    static Bypass switches = from_environment();
    return switches;
}

}  // namespace gpu
