// The bits of Declaration::inputFlags: how a pixel input is interpolated.
#pragma once

#include <cstdint>

namespace k17::sc {

enum InputFlag : std::uint32_t {
    kInputCentroid = 0x1,
    kInputReserved = 0x2,  // Handed to the target, but no declaration sets it.
    kInputConstant = 0x4,
    kInputNoPerspective = 0x8,
    // Of the window position.
    kInputBiased = 0x10,
    kInputInverted = 0x20,
    kInputCentred = 0x40,
};

}  // namespace k17::sc
