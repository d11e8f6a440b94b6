// The colours that tests draw with, as glReadPixels delivers them.
#pragma once

#include "egl_session.h"

namespace k17::test {

inline constexpr Rgba kClear = {0, 0, 0, 0};
inline constexpr Rgba kBlack = {0, 0, 0, 255};
inline constexpr Rgba kWhite = {255, 255, 255, 255};
inline constexpr Rgba kRed = {255, 0, 0, 255};
inline constexpr Rgba kGreen = {0, 255, 0, 255};
inline constexpr Rgba kBlue = {0, 0, 255, 255};

}  // namespace k17::test
