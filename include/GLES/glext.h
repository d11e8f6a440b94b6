/* OpenGL ES 1.1 extensions. Define GL_GLEXT_PROTOTYPES to have their entry points declared. */
#ifndef K17_GLES_GLEXT_H
#define K17_GLES_GLEXT_H

#include <GLES/gl.h>

#ifdef __cplusplus
extern "C" {
#endif

#define GL_OES_blend_equation_separate 1
#define GL_BLEND_EQUATION_RGB_OES 0x8009
#define GL_BLEND_EQUATION_ALPHA_OES 0x883D
typedef void(GL_APIENTRYP PFNGLBLENDEQUATIONSEPARATEOESPROC)(GLenum modeRGB, GLenum modeAlpha);
#ifdef GL_GLEXT_PROTOTYPES
GL_API void GL_APIENTRY glBlendEquationSeparateOES(GLenum modeRGB, GLenum modeAlpha);
#endif

#define GL_OES_blend_func_separate 1
#define GL_BLEND_DST_RGB_OES 0x80C8
#define GL_BLEND_SRC_RGB_OES 0x80C9
#define GL_BLEND_DST_ALPHA_OES 0x80CA
#define GL_BLEND_SRC_ALPHA_OES 0x80CB
typedef void(GL_APIENTRYP PFNGLBLENDFUNCSEPARATEOESPROC)(GLenum srcRGB, GLenum dstRGB,
                                                         GLenum srcAlpha, GLenum dstAlpha);
#ifdef GL_GLEXT_PROTOTYPES
GL_API void GL_APIENTRY glBlendFuncSeparateOES(GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha,
                                               GLenum dstAlpha);
#endif

#define GL_OES_blend_subtract 1
#define GL_BLEND_EQUATION_OES 0x8009
#define GL_FUNC_ADD_OES 0x8006
#define GL_FUNC_SUBTRACT_OES 0x800A
#define GL_FUNC_REVERSE_SUBTRACT_OES 0x800B
typedef void(GL_APIENTRYP PFNGLBLENDEQUATIONOESPROC)(GLenum mode);
#ifdef GL_GLEXT_PROTOTYPES
GL_API void GL_APIENTRY glBlendEquationOES(GLenum mode);
#endif

#define GL_OES_compressed_ETC1_RGB8_texture 1
#define GL_ETC1_RGB8_OES 0x8D64

#define GL_OES_draw_texture 1
#define GL_TEXTURE_CROP_RECT_OES 0x8B9D
typedef void(GL_APIENTRYP PFNGLDRAWTEXSOESPROC)(GLshort x, GLshort y, GLshort z, GLshort width,
                                                GLshort height);
typedef void(GL_APIENTRYP PFNGLDRAWTEXIOESPROC)(GLint x, GLint y, GLint z, GLint width,
                                                GLint height);
typedef void(GL_APIENTRYP PFNGLDRAWTEXXOESPROC)(GLfixed x, GLfixed y, GLfixed z, GLfixed width,
                                                GLfixed height);
typedef void(GL_APIENTRYP PFNGLDRAWTEXSVOESPROC)(const GLshort* coords);
typedef void(GL_APIENTRYP PFNGLDRAWTEXIVOESPROC)(const GLint* coords);
typedef void(GL_APIENTRYP PFNGLDRAWTEXXVOESPROC)(const GLfixed* coords);
typedef void(GL_APIENTRYP PFNGLDRAWTEXFOESPROC)(GLfloat x, GLfloat y, GLfloat z, GLfloat width,
                                                GLfloat height);
typedef void(GL_APIENTRYP PFNGLDRAWTEXFVOESPROC)(const GLfloat* coords);
#ifdef GL_GLEXT_PROTOTYPES
GL_API void GL_APIENTRY glDrawTexsOES(GLshort x, GLshort y, GLshort z, GLshort width,
                                      GLshort height);
GL_API void GL_APIENTRY glDrawTexiOES(GLint x, GLint y, GLint z, GLint width, GLint height);
GL_API void GL_APIENTRY glDrawTexxOES(GLfixed x, GLfixed y, GLfixed z, GLfixed width,
                                      GLfixed height);
GL_API void GL_APIENTRY glDrawTexsvOES(const GLshort* coords);
GL_API void GL_APIENTRY glDrawTexivOES(const GLint* coords);
GL_API void GL_APIENTRY glDrawTexxvOES(const GLfixed* coords);
GL_API void GL_APIENTRY glDrawTexfOES(GLfloat x, GLfloat y, GLfloat z, GLfloat width,
                                      GLfloat height);
GL_API void GL_APIENTRY glDrawTexfvOES(const GLfloat* coords);
#endif

#define GL_OES_extended_matrix_palette 1

#define GL_OES_framebuffer_object 1
#define GL_NONE_OES 0x0000
#define GL_FRAMEBUFFER_OES 0x8D40
#define GL_RENDERBUFFER_OES 0x8D41
#define GL_RGBA4_OES 0x8056
#define GL_RGB5_A1_OES 0x8057
#define GL_RGB565_OES 0x8D62
#define GL_DEPTH_COMPONENT16_OES 0x81A5
#define GL_STENCIL_INDEX8_OES 0x8D48
#define GL_RENDERBUFFER_WIDTH_OES 0x8D42
#define GL_RENDERBUFFER_HEIGHT_OES 0x8D43
#define GL_RENDERBUFFER_INTERNAL_FORMAT_OES 0x8D44
#define GL_RENDERBUFFER_RED_SIZE_OES 0x8D50
#define GL_RENDERBUFFER_GREEN_SIZE_OES 0x8D51
#define GL_RENDERBUFFER_BLUE_SIZE_OES 0x8D52
#define GL_RENDERBUFFER_ALPHA_SIZE_OES 0x8D53
#define GL_RENDERBUFFER_DEPTH_SIZE_OES 0x8D54
#define GL_RENDERBUFFER_STENCIL_SIZE_OES 0x8D55
#define GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_OES 0x8CD0
#define GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_OES 0x8CD1
#define GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL_OES 0x8CD2
#define GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE_OES 0x8CD3
#define GL_COLOR_ATTACHMENT0_OES 0x8CE0
#define GL_DEPTH_ATTACHMENT_OES 0x8D00
#define GL_STENCIL_ATTACHMENT_OES 0x8D20
#define GL_FRAMEBUFFER_COMPLETE_OES 0x8CD5
#define GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_OES 0x8CD6
#define GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_OES 0x8CD7
#define GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_OES 0x8CD9
#define GL_FRAMEBUFFER_UNSUPPORTED_OES 0x8CDD
#define GL_FRAMEBUFFER_BINDING_OES 0x8CA6
#define GL_RENDERBUFFER_BINDING_OES 0x8CA7
#define GL_MAX_RENDERBUFFER_SIZE_OES 0x84E8
#define GL_INVALID_FRAMEBUFFER_OPERATION_OES 0x0506
#define GL_FRAMEBUFFER_INCOMPLETE_FORMATS_OES 0x8CDA
typedef GLboolean(GL_APIENTRYP PFNGLISRENDERBUFFEROESPROC)(GLuint renderbuffer);
typedef void(GL_APIENTRYP PFNGLBINDRENDERBUFFEROESPROC)(GLenum target, GLuint renderbuffer);
typedef void(GL_APIENTRYP PFNGLDELETERENDERBUFFERSOESPROC)(GLsizei n, const GLuint* renderbuffers);
typedef void(GL_APIENTRYP PFNGLGENRENDERBUFFERSOESPROC)(GLsizei n, GLuint* renderbuffers);
typedef void(GL_APIENTRYP PFNGLRENDERBUFFERSTORAGEOESPROC)(GLenum target, GLenum internalformat,
                                                           GLsizei width, GLsizei height);
typedef void(GL_APIENTRYP PFNGLGETRENDERBUFFERPARAMETERIVOESPROC)(GLenum target, GLenum pname,
                                                                  GLint* params);
typedef GLboolean(GL_APIENTRYP PFNGLISFRAMEBUFFEROESPROC)(GLuint framebuffer);
typedef void(GL_APIENTRYP PFNGLBINDFRAMEBUFFEROESPROC)(GLenum target, GLuint framebuffer);
typedef void(GL_APIENTRYP PFNGLDELETEFRAMEBUFFERSOESPROC)(GLsizei n, const GLuint* framebuffers);
typedef void(GL_APIENTRYP PFNGLGENFRAMEBUFFERSOESPROC)(GLsizei n, GLuint* framebuffers);
typedef GLenum(GL_APIENTRYP PFNGLCHECKFRAMEBUFFERSTATUSOESPROC)(GLenum target);
typedef void(GL_APIENTRYP PFNGLFRAMEBUFFERRENDERBUFFEROESPROC)(GLenum target, GLenum attachment,
                                                               GLenum renderbuffertarget,
                                                               GLuint renderbuffer);
typedef void(GL_APIENTRYP PFNGLFRAMEBUFFERTEXTURE2DOESPROC)(GLenum target, GLenum attachment,
                                                            GLenum textarget, GLuint texture,
                                                            GLint level);
typedef void(GL_APIENTRYP PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVOESPROC)(GLenum target,
                                                                           GLenum attachment,
                                                                           GLenum pname,
                                                                           GLint* params);
typedef void(GL_APIENTRYP PFNGLGENERATEMIPMAPOESPROC)(GLenum target);
typedef void(GL_APIENTRYP PFNGLFRAMEBUFFERTEXTURE3DOESPROC)(GLenum target, GLenum attachment,
                                                            GLenum textarget, GLuint texture,
                                                            GLint level, GLint zoffset);
#ifdef GL_GLEXT_PROTOTYPES
GL_API GLboolean GL_APIENTRY glIsRenderbufferOES(GLuint renderbuffer);
GL_API void GL_APIENTRY glBindRenderbufferOES(GLenum target, GLuint renderbuffer);
GL_API void GL_APIENTRY glDeleteRenderbuffersOES(GLsizei n, const GLuint* renderbuffers);
GL_API void GL_APIENTRY glGenRenderbuffersOES(GLsizei n, GLuint* renderbuffers);
GL_API void GL_APIENTRY glRenderbufferStorageOES(GLenum target, GLenum internalformat,
                                                 GLsizei width, GLsizei height);
GL_API void GL_APIENTRY glGetRenderbufferParameterivOES(GLenum target, GLenum pname, GLint* params);
GL_API GLboolean GL_APIENTRY glIsFramebufferOES(GLuint framebuffer);
GL_API void GL_APIENTRY glBindFramebufferOES(GLenum target, GLuint framebuffer);
GL_API void GL_APIENTRY glDeleteFramebuffersOES(GLsizei n, const GLuint* framebuffers);
GL_API void GL_APIENTRY glGenFramebuffersOES(GLsizei n, GLuint* framebuffers);
GL_API GLenum GL_APIENTRY glCheckFramebufferStatusOES(GLenum target);
GL_API void GL_APIENTRY glFramebufferRenderbufferOES(GLenum target, GLenum attachment,
                                                     GLenum renderbuffertarget,
                                                     GLuint renderbuffer);
GL_API void GL_APIENTRY glFramebufferTexture2DOES(GLenum target, GLenum attachment,
                                                  GLenum textarget, GLuint texture, GLint level);
GL_API void GL_APIENTRY glGetFramebufferAttachmentParameterivOES(GLenum target, GLenum attachment,
                                                                 GLenum pname, GLint* params);
GL_API void GL_APIENTRY glGenerateMipmapOES(GLenum target);
GL_API void GL_APIENTRY glFramebufferTexture3DOES(GLenum target, GLenum attachment,
                                                  GLenum textarget, GLuint texture, GLint level,
                                                  GLint zoffset);
#endif

#define GL_OES_matrix_palette 1
#define GL_MAX_VERTEX_UNITS_OES 0x86A4
#define GL_MAX_PALETTE_MATRICES_OES 0x8842
#define GL_MATRIX_PALETTE_OES 0x8840
#define GL_CURRENT_PALETTE_MATRIX_OES 0x8843
#define GL_MATRIX_INDEX_ARRAY_OES 0x8844
#define GL_MATRIX_INDEX_ARRAY_SIZE_OES 0x8846
#define GL_MATRIX_INDEX_ARRAY_TYPE_OES 0x8847
#define GL_MATRIX_INDEX_ARRAY_STRIDE_OES 0x8848
#define GL_MATRIX_INDEX_ARRAY_POINTER_OES 0x8849
#define GL_MATRIX_INDEX_ARRAY_BUFFER_BINDING_OES 0x8B9E
#define GL_WEIGHT_ARRAY_OES 0x86AD
#define GL_WEIGHT_ARRAY_TYPE_OES 0x86A9
#define GL_WEIGHT_ARRAY_STRIDE_OES 0x86AA
#define GL_WEIGHT_ARRAY_SIZE_OES 0x86AB
#define GL_WEIGHT_ARRAY_POINTER_OES 0x86AC
#define GL_WEIGHT_ARRAY_BUFFER_BINDING_OES 0x889E
typedef void(GL_APIENTRYP PFNGLCURRENTPALETTEMATRIXOESPROC)(GLuint index);
typedef void(GL_APIENTRYP PFNGLLOADPALETTEFROMMODELVIEWMATRIXOESPROC)(void);
typedef void(GL_APIENTRYP PFNGLMATRIXINDEXPOINTEROESPROC)(GLint size, GLenum type, GLsizei stride,
                                                          const void* pointer);
typedef void(GL_APIENTRYP PFNGLWEIGHTPOINTEROESPROC)(GLint size, GLenum type, GLsizei stride,
                                                     const void* pointer);
#ifdef GL_GLEXT_PROTOTYPES
GL_API void GL_APIENTRY glCurrentPaletteMatrixOES(GLuint index);
GL_API void GL_APIENTRY glLoadPaletteFromModelViewMatrixOES(void);
GL_API void GL_APIENTRY glMatrixIndexPointerOES(GLint size, GLenum type, GLsizei stride,
                                                const void* pointer);
GL_API void GL_APIENTRY glWeightPointerOES(GLint size, GLenum type, GLsizei stride,
                                           const void* pointer);
#endif

#define GL_OES_stencil_wrap 1
#define GL_INCR_WRAP_OES 0x8507
#define GL_DECR_WRAP_OES 0x8508

#define GL_OES_texture_cube_map 1
#define GL_TEXTURE_GEN_MODE_OES 0x2500
#define GL_NORMAL_MAP_OES 0x8511
#define GL_REFLECTION_MAP_OES 0x8512
#define GL_TEXTURE_CUBE_MAP_OES 0x8513
#define GL_TEXTURE_BINDING_CUBE_MAP_OES 0x8514
#define GL_TEXTURE_CUBE_MAP_POSITIVE_X_OES 0x8515
#define GL_TEXTURE_CUBE_MAP_NEGATIVE_X_OES 0x8516
#define GL_TEXTURE_CUBE_MAP_POSITIVE_Y_OES 0x8517
#define GL_TEXTURE_CUBE_MAP_NEGATIVE_Y_OES 0x8518
#define GL_TEXTURE_CUBE_MAP_POSITIVE_Z_OES 0x8519
#define GL_TEXTURE_CUBE_MAP_NEGATIVE_Z_OES 0x851A
#define GL_MAX_CUBE_MAP_TEXTURE_SIZE_OES 0x851C
#define GL_TEXTURE_GEN_STR_OES 0x8D60
typedef void(GL_APIENTRYP PFNGLTEXGENFOESPROC)(GLenum coord, GLenum pname, GLfloat param);
typedef void(GL_APIENTRYP PFNGLTEXGENFVOESPROC)(GLenum coord, GLenum pname, const GLfloat* params);
typedef void(GL_APIENTRYP PFNGLTEXGENIOESPROC)(GLenum coord, GLenum pname, GLint param);
typedef void(GL_APIENTRYP PFNGLTEXGENIVOESPROC)(GLenum coord, GLenum pname, const GLint* params);
typedef void(GL_APIENTRYP PFNGLTEXGENXOESPROC)(GLenum coord, GLenum pname, GLfixed param);
typedef void(GL_APIENTRYP PFNGLTEXGENXVOESPROC)(GLenum coord, GLenum pname, const GLfixed* params);
typedef void(GL_APIENTRYP PFNGLGETTEXGENFVOESPROC)(GLenum coord, GLenum pname, GLfloat* params);
typedef void(GL_APIENTRYP PFNGLGETTEXGENIVOESPROC)(GLenum coord, GLenum pname, GLint* params);
typedef void(GL_APIENTRYP PFNGLGETTEXGENXVOESPROC)(GLenum coord, GLenum pname, GLfixed* params);
#ifdef GL_GLEXT_PROTOTYPES
GL_API void GL_APIENTRY glTexGenfOES(GLenum coord, GLenum pname, GLfloat param);
GL_API void GL_APIENTRY glTexGenfvOES(GLenum coord, GLenum pname, const GLfloat* params);
GL_API void GL_APIENTRY glTexGeniOES(GLenum coord, GLenum pname, GLint param);
GL_API void GL_APIENTRY glTexGenivOES(GLenum coord, GLenum pname, const GLint* params);
GL_API void GL_APIENTRY glTexGenxOES(GLenum coord, GLenum pname, GLfixed param);
GL_API void GL_APIENTRY glTexGenxvOES(GLenum coord, GLenum pname, const GLfixed* params);
GL_API void GL_APIENTRY glGetTexGenfvOES(GLenum coord, GLenum pname, GLfloat* params);
GL_API void GL_APIENTRY glGetTexGenivOES(GLenum coord, GLenum pname, GLint* params);
GL_API void GL_APIENTRY glGetTexGenxvOES(GLenum coord, GLenum pname, GLfixed* params);
#endif

#define GL_OES_texture_env_crossbar 1

#define GL_OES_texture_mirrored_repeat 1
#define GL_MIRRORED_REPEAT_OES 0x8370

#define GL_EXT_blend_minmax 1
#define GL_MIN_EXT 0x8007
#define GL_MAX_EXT 0x8008

#define GL_TVX_compressed_KTC_texture 1
#define GL_KTC_RGBA_INTERPOLATED_ALPHA_TVX 0x87EE
#define GL_KTC_RGB_TVX 0x8C92
#define GL_KTC_RGBA_EXPLICIT_ALPHA_TVX 0x8C93

#define GL_TVX_compressed_NRX_texture 1
#define GL_NRX_X_TVX 0x87F9
#define GL_NRX_XY_TVX 0x87FA

#define GL_TVX_performance_monitor 1
#define GL_COUNTER_TYPE_TVX 0x8BC0
#define GL_COUNTER_RANGE_TVX 0x8BC1
#define GL_UNSIGNED_INT64_TVX 0x8BC2
#define GL_PERCENTAGE_TVX 0x8BC3
#define GL_PERFMON_RESULT_AVAILABLE_TVX 0x8BC4
#define GL_PERFMON_RESULT_SIZE_TVX 0x8BC5
#define GL_PERFMON_RESULT_TVX 0x8BC6
#define GL_PERFMON_GLOBAL_MODE_TVX 0x8FA0
typedef void(GL_APIENTRYP PFNGLGETPERFMONITORGROUPSTVXPROC)(GLint* numGroups, GLsizei groupsSize,
                                                            GLuint* groups);
typedef void(GL_APIENTRYP PFNGLGETPERFMONITORCOUNTERSTVXPROC)(GLuint group, GLint* numCounters,
                                                              GLint* maxActiveCounters,
                                                              GLsizei counterSize,
                                                              GLuint* counters);
typedef void(GL_APIENTRYP PFNGLGETPERFMONITORGROUPSTRINGTVXPROC)(GLuint group, GLsizei bufSize,
                                                                 GLsizei* length,
                                                                 GLchar* groupString);
typedef void(GL_APIENTRYP PFNGLGETPERFMONITORCOUNTERSTRINGTVXPROC)(GLuint group, GLuint counter,
                                                                   GLsizei bufSize, GLsizei* length,
                                                                   GLchar* counterString);
typedef void(GL_APIENTRYP PFNGLGETPERFMONITORCOUNTERINFOTVXPROC)(GLuint group, GLuint counter,
                                                                 GLenum pname, void* data);
typedef void(GL_APIENTRYP PFNGLGENPERFMONITORSTVXPROC)(GLsizei n, GLuint* monitors);
typedef void(GL_APIENTRYP PFNGLDELETEPERFMONITORSTVXPROC)(GLsizei n, const GLuint* monitors);
typedef void(GL_APIENTRYP PFNGLSELECTPERFMONITORCOUNTERSTVXPROC)(GLuint monitor, GLboolean enable,
                                                                 GLuint group, GLint numCounters,
                                                                 const GLuint* counterList);
typedef void(GL_APIENTRYP PFNGLBEGINPERFMONITORTVXPROC)(GLuint monitor);
typedef void(GL_APIENTRYP PFNGLENDPERFMONITORTVXPROC)(GLuint monitor);
typedef void(GL_APIENTRYP PFNGLGETPERFMONITORCOUNTERDATATVXPROC)(GLuint monitor, GLenum pname,
                                                                 GLsizei dataSize, GLuint* data,
                                                                 GLint* bytesWritten);
#ifdef GL_GLEXT_PROTOTYPES
GL_API void GL_APIENTRY glGetPerfMonitorGroupsTVX(GLint* numGroups, GLsizei groupsSize,
                                                  GLuint* groups);
GL_API void GL_APIENTRY glGetPerfMonitorCountersTVX(GLuint group, GLint* numCounters,
                                                    GLint* maxActiveCounters, GLsizei counterSize,
                                                    GLuint* counters);
GL_API void GL_APIENTRY glGetPerfMonitorGroupStringTVX(GLuint group, GLsizei bufSize,
                                                       GLsizei* length, GLchar* groupString);
GL_API void GL_APIENTRY glGetPerfMonitorCounterStringTVX(GLuint group, GLuint counter,
                                                         GLsizei bufSize, GLsizei* length,
                                                         GLchar* counterString);
GL_API void GL_APIENTRY glGetPerfMonitorCounterInfoTVX(GLuint group, GLuint counter, GLenum pname,
                                                       void* data);
GL_API void GL_APIENTRY glGenPerfMonitorsTVX(GLsizei n, GLuint* monitors);
GL_API void GL_APIENTRY glDeletePerfMonitorsTVX(GLsizei n, const GLuint* monitors);
GL_API void GL_APIENTRY glSelectPerfMonitorCountersTVX(GLuint monitor, GLboolean enable,
                                                       GLuint group, GLint numCounters,
                                                       const GLuint* counterList);
GL_API void GL_APIENTRY glBeginPerfMonitorTVX(GLuint monitor);
GL_API void GL_APIENTRY glEndPerfMonitorTVX(GLuint monitor);
GL_API void GL_APIENTRY glGetPerfMonitorCounterDataTVX(GLuint monitor, GLenum pname,
                                                       GLsizei dataSize, GLuint* data,
                                                       GLint* bytesWritten);
#endif

/* Matrix hints; the hint is ignored */
typedef void(GL_APIENTRYP PFNGLLOADMATRIXFWITHHINTKYXPROC)(const GLfloat* m, GLenum hint);
typedef void(GL_APIENTRYP PFNGLMULTMATRIXFWITHHINTKYXPROC)(const GLfloat* m, GLenum hint);
#ifdef GL_GLEXT_PROTOTYPES
GL_API void GL_APIENTRY glLoadMatrixfWithHintKYX(const GLfloat* m, GLenum hint);
GL_API void GL_APIENTRY glMultMatrixfWithHintKYX(const GLfloat* m, GLenum hint);
#endif

/* A capability that scales the alpha of per-vertex colours, and the query for its factor */
#define GL_ALPHA_FACTOR_KYX 0x8C9F
#define GL_ALPHA_FACTOR_VALUE_KYX 0x998D
typedef void(GL_APIENTRYP PFNGLALPHAFACTORFKYXPROC)(GLfloat factor);
#ifdef GL_GLEXT_PROTOTYPES
GL_API void GL_APIENTRY glAlphaFactorfKYX(GLfloat factor);
#endif

/* Fog by a coordinate in place of the eye distance */
#define GL_FOG_COORDINATE_SOURCE 0x8450
#define GL_FOG_COORDINATE 0x8451
#define GL_FRAGMENT_DEPTH 0x8452
typedef void(GL_APIENTRYP PFNGLFOGCOORDFPROC)(GLfloat coord);
#ifdef GL_GLEXT_PROTOTYPES
GL_API void GL_APIENTRY glFogCoordf(GLfloat coord);
#endif

/* Object inspection and overrides for profiling tools */
#define GL_TEXTURE_WIDTH_TVX 0x8BD2
#define GL_TEXTURE_HEIGHT_TVX 0x8BD3
#define GL_TEXTURE_DEPTH_TVX 0x8BD4
#define GL_TEXTURE_INTERNAL_FORMAT_TVX 0x8BD5
#define GL_TEXTURE_FORMAT_TVX 0x8BD6
#define GL_TEXTURE_TYPE_TVX 0x8BD7
#define GL_TEXTURE_IMAGE_VALID_TVX 0x8BD8
#define GL_TEXTURE_NUM_LEVELS_TVX 0x8BD9
#define GL_TEXTURE_TARGET_TVX 0x8BDA
#define GL_TEXTURE_OBJECT_VALID_TVX 0x8BDB
#define GL_STATE_RESTORE_TVX 0x8BDC
typedef void(GL_APIENTRYP PFNGLGETTEXSUBIMAGEKYXPROC)(GLenum target, GLint level, GLint xoffset,
                                                      GLint yoffset, GLint zoffset, GLsizei width,
                                                      GLsizei height, GLsizei depth, GLenum format,
                                                      GLenum type, void* pixels);
typedef void(GL_APIENTRYP PFNGLGETBUFFERPOINTERVKYXPROC)(GLenum target, void** params);
typedef void(GL_APIENTRYP PFNGLGETTEXTURESTVXPROC)(GLuint* textures, GLint maxTextures,
                                                   GLint* numTextures);
typedef void(GL_APIENTRYP PFNGLGETBUFFERSTVXPROC)(GLuint* buffers, GLint maxBuffers,
                                                  GLint* numBuffers);
typedef void(GL_APIENTRYP PFNGLGETRENDERBUFFERSTVXPROC)(GLuint* renderbuffers,
                                                        GLint maxRenderbuffers,
                                                        GLint* numRenderbuffers);
typedef void(GL_APIENTRYP PFNGLGETFRAMEBUFFERSTVXPROC)(GLuint* framebuffers, GLint maxFramebuffers,
                                                       GLint* numFramebuffers);
typedef void(GL_APIENTRYP PFNGLGETSHADERSTVXPROC)(GLuint* shaders, GLint maxShaders,
                                                  GLint* numShaders);
typedef void(GL_APIENTRYP PFNGLGETPROGRAMSTVXPROC)(GLuint* programs, GLint maxPrograms,
                                                   GLint* numPrograms);
typedef GLboolean(GL_APIENTRYP PFNGLISPROGRAMBINARYTVXPROC)(GLuint program);
typedef void(GL_APIENTRYP PFNGLGETTEXLEVELPARAMETERIVTVXPROC)(GLuint texture, GLenum face,
                                                              GLint level, GLenum pname,
                                                              GLint* params);
typedef void(GL_APIENTRYP PFNGLTEXOBJECTSTATEOVERRIDEITVXPROC)(GLenum target, GLenum pname,
                                                               GLint param);
#ifdef GL_GLEXT_PROTOTYPES
GL_API void GL_APIENTRY glGetTexSubImageKYX(GLenum target, GLint level, GLint xoffset,
                                            GLint yoffset, GLint zoffset, GLsizei width,
                                            GLsizei height, GLsizei depth, GLenum format,
                                            GLenum type, void* pixels);
GL_API void GL_APIENTRY glGetBufferPointervKYX(GLenum target, void** params);
GL_API void GL_APIENTRY glGetTexturesTVX(GLuint* textures, GLint maxTextures, GLint* numTextures);
GL_API void GL_APIENTRY glGetBuffersTVX(GLuint* buffers, GLint maxBuffers, GLint* numBuffers);
GL_API void GL_APIENTRY glGetRenderbuffersTVX(GLuint* renderbuffers, GLint maxRenderbuffers,
                                              GLint* numRenderbuffers);
GL_API void GL_APIENTRY glGetFramebuffersTVX(GLuint* framebuffers, GLint maxFramebuffers,
                                             GLint* numFramebuffers);
GL_API void GL_APIENTRY glGetShadersTVX(GLuint* shaders, GLint maxShaders, GLint* numShaders);
GL_API void GL_APIENTRY glGetProgramsTVX(GLuint* programs, GLint maxPrograms, GLint* numPrograms);
GL_API GLboolean GL_APIENTRY glIsProgramBinaryTVX(GLuint program);
GL_API void GL_APIENTRY glGetTexLevelParameterivTVX(GLuint texture, GLenum face, GLint level,
                                                    GLenum pname, GLint* params);
GL_API void GL_APIENTRY glTexObjectStateOverrideiTVX(GLenum target, GLenum pname, GLint param);
#endif

#ifdef __cplusplus
}
#endif

#endif
