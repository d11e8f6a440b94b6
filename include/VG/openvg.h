/* OpenVG 1.1: the standard's types and values for what this engine offers, which is clearing,
 * images with their pixel transfers, and paths filled with a colour. */
#ifndef _OPENVG_H
#define _OPENVG_H

#include <KHR/khrplatform.h>

#ifdef __cplusplus
extern "C" {
#endif

#define OPENVG_VERSION_1_0 1
#define OPENVG_VERSION_1_1 2
#define VG_API_CALL KHRONOS_APICALL
#define VG_MAX_ENUM 0x7FFFFFFF

typedef khronos_float_t VGfloat;
typedef khronos_int8_t VGbyte;
typedef khronos_uint8_t VGubyte;
typedef khronos_int16_t VGshort;
typedef khronos_int32_t VGint;
typedef khronos_uint32_t VGuint;
typedef khronos_uint32_t VGbitfield;

typedef VGuint VGHandle;
typedef VGHandle VGPath;
typedef VGHandle VGImage;
typedef VGHandle VGPaint;
#define VG_INVALID_HANDLE ((VGHandle)0)
#define VG_PATH_FORMAT_STANDARD 0

typedef enum { VG_FALSE = 0, VG_TRUE = 1, VG_BOOLEAN_FORCE_SIZE = VG_MAX_ENUM } VGboolean;

typedef enum {
    VG_NO_ERROR = 0,
    VG_BAD_HANDLE_ERROR = 0x1000,
    VG_ILLEGAL_ARGUMENT_ERROR = 0x1001,
    VG_OUT_OF_MEMORY_ERROR = 0x1002,
    VG_PATH_CAPABILITY_ERROR = 0x1003,
    VG_UNSUPPORTED_IMAGE_FORMAT_ERROR = 0x1004,
    VG_UNSUPPORTED_PATH_FORMAT_ERROR = 0x1005,
    VG_IMAGE_IN_USE_ERROR = 0x1006,
    VG_NO_CONTEXT_ERROR = 0x1007,
    VG_ERROR_CODE_FORCE_SIZE = VG_MAX_ENUM
} VGErrorCode;

typedef enum {
    VG_MATRIX_MODE = 0x1100,
    VG_FILL_RULE = 0x1101,
    VG_RENDERING_QUALITY = 0x1103,
    VG_BLEND_MODE = 0x1104,
    VG_SCISSOR_RECTS = 0x1106,
    VG_CLEAR_COLOR = 0x1121,
    VG_SCISSORING = 0x1131,
    VG_MAX_SCISSOR_RECTS = 0x1160,
    VG_MAX_IMAGE_WIDTH = 0x1165,
    VG_MAX_IMAGE_HEIGHT = 0x1166,
    VG_MAX_IMAGE_PIXELS = 0x1167,
    VG_MAX_IMAGE_BYTES = 0x1168,
    VG_PARAM_TYPE_FORCE_SIZE = VG_MAX_ENUM
} VGParamType;

typedef enum {
    VG_RENDERING_QUALITY_NONANTIALIASED = 0x1200,
    VG_RENDERING_QUALITY_FASTER = 0x1201,
    VG_RENDERING_QUALITY_BETTER = 0x1202,
    VG_RENDERING_QUALITY_FORCE_SIZE = VG_MAX_ENUM
} VGRenderingQuality;

typedef enum {
    VG_MATRIX_PATH_USER_TO_SURFACE = 0x1400,
    VG_MATRIX_IMAGE_USER_TO_SURFACE = 0x1401,
    VG_MATRIX_FILL_PAINT_TO_USER = 0x1402,
    VG_MATRIX_STROKE_PAINT_TO_USER = 0x1403,
    VG_MATRIX_GLYPH_USER_TO_SURFACE = 0x1404,
    VG_MATRIX_MODE_FORCE_SIZE = VG_MAX_ENUM
} VGMatrixMode;

typedef enum {
    VG_PATH_DATATYPE_S_8 = 0,
    VG_PATH_DATATYPE_S_16 = 1,
    VG_PATH_DATATYPE_S_32 = 2,
    VG_PATH_DATATYPE_F = 3,
    VG_PATH_DATATYPE_FORCE_SIZE = VG_MAX_ENUM
} VGPathDatatype;

typedef enum {
    VG_ABSOLUTE = 0,
    VG_RELATIVE = 1,
    VG_PATH_ABS_REL_FORCE_SIZE = VG_MAX_ENUM
} VGPathAbsRel;

typedef enum {
    VG_CLOSE_PATH = 0,
    VG_MOVE_TO = 2,
    VG_LINE_TO = 4,
    VG_HLINE_TO = 6,
    VG_VLINE_TO = 8,
    VG_QUAD_TO = 10,
    VG_CUBIC_TO = 12,
    VG_SQUAD_TO = 14,
    VG_SCUBIC_TO = 16,
    VG_SCCWARC_TO = 18,
    VG_SCWARC_TO = 20,
    VG_LCCWARC_TO = 22,
    VG_LCWARC_TO = 24,
    VG_PATH_SEGMENT_FORCE_SIZE = VG_MAX_ENUM
} VGPathSegment;

typedef enum {
    VG_MOVE_TO_ABS = 2,
    VG_MOVE_TO_REL = 3,
    VG_LINE_TO_ABS = 4,
    VG_LINE_TO_REL = 5,
    VG_HLINE_TO_ABS = 6,
    VG_HLINE_TO_REL = 7,
    VG_VLINE_TO_ABS = 8,
    VG_VLINE_TO_REL = 9,
    VG_QUAD_TO_ABS = 10,
    VG_QUAD_TO_REL = 11,
    VG_CUBIC_TO_ABS = 12,
    VG_CUBIC_TO_REL = 13,
    VG_SQUAD_TO_ABS = 14,
    VG_SQUAD_TO_REL = 15,
    VG_SCUBIC_TO_ABS = 16,
    VG_SCUBIC_TO_REL = 17,
    VG_SCCWARC_TO_ABS = 18,
    VG_SCCWARC_TO_REL = 19,
    VG_SCWARC_TO_ABS = 20,
    VG_SCWARC_TO_REL = 21,
    VG_LCCWARC_TO_ABS = 22,
    VG_LCCWARC_TO_REL = 23,
    VG_LCWARC_TO_ABS = 24,
    VG_LCWARC_TO_REL = 25,
    VG_PATH_COMMAND_FORCE_SIZE = VG_MAX_ENUM
} VGPathCommand;

typedef enum {
    VG_PATH_CAPABILITY_APPEND_FROM = 0x1,
    VG_PATH_CAPABILITY_APPEND_TO = 0x2,
    VG_PATH_CAPABILITY_MODIFY = 0x4,
    VG_PATH_CAPABILITY_TRANSFORM_FROM = 0x8,
    VG_PATH_CAPABILITY_TRANSFORM_TO = 0x10,
    VG_PATH_CAPABILITY_INTERPOLATE_FROM = 0x20,
    VG_PATH_CAPABILITY_INTERPOLATE_TO = 0x40,
    VG_PATH_CAPABILITY_PATH_LENGTH = 0x80,
    VG_PATH_CAPABILITY_POINT_ALONG_PATH = 0x100,
    VG_PATH_CAPABILITY_TANGENT_ALONG_PATH = 0x200,
    VG_PATH_CAPABILITY_PATH_BOUNDS = 0x400,
    VG_PATH_CAPABILITY_PATH_TRANSFORMED_BOUNDS = 0x800,
    VG_PATH_CAPABILITY_ALL = 0xFFF,
    VG_PATH_CAPABILITIES_FORCE_SIZE = VG_MAX_ENUM
} VGPathCapabilities;

typedef enum {
    VG_PATH_FORMAT = 0x1600,
    VG_PATH_DATATYPE = 0x1601,
    VG_PATH_SCALE = 0x1602,
    VG_PATH_BIAS = 0x1603,
    VG_PATH_NUM_SEGMENTS = 0x1604,
    VG_PATH_NUM_COORDS = 0x1605,
    VG_PATH_PARAM_TYPE_FORCE_SIZE = VG_MAX_ENUM
} VGPathParamType;

typedef enum {
    VG_EVEN_ODD = 0x1900,
    VG_NON_ZERO = 0x1901,
    VG_FILL_RULE_FORCE_SIZE = VG_MAX_ENUM
} VGFillRule;

typedef enum {
    VG_STROKE_PATH = 1,
    VG_FILL_PATH = 2,
    VG_PAINT_MODE_FORCE_SIZE = VG_MAX_ENUM
} VGPaintMode;

typedef enum {
    VG_PAINT_TYPE = 0x1A00,
    VG_PAINT_COLOR = 0x1A01,
    VG_PAINT_PARAM_TYPE_FORCE_SIZE = VG_MAX_ENUM
} VGPaintParamType;

typedef enum { VG_PAINT_TYPE_COLOR = 0x1B00, VG_PAINT_TYPE_FORCE_SIZE = VG_MAX_ENUM } VGPaintType;

typedef enum {
    VG_sRGBX_8888 = 0,
    VG_sRGBA_8888 = 1,
    VG_sRGBA_8888_PRE = 2,
    VG_sRGB_565 = 3,
    VG_sRGBA_5551 = 4,
    VG_sRGBA_4444 = 5,
    VG_sL_8 = 6,
    VG_lRGBX_8888 = 7,
    VG_lRGBA_8888 = 8,
    VG_lRGBA_8888_PRE = 9,
    VG_lL_8 = 10,
    VG_A_8 = 11,
    VG_BW_1 = 12,
    VG_A_1 = 13,
    VG_A_4 = 14,
    VG_sXRGB_8888 = 64,
    VG_sARGB_8888 = 65,
    VG_sARGB_8888_PRE = 66,
    VG_sARGB_1555 = 68,
    VG_sARGB_4444 = 69,
    VG_lXRGB_8888 = 71,
    VG_lARGB_8888 = 72,
    VG_lARGB_8888_PRE = 73,
    VG_sBGRX_8888 = 128,
    VG_sBGRA_8888 = 129,
    VG_sBGRA_8888_PRE = 130,
    VG_sBGR_565 = 131,
    VG_sBGRA_5551 = 132,
    VG_sBGRA_4444 = 133,
    VG_lBGRX_8888 = 135,
    VG_lBGRA_8888 = 136,
    VG_lBGRA_8888_PRE = 137,
    VG_sXBGR_8888 = 192,
    VG_sABGR_8888 = 193,
    VG_sABGR_8888_PRE = 194,
    VG_sABGR_1555 = 196,
    VG_sABGR_4444 = 197,
    VG_lXBGR_8888 = 199,
    VG_lABGR_8888 = 200,
    VG_lABGR_8888_PRE = 201,
    VG_IMAGE_FORMAT_FORCE_SIZE = VG_MAX_ENUM
} VGImageFormat;

typedef enum {
    VG_IMAGE_QUALITY_NONANTIALIASED = 1,
    VG_IMAGE_QUALITY_FASTER = 2,
    VG_IMAGE_QUALITY_BETTER = 4,
    VG_IMAGE_QUALITY_FORCE_SIZE = VG_MAX_ENUM
} VGImageQuality;

typedef enum {
    VG_IMAGE_FORMAT = 0x1E00,
    VG_IMAGE_WIDTH = 0x1E01,
    VG_IMAGE_HEIGHT = 0x1E02,
    VG_IMAGE_PARAM_TYPE_FORCE_SIZE = VG_MAX_ENUM
} VGImageParamType;

typedef enum {
    VG_BLEND_SRC = 0x2000,
    VG_BLEND_SRC_OVER = 0x2001,
    VG_BLEND_MODE_FORCE_SIZE = VG_MAX_ENUM
} VGBlendMode;

VG_API_CALL VGErrorCode vgGetError(void);
VG_API_CALL void vgFlush(void);
VG_API_CALL void vgFinish(void);

VG_API_CALL void vgSetf(VGParamType type, VGfloat value);
VG_API_CALL void vgSeti(VGParamType type, VGint value);
VG_API_CALL void vgSetfv(VGParamType type, VGint count, const VGfloat* values);
VG_API_CALL void vgSetiv(VGParamType type, VGint count, const VGint* values);
VG_API_CALL VGfloat vgGetf(VGParamType type);
VG_API_CALL VGint vgGeti(VGParamType type);
VG_API_CALL VGint vgGetVectorSize(VGParamType type);
VG_API_CALL void vgGetfv(VGParamType type, VGint count, VGfloat* values);
VG_API_CALL void vgGetiv(VGParamType type, VGint count, VGint* values);

VG_API_CALL void vgSetParameteri(VGHandle object, VGint type, VGint value);
VG_API_CALL void vgSetParameterfv(VGHandle object, VGint type, VGint count, const VGfloat* values);
VG_API_CALL VGint vgGetParameteri(VGHandle object, VGint type);
VG_API_CALL void vgGetParameterfv(VGHandle object, VGint type, VGint count, VGfloat* values);

VG_API_CALL void vgLoadIdentity(void);
VG_API_CALL void vgLoadMatrix(const VGfloat* m);
VG_API_CALL void vgGetMatrix(VGfloat* m);
VG_API_CALL void vgMultMatrix(const VGfloat* m);
VG_API_CALL void vgTranslate(VGfloat tx, VGfloat ty);
VG_API_CALL void vgScale(VGfloat sx, VGfloat sy);
VG_API_CALL void vgShear(VGfloat shx, VGfloat shy);
VG_API_CALL void vgRotate(VGfloat angle);

VG_API_CALL void vgClear(VGint x, VGint y, VGint width, VGint height);

VG_API_CALL VGPath vgCreatePath(VGint format, VGPathDatatype datatype, VGfloat scale, VGfloat bias,
                                VGint segmentCapacityHint, VGint coordCapacityHint,
                                VGbitfield capabilities);
VG_API_CALL void vgClearPath(VGPath path, VGbitfield capabilities);
VG_API_CALL void vgDestroyPath(VGPath path);
VG_API_CALL void vgAppendPathData(VGPath path, VGint numSegments, const VGubyte* segments,
                                  const void* data);
VG_API_CALL void vgDrawPath(VGPath path, VGbitfield paintModes);

VG_API_CALL VGPaint vgCreatePaint(void);
VG_API_CALL void vgDestroyPaint(VGPaint paint);
VG_API_CALL void vgSetPaint(VGPaint paint, VGbitfield paintModes);
VG_API_CALL void vgSetColor(VGPaint paint, VGuint rgba);

VG_API_CALL VGImage vgCreateImage(VGImageFormat format, VGint width, VGint height,
                                  VGbitfield allowedQuality);
VG_API_CALL void vgDestroyImage(VGImage image);
VG_API_CALL void vgClearImage(VGImage image, VGint x, VGint y, VGint width, VGint height);
VG_API_CALL void vgImageSubData(VGImage image, const void* data, VGint dataStride,
                                VGImageFormat dataFormat, VGint x, VGint y, VGint width,
                                VGint height);
VG_API_CALL void vgGetImageSubData(VGImage image, void* data, VGint dataStride,
                                   VGImageFormat dataFormat, VGint x, VGint y, VGint width,
                                   VGint height);
VG_API_CALL void vgSetPixels(VGint dx, VGint dy, VGImage src, VGint sx, VGint sy, VGint width,
                             VGint height);
VG_API_CALL void vgGetPixels(VGImage dst, VGint dx, VGint dy, VGint sx, VGint sy, VGint width,
                             VGint height);
VG_API_CALL void vgWritePixels(const void* data, VGint dataStride, VGImageFormat dataFormat,
                               VGint dx, VGint dy, VGint width, VGint height);
VG_API_CALL void vgReadPixels(void* data, VGint dataStride, VGImageFormat dataFormat, VGint sx,
                              VGint sy, VGint width, VGint height);

#ifdef __cplusplus
}
#endif

#endif
