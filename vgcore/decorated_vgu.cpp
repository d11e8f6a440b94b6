// VGU entries that old applications import under C++ names. They have never done anything.
#include <VG/openvg.h>

#include "k17/export.h"

enum VGUErrorCode { VGU_NO_ERROR = 0 };
enum VGUArcType { VGU_ARC_OPEN = 0xF100, VGU_ARC_CHORD, VGU_ARC_PIE };

#define POINT VGfloat, VGfloat
#define QUAD POINT, POINT, POINT, POINT

K17_EXPORT VGUErrorCode YVG_vguLine(VGPath, POINT, POINT) { return VGU_NO_ERROR; }
K17_EXPORT VGUErrorCode YVG_vguPolygon(VGPath, const VGfloat*, VGint, VGboolean) {
    return VGU_NO_ERROR;
}
K17_EXPORT VGUErrorCode YVG_vguRect(VGPath, POINT, POINT) { return VGU_NO_ERROR; }
K17_EXPORT VGUErrorCode YVG_vguRoundRect(VGPath, POINT, POINT, POINT) { return VGU_NO_ERROR; }
K17_EXPORT VGUErrorCode YVG_vguEllipse(VGPath, POINT, POINT) { return VGU_NO_ERROR; }
K17_EXPORT VGUErrorCode YVG_vguArc(VGPath, POINT, POINT, POINT, VGUArcType) { return VGU_NO_ERROR; }
K17_EXPORT VGUErrorCode YVG_vguComputeWarpQuadToSquare(QUAD, VGfloat*) { return VGU_NO_ERROR; }
K17_EXPORT VGUErrorCode YVG_vguComputeWarpSquareToQuad(QUAD, VGfloat*) { return VGU_NO_ERROR; }
K17_EXPORT VGUErrorCode YVG_vguComputeWarpQuadToQuad(QUAD, QUAD, VGfloat*) { return VGU_NO_ERROR; }
