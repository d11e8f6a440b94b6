// The table of register defaults and dirty groups.
#include "register_shadow.h"

#include <algorithm>

#include "packet_writer.h"

using namespace k17::packets;
using enum Register;

namespace {

constexpr uint32_t kBackEndControl = 0x1C004046;

// In the order in which dirty groups are restored, then the registers that are set only once.
constexpr struct Default {
    Register which;
    uint32_t value;
    uint32_t group;
} kDefaults[] = {
    {SetupControl, 0x00000240, 0x020},
    {ViewportControl, 0x00000B00, 0x040},
    {VertexControl, kVertexControlHalfPixelCenters, 0x080},
    {SmoothInterpolators, 0x0000FFFF, 0x100},
    {ScreenTopLeft, 0, 0x001},
    {ScreenBottomRight, 0x20002000, 0x001},
    {ScissorTopLeft, 0, 0x002},
    {ScissorBottomRight, 0x20002000, 0x002},
    {ColorControl, 0x00000C20, 0x004},
    {DepthControl, 0, 0x008},
    {BlendControl, 0x00010001, 0x010},
    {LineControl, 0x00000455, 0x200},
    {SampleControl, 0, 0x400},

    {HighestIndex, 0x00FFFFFF},
    {LowestIndex, 0},
    {IndexOffset, 0},
    {ColorMask, 0x0000000F},
    {ProgramOptions, 0x00010000},
    {CylindricalWrapLow, 0},
    {CylindricalWrapHigh, 0},
    {BinControl, 0},
    {BinLimit, 0},
    {ClipControl, 0x00010000},
    {OutputMode, 0x00000004},
    {DepthInfo, 0},
    {PointSize, 0x00100010},
    {PointSizeLimits, 0x00002004},
    {LineWidth, 0x00000008},
    {LineStipple, 0},
    {VisibilityQuery, 0},
    {VertexConstantRange, 0x0000017F},
    {PixelConstantRange, 0x0000017F},
    {SampleMask, 0x0000FFFF},
    {VertexReleaseDistance, 2},
    {ColorDestinationMask, 0xFFFFFFFF},
    {ViewportDepthOffset, 0},
    {ViewportDepthScale, 0x3F800000},
    {VertexReuseDepth, 2},
};

constexpr Register kInitialOrder[] = {HighestIndex,
                                      LowestIndex,
                                      IndexOffset,
                                      ColorMask,
                                      ProgramOptions,
                                      SmoothInterpolators,
                                      CylindricalWrapLow,
                                      CylindricalWrapHigh,
                                      BinControl,
                                      BinLimit,
                                      ClipControl,
                                      OutputMode,
                                      DepthInfo,
                                      PointSize,
                                      PointSizeLimits,
                                      LineWidth,
                                      LineStipple,
                                      VisibilityQuery,
                                      LineControl,
                                      SampleControl,
                                      VertexControl,
                                      VertexConstantRange,
                                      PixelConstantRange,
                                      SampleMask,
                                      VertexReleaseDistance,
                                      ColorDestinationMask,
                                      ViewportDepthOffset,
                                      ViewportDepthScale,
                                      VertexReuseDepth};

const Default& row_of(Register which) {
    return *std::ranges::find(kDefaults, which, &Default::which);
}

}  // namespace

uint32_t n2d_default_of(Register which) { return row_of(which).value; }

void n2d_mark_dirty(n2d_reg_shadow& shadow, Register which) {
    shadow.dirty_groups |= row_of(which).group;
}

void n2d_emit_dirty_state(n2d_reg_shadow& shadow, PacketWriter& out) {
    for (const Default& row : kDefaults) {
        if (shadow.dirty_groups & row.group) out.set(row.which, row.value);
    }
    shadow.dirty_groups = 0;
}

void n2d_emit_initial_registers(PacketWriter& out) {
    out.direct(DirectRegister::BackEndControl, kBackEndControl);
    for (const Register which : kInitialOrder) out.set(which, n2d_default_of(which));
}
