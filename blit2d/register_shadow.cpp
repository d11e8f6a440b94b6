// The table of register defaults and dirty groups.
#include "register_shadow.h"

#include <algorithm>

#include "packet_writer.h"

using namespace k17::packets;
using enum Register;

namespace {

constexpr uint32_t kBackEndControl = 0x1C004046;

// The bits of the dirty mask. Each group is one register, but for the two corners of the screen and
// of the scissor.
namespace group {
constexpr uint32_t kScreen = 1 << 0;
constexpr uint32_t kScissor = 1 << 1;
constexpr uint32_t kColor = 1 << 2;
constexpr uint32_t kDepth = 1 << 3;
constexpr uint32_t kBlend = 1 << 4;
constexpr uint32_t kSetup = 1 << 5;
constexpr uint32_t kViewport = 1 << 6;
constexpr uint32_t kVertex = 1 << 7;
constexpr uint32_t kInterpolators = 1 << 8;
constexpr uint32_t kLine = 1 << 9;
constexpr uint32_t kSample = 1 << 10;
}  // namespace group
static_assert(group::kSample << 1 == kAllGroupsDirty + 1);

// In the order in which dirty groups are restored, then the registers that are set only once.
constexpr struct Default {
    Register which;
    uint32_t value;
    uint32_t group;  // 0 for the registers that no operation changes
} kDefaults[] = {
    {SetupControl, 0x00000240, group::kSetup},
    {ViewportControl, 0x00000B00, group::kViewport},
    {VertexControl, kVertexControlHalfPixelCenters, group::kVertex},
    {SmoothInterpolators, 0x0000FFFF, group::kInterpolators},
    {ScreenTopLeft, 0, group::kScreen},
    {ScreenBottomRight, 0x20002000, group::kScreen},
    {ScissorTopLeft, 0, group::kScissor},
    {ScissorBottomRight, 0x20002000, group::kScissor},
    {ColorControl, 0x00000C20, group::kColor},
    {DepthControl, 0, group::kDepth},
    {BlendControl, 0x00010001, group::kBlend},
    {LineControl, 0x00000455, group::kLine},
    {SampleControl, 0, group::kSample},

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

void n2d_emit_dirty_state(n2d_reg_shadow& shadow, PacketWriter& out, bool every_group) {
    const uint32_t groups = every_group ? kAllGroupsDirty : shadow.dirty_groups;
    for (const Default& row : kDefaults) {
        if (groups & row.group) out.set(row.which, row.value);
    }
    shadow.dirty_groups = 0;
}

void n2d_emit_initial_registers(PacketWriter& out) {
    out.direct(DirectRegister::BackEndControl, kBackEndControl);
    for (const Register which : kInitialOrder) out.set(which, n2d_default_of(which));
}
