/* OpenGL ES 2.0 extensions. Define GL_GLEXT_PROTOTYPES to have their entry points declared. */
#ifndef K17_GLES2_GL2EXT_H
#define K17_GLES2_GL2EXT_H

#include <GLES2/gl2.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void* GLeglImageOES;

#define GL_OES_compressed_ETC1_RGB8_texture 1
#define GL_ETC1_RGB8_OES 0x8D64

#define GL_OES_compressed_paletted_texture 1
#define GL_PALETTE4_RGB8_OES 0x8B90
#define GL_PALETTE4_RGBA8_OES 0x8B91
#define GL_PALETTE4_R5_G6_B5_OES 0x8B92
#define GL_PALETTE4_RGBA4_OES 0x8B93
#define GL_PALETTE4_RGB5_A1_OES 0x8B94
#define GL_PALETTE8_RGB8_OES 0x8B95
#define GL_PALETTE8_RGBA8_OES 0x8B96
#define GL_PALETTE8_R5_G6_B5_OES 0x8B97
#define GL_PALETTE8_RGBA4_OES 0x8B98
#define GL_PALETTE8_RGB5_A1_OES 0x8B99

#define GL_OES_depth24 1
#define GL_DEPTH_COMPONENT24_OES 0x81A6

#define GL_OES_depth_texture 1

#define GL_OES_EGL_image 1
typedef void(GL_APIENTRYP PFNGLEGLIMAGETARGETTEXTURE2DOESPROC)(GLenum target, GLeglImageOES image);
typedef void(GL_APIENTRYP PFNGLEGLIMAGETARGETRENDERBUFFERSTORAGEOESPROC)(GLenum target,
                                                                         GLeglImageOES image);
#ifdef GL_GLEXT_PROTOTYPES
GL_APICALL void GL_APIENTRY glEGLImageTargetTexture2DOES(GLenum target, GLeglImageOES image);
GL_APICALL void GL_APIENTRY glEGLImageTargetRenderbufferStorageOES(GLenum target,
                                                                   GLeglImageOES image);
#endif

#define GL_OES_element_index_uint 1

#define GL_OES_fbo_render_mipmap 1

#define GL_OES_fragment_precision_high 1

#define GL_OES_get_program_binary 1
#define GL_PROGRAM_BINARY_LENGTH_OES 0x8741
#define GL_NUM_PROGRAM_BINARY_FORMATS_OES 0x87FE
#define GL_PROGRAM_BINARY_FORMATS_OES 0x87FF
typedef void(GL_APIENTRYP PFNGLGETPROGRAMBINARYOESPROC)(GLuint program, GLsizei bufSize,
                                                        GLsizei* length, GLenum* binaryFormat,
                                                        void* binary);
typedef void(GL_APIENTRYP PFNGLPROGRAMBINARYOESPROC)(GLuint program, GLenum binaryFormat,
                                                     const void* binary, GLint length);
#ifdef GL_GLEXT_PROTOTYPES
GL_APICALL void GL_APIENTRY glGetProgramBinaryOES(GLuint program, GLsizei bufSize, GLsizei* length,
                                                  GLenum* binaryFormat, void* binary);
GL_APICALL void GL_APIENTRY glProgramBinaryOES(GLuint program, GLenum binaryFormat,
                                               const void* binary, GLint length);
#endif

#define GL_OES_mapbuffer 1
#define GL_WRITE_ONLY_OES 0x88B9
#define GL_BUFFER_ACCESS_OES 0x88BB
#define GL_BUFFER_MAPPED_OES 0x88BC
#define GL_BUFFER_MAP_POINTER_OES 0x88BD
typedef void*(GL_APIENTRYP PFNGLMAPBUFFEROESPROC)(GLenum target, GLenum access);
typedef GLboolean(GL_APIENTRYP PFNGLUNMAPBUFFEROESPROC)(GLenum target);
typedef void(GL_APIENTRYP PFNGLGETBUFFERPOINTERVOESPROC)(GLenum target, GLenum pname,
                                                         void** params);
#ifdef GL_GLEXT_PROTOTYPES
GL_APICALL void* GL_APIENTRY glMapBufferOES(GLenum target, GLenum access);
GL_APICALL GLboolean GL_APIENTRY glUnmapBufferOES(GLenum target);
GL_APICALL void GL_APIENTRY glGetBufferPointervOES(GLenum target, GLenum pname, void** params);
#endif

#define GL_OES_packed_depth_stencil 1
#define GL_DEPTH_STENCIL_OES 0x84F9
#define GL_UNSIGNED_INT_24_8_OES 0x84FA
#define GL_DEPTH24_STENCIL8_OES 0x88F0

#define GL_OES_rgb8_rgba8 1
#define GL_RGB8_OES 0x8051
#define GL_RGBA8_OES 0x8058

#define GL_OES_standard_derivatives 1
#define GL_FRAGMENT_SHADER_DERIVATIVE_HINT_OES 0x8B8B

#define GL_OES_texture_3D 1
#define GL_TEXTURE_BINDING_3D_OES 0x806A
#define GL_TEXTURE_3D_OES 0x806F
#define GL_TEXTURE_WRAP_R_OES 0x8072
#define GL_MAX_3D_TEXTURE_SIZE_OES 0x8073
#define GL_SAMPLER_3D_OES 0x8B5F
#define GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_3D_ZOFFSET_OES 0x8CD4
typedef void(GL_APIENTRYP PFNGLTEXIMAGE3DOESPROC)(GLenum target, GLint level, GLenum internalformat,
                                                  GLsizei width, GLsizei height, GLsizei depth,
                                                  GLint border, GLenum format, GLenum type,
                                                  const void* pixels);
typedef void(GL_APIENTRYP PFNGLTEXSUBIMAGE3DOESPROC)(GLenum target, GLint level, GLint xoffset,
                                                     GLint yoffset, GLint zoffset, GLsizei width,
                                                     GLsizei height, GLsizei depth, GLenum format,
                                                     GLenum type, const void* pixels);
typedef void(GL_APIENTRYP PFNGLCOPYTEXSUBIMAGE3DOESPROC)(GLenum target, GLint level, GLint xoffset,
                                                         GLint yoffset, GLint zoffset, GLint x,
                                                         GLint y, GLsizei width, GLsizei height);
typedef void(GL_APIENTRYP PFNGLCOMPRESSEDTEXIMAGE3DOESPROC)(GLenum target, GLint level,
                                                            GLenum internalformat, GLsizei width,
                                                            GLsizei height, GLsizei depth,
                                                            GLint border, GLsizei imageSize,
                                                            const void* data);
typedef void(GL_APIENTRYP PFNGLCOMPRESSEDTEXSUBIMAGE3DOESPROC)(
    GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint zoffset, GLsizei width,
    GLsizei height, GLsizei depth, GLenum format, GLsizei imageSize, const void* data);
typedef void(GL_APIENTRYP PFNGLFRAMEBUFFERTEXTURE3DOESPROC)(GLenum target, GLenum attachment,
                                                            GLenum textarget, GLuint texture,
                                                            GLint level, GLint zoffset);
#ifdef GL_GLEXT_PROTOTYPES
GL_APICALL void GL_APIENTRY glTexImage3DOES(GLenum target, GLint level, GLenum internalformat,
                                            GLsizei width, GLsizei height, GLsizei depth,
                                            GLint border, GLenum format, GLenum type,
                                            const void* pixels);
GL_APICALL void GL_APIENTRY glTexSubImage3DOES(GLenum target, GLint level, GLint xoffset,
                                               GLint yoffset, GLint zoffset, GLsizei width,
                                               GLsizei height, GLsizei depth, GLenum format,
                                               GLenum type, const void* pixels);
GL_APICALL void GL_APIENTRY glCopyTexSubImage3DOES(GLenum target, GLint level, GLint xoffset,
                                                   GLint yoffset, GLint zoffset, GLint x, GLint y,
                                                   GLsizei width, GLsizei height);
GL_APICALL void GL_APIENTRY glCompressedTexImage3DOES(GLenum target, GLint level,
                                                      GLenum internalformat, GLsizei width,
                                                      GLsizei height, GLsizei depth, GLint border,
                                                      GLsizei imageSize, const void* data);
GL_APICALL void GL_APIENTRY glCompressedTexSubImage3DOES(GLenum target, GLint level, GLint xoffset,
                                                         GLint yoffset, GLint zoffset,
                                                         GLsizei width, GLsizei height,
                                                         GLsizei depth, GLenum format,
                                                         GLsizei imageSize, const void* data);
GL_APICALL void GL_APIENTRY glFramebufferTexture3DOES(GLenum target, GLenum attachment,
                                                      GLenum textarget, GLuint texture, GLint level,
                                                      GLint zoffset);
#endif

#define GL_OES_texture_float 1

#define GL_OES_texture_half_float 1
#define GL_HALF_FLOAT_OES 0x8D61

#define GL_OES_texture_half_float_linear 1

#define GL_OES_texture_npot 1

#define GL_OES_vertex_half_float 1

#define GL_OES_vertex_type_10_10_10_2 1
#define GL_UNSIGNED_INT_10_10_10_2_OES 0x8DF6
#define GL_INT_10_10_10_2_OES 0x8DF7

#define GL_EXT_bgra 1
#define GL_BGR_EXT 0x80E0
#define GL_BGRA_EXT 0x80E1

#define GL_EXT_blend_minmax 1
#define GL_MIN_EXT 0x8007
#define GL_MAX_EXT 0x8008

#define GL_EXT_texture_filter_anisotropic 1
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#define GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT 0x84FF

#define GL_EXT_texture_type_2_10_10_10_REV 1
#define GL_UNSIGNED_INT_2_10_10_10_REV_EXT 0x8368

#define GL_NV_fence 1
#define GL_ALL_COMPLETED_NV 0x84F2
#define GL_FENCE_STATUS_NV 0x84F3
#define GL_FENCE_CONDITION_NV 0x84F4
typedef void(GL_APIENTRYP PFNGLGENFENCESNVPROC)(GLsizei n, GLuint* fences);
typedef void(GL_APIENTRYP PFNGLDELETEFENCESNVPROC)(GLsizei n, const GLuint* fences);
typedef void(GL_APIENTRYP PFNGLSETFENCENVPROC)(GLuint fence, GLenum condition);
typedef GLboolean(GL_APIENTRYP PFNGLTESTFENCENVPROC)(GLuint fence);
typedef void(GL_APIENTRYP PFNGLFINISHFENCENVPROC)(GLuint fence);
typedef GLboolean(GL_APIENTRYP PFNGLISFENCENVPROC)(GLuint fence);
typedef void(GL_APIENTRYP PFNGLGETFENCEIVNVPROC)(GLuint fence, GLenum pname, GLint* params);
#ifdef GL_GLEXT_PROTOTYPES
GL_APICALL void GL_APIENTRY glGenFencesNV(GLsizei n, GLuint* fences);
GL_APICALL void GL_APIENTRY glDeleteFencesNV(GLsizei n, const GLuint* fences);
GL_APICALL void GL_APIENTRY glSetFenceNV(GLuint fence, GLenum condition);
GL_APICALL GLboolean GL_APIENTRY glTestFenceNV(GLuint fence);
GL_APICALL void GL_APIENTRY glFinishFenceNV(GLuint fence);
GL_APICALL GLboolean GL_APIENTRY glIsFenceNV(GLuint fence);
GL_APICALL void GL_APIENTRY glGetFenceivNV(GLuint fence, GLenum pname, GLint* params);
#endif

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
GL_APICALL void GL_APIENTRY glGetPerfMonitorGroupsTVX(GLint* numGroups, GLsizei groupsSize,
                                                      GLuint* groups);
GL_APICALL void GL_APIENTRY glGetPerfMonitorCountersTVX(GLuint group, GLint* numCounters,
                                                        GLint* maxActiveCounters,
                                                        GLsizei counterSize, GLuint* counters);
GL_APICALL void GL_APIENTRY glGetPerfMonitorGroupStringTVX(GLuint group, GLsizei bufSize,
                                                           GLsizei* length, GLchar* groupString);
GL_APICALL void GL_APIENTRY glGetPerfMonitorCounterStringTVX(GLuint group, GLuint counter,
                                                             GLsizei bufSize, GLsizei* length,
                                                             GLchar* counterString);
GL_APICALL void GL_APIENTRY glGetPerfMonitorCounterInfoTVX(GLuint group, GLuint counter,
                                                           GLenum pname, void* data);
GL_APICALL void GL_APIENTRY glGenPerfMonitorsTVX(GLsizei n, GLuint* monitors);
GL_APICALL void GL_APIENTRY glDeletePerfMonitorsTVX(GLsizei n, const GLuint* monitors);
GL_APICALL void GL_APIENTRY glSelectPerfMonitorCountersTVX(GLuint monitor, GLboolean enable,
                                                           GLuint group, GLint numCounters,
                                                           const GLuint* counterList);
GL_APICALL void GL_APIENTRY glBeginPerfMonitorTVX(GLuint monitor);
GL_APICALL void GL_APIENTRY glEndPerfMonitorTVX(GLuint monitor);
GL_APICALL void GL_APIENTRY glGetPerfMonitorCounterDataTVX(GLuint monitor, GLenum pname,
                                                           GLsizei dataSize, GLuint* data,
                                                           GLint* bytesWritten);
#endif

#define GL_TVX_program_binary_K10 1
#define GL_K10_BINARY_TVX 0x8740

#define GL_TVX_tiled_rendering 1
typedef void(GL_APIENTRYP PFNGLACTIVATETILETVXPROC)(GLint x, GLint y, GLsizei width, GLsizei height,
                                                    GLbitfield preserveMask);
typedef void(GL_APIENTRYP PFNGLENDTILINGTVXPROC)(GLbitfield preserveMask);
#ifdef GL_GLEXT_PROTOTYPES
GL_APICALL void GL_APIENTRY glActivateTileTVX(GLint x, GLint y, GLsizei width, GLsizei height,
                                              GLbitfield preserveMask);
GL_APICALL void GL_APIENTRY glEndTilingTVX(GLbitfield preserveMask);
#endif

/* Write-only rendering: a capability that trades depth, stencil and blending for speed */
#define GL_WRITEONLY_RENDERING_TVX 0x8823

/* YUV textures */
#define GL_TEXTURE_YUV_TVX 0x8820
#define GL_TEXTURE_BINDING_YUV_TVX 0x8821
#define GL_YUV_TVX 0x8BC7
#define GL_YUYV_TVX 0x8BC8
#define GL_UYVY_TVX 0x8BC9
#define GL_YUV_420_3PLANE_TVX 0x8BCA
#define GL_YUV_420_2PLANE_TVX 0x8BCB
#define GL_YUV_422_2PLANE_TVX 0x8BCC
#define GL_SAMPLER_2D_YUYV_TVX 0x8BCD
#define GL_SAMPLER_2D_UYVY_TVX 0x8BCE
#define GL_SAMPLER_2D_YUV_420_3PLANE_TVX 0x8BCF
#define GL_SAMPLER_2D_YUV_420_2PLANE_TVX 0x8BD0
#define GL_SAMPLER_2D_YUV_422_2PLANE_TVX 0x8BD1

/* Fixed-function state, on which OpenGL ES 1.1 is built */
#define GL_FOG_COLOR 0x0B66
#define GL_ALPHA_TEST 0x0BC0
#define GL_ALPHA_TEST_FUNC 0x0BC1
#define GL_ALPHA_TEST_REF 0x0BC2
#define GL_LOGIC_OP_MODE 0x0BF0
#define GL_COLOR_LOGIC_OP 0x0BF2
#define GL_CLEAR 0x1500
#define GL_AND 0x1501
#define GL_AND_REVERSE 0x1502
#define GL_COPY 0x1503
#define GL_AND_INVERTED 0x1504
#define GL_NOOP 0x1505
#define GL_XOR 0x1506
#define GL_OR 0x1507
#define GL_NOR 0x1508
#define GL_EQUIV 0x1509
#define GL_OR_REVERSE 0x150B
#define GL_COPY_INVERTED 0x150C
#define GL_OR_INVERTED 0x150D
#define GL_NAND 0x150E
#define GL_SET 0x150F
#define GL_MULTISAMPLE 0x809D
#define GL_TEXTURE_COMPRESSION_HINT 0x84EF
typedef void(GL_APIENTRYP PFNGLALPHAFUNCTVXPROC)(GLenum func, GLclampf ref);
typedef void(GL_APIENTRYP PFNGLLOGICOPTVXPROC)(GLenum opcode);
typedef void(GL_APIENTRYP PFNGLFOGFVTVXPROC)(GLenum pname, const GLfloat* params);
typedef void(GL_APIENTRYP PFNGLGETFIXEDVTVXPROC)(GLenum pname, GLfixed* params);
#ifdef GL_GLEXT_PROTOTYPES
GL_APICALL void GL_APIENTRY glAlphaFuncTVX(GLenum func, GLclampf ref);
GL_APICALL void GL_APIENTRY glLogicOpTVX(GLenum opcode);
GL_APICALL void GL_APIENTRY glFogfvTVX(GLenum pname, const GLfloat* params);
GL_APICALL void GL_APIENTRY glGetFixedvTVX(GLenum pname, GLfixed* params);
#endif

/* Driver controls, by index or as these capabilities */
#define GL_INFINITE_FAST_DRIVER_BRNC 0x8880
#define GL_INFINITE_FAST_HARDWARE_BRNC 0x8881
#define GL_POWERFLAGS_OVERRIDE_BRNC 0x8882
#define GL_AUTO_TEX_COMPRESSION_BRNC 0x8883
typedef void(GL_APIENTRYP PFNGLGETDRIVERCONTROLSBRNCPROC)(GLint* num, GLsizei size,
                                                          GLuint* driverControls);
typedef void(GL_APIENTRYP PFNGLGETDRIVERCONTROLSTRINGBRNCPROC)(GLuint driverControl,
                                                               GLsizei bufSize, GLsizei* length,
                                                               GLchar* driverControlString);
typedef void(GL_APIENTRYP PFNGLENABLEDRIVERCONTROLBRNCPROC)(GLuint driverControl);
typedef void(GL_APIENTRYP PFNGLDISABLEDRIVERCONTROLBRNCPROC)(GLuint driverControl);
#ifdef GL_GLEXT_PROTOTYPES
GL_APICALL void GL_APIENTRY glGetDriverControlsBRNC(GLint* num, GLsizei size,
                                                    GLuint* driverControls);
GL_APICALL void GL_APIENTRY glGetDriverControlStringBRNC(GLuint driverControl, GLsizei bufSize,
                                                         GLsizei* length,
                                                         GLchar* driverControlString);
GL_APICALL void GL_APIENTRY glEnableDriverControlBRNC(GLuint driverControl);
GL_APICALL void GL_APIENTRY glDisableDriverControlBRNC(GLuint driverControl);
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
typedef void(GL_APIENTRYP PFNGLGETTEXLEVELPARAMETERIVTVXPROC)(GLuint texture, GLenum face,
                                                              GLint level, GLenum pname,
                                                              GLint* params);
typedef void(GL_APIENTRYP PFNGLTEXOBJECTSTATEOVERRIDEITVXPROC)(GLenum target, GLenum pname,
                                                               GLint param);
typedef void(GL_APIENTRYP PFNGLGETBUFFERSTVXPROC)(GLuint* buffers, GLint maxBuffers,
                                                  GLint* numBuffers);
typedef void(GL_APIENTRYP PFNGLGETFRAMEBUFFERSTVXPROC)(GLuint* framebuffers, GLint maxFramebuffers,
                                                       GLint* numFramebuffers);
typedef void(GL_APIENTRYP PFNGLGETPROGRAMSTVXPROC)(GLuint* programs, GLint maxPrograms,
                                                   GLint* numPrograms);
typedef void(GL_APIENTRYP PFNGLGETRENDERBUFFERSTVXPROC)(GLuint* renderbuffers,
                                                        GLint maxRenderbuffers,
                                                        GLint* numRenderbuffers);
typedef void(GL_APIENTRYP PFNGLGETSHADERSTVXPROC)(GLuint* shaders, GLint maxShaders,
                                                  GLint* numShaders);
typedef void(GL_APIENTRYP PFNGLGETTEXTURESTVXPROC)(GLuint* textures, GLint maxTextures,
                                                   GLint* numTextures);
typedef void(GL_APIENTRYP PFNGLGETPROGRAMBINARYSOURCETVXPROC)(GLuint program, GLenum shadertype,
                                                              GLchar* source, GLint* length);
typedef GLboolean(GL_APIENTRYP PFNGLISPROGRAMBINARYTVXPROC)(GLuint program);
typedef void(GL_APIENTRYP PFNGLGETBUFFERPOINTERVKYXPROC)(GLenum target, void** params);
#ifdef GL_GLEXT_PROTOTYPES
GL_APICALL void GL_APIENTRY glGetTexSubImageKYX(GLenum target, GLint level, GLint xoffset,
                                                GLint yoffset, GLint zoffset, GLsizei width,
                                                GLsizei height, GLsizei depth, GLenum format,
                                                GLenum type, void* pixels);
GL_APICALL void GL_APIENTRY glGetTexLevelParameterivTVX(GLuint texture, GLenum face, GLint level,
                                                        GLenum pname, GLint* params);
GL_APICALL void GL_APIENTRY glTexObjectStateOverrideiTVX(GLenum target, GLenum pname, GLint param);
GL_APICALL void GL_APIENTRY glGetBuffersTVX(GLuint* buffers, GLint maxBuffers, GLint* numBuffers);
GL_APICALL void GL_APIENTRY glGetFramebuffersTVX(GLuint* framebuffers, GLint maxFramebuffers,
                                                 GLint* numFramebuffers);
GL_APICALL void GL_APIENTRY glGetProgramsTVX(GLuint* programs, GLint maxPrograms,
                                             GLint* numPrograms);
GL_APICALL void GL_APIENTRY glGetRenderbuffersTVX(GLuint* renderbuffers, GLint maxRenderbuffers,
                                                  GLint* numRenderbuffers);
GL_APICALL void GL_APIENTRY glGetShadersTVX(GLuint* shaders, GLint maxShaders, GLint* numShaders);
GL_APICALL void GL_APIENTRY glGetTexturesTVX(GLuint* textures, GLint maxTextures,
                                             GLint* numTextures);
GL_APICALL void GL_APIENTRY glGetProgramBinarySourceTVX(GLuint program, GLenum shadertype,
                                                        GLchar* source, GLint* length);
GL_APICALL GLboolean GL_APIENTRY glIsProgramBinaryTVX(GLuint program);
GL_APICALL void GL_APIENTRY glGetBufferPointervKYX(GLenum target, void** params);
#endif

#ifdef __cplusplus
}
#endif

#endif
