/* The EGL extensions of this driver. Define EGL_EGLEXT_PROTOTYPES to call them directly. */
#ifndef __eglext_h_
#define __eglext_h_

#include <EGL/egl.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void* EGLImageKHR;
typedef void* EGLSyncKHR;
typedef khronos_utime_nanoseconds_t EGLTimeKHR;

/* Images. The OpenGL ES targets are accepted, but make no image. */
#define EGL_KHR_image 1
#define EGL_NO_IMAGE_KHR ((EGLImageKHR)0)
#define EGL_NATIVE_PIXMAP_KHR 0x30B0
#define EGL_GL_TEXTURE_2D_KHR 0x30B1
#define EGL_GL_TEXTURE_CUBE_MAP_POSITIVE_X_KHR 0x30B3
#define EGL_GL_TEXTURE_CUBE_MAP_NEGATIVE_X_KHR 0x30B4
#define EGL_GL_TEXTURE_CUBE_MAP_POSITIVE_Y_KHR 0x30B5
#define EGL_GL_TEXTURE_CUBE_MAP_NEGATIVE_Y_KHR 0x30B6
#define EGL_GL_TEXTURE_CUBE_MAP_POSITIVE_Z_KHR 0x30B7
#define EGL_GL_TEXTURE_CUBE_MAP_NEGATIVE_Z_KHR 0x30B8
#define EGL_GL_TEXTURE_3D_KHR 0x30B2
#define EGL_GL_RENDERBUFFER_KHR 0x30B9
#define EGL_VG_PARENT_IMAGE_KHR 0x30BA
#define EGL_GL_TEXTURE_LEVEL_KHR 0x30BC
#define EGL_GL_TEXTURE_ZOFFSET_KHR 0x30BD
#define EGL_IMAGE_PRESERVED_KHR 0x30D2
typedef EGLImageKHR(EGLAPIENTRYP PFNEGLCREATEIMAGEKHRPROC)(EGLDisplay dpy, EGLContext ctx,
                                                           EGLenum target, EGLClientBuffer buffer,
                                                           const EGLint* attrib_list);
typedef EGLBoolean(EGLAPIENTRYP PFNEGLDESTROYIMAGEKHRPROC)(EGLDisplay dpy, EGLImageKHR image);
typedef EGLBoolean(EGLAPIENTRYP PFNEGLQUERYIMAGEKHRPROC)(EGLDisplay dpy, EGLImageKHR image,
                                                         EGLint attribute, EGLint* value);
#ifdef EGL_EGLEXT_PROTOTYPES
EGLAPI EGLImageKHR EGLAPIENTRY eglCreateImageKHR(EGLDisplay dpy, EGLContext ctx, EGLenum target,
                                                 EGLClientBuffer buffer, const EGLint* attrib_list);
EGLAPI EGLBoolean EGLAPIENTRY eglDestroyImageKHR(EGLDisplay dpy, EGLImageKHR image);
EGLAPI EGLBoolean EGLAPIENTRY eglQueryImageKHR(EGLDisplay dpy, EGLImageKHR image, EGLint attribute,
                                               EGLint* value);
#endif

/* A target of eglCreateImageKHR that allocates the image, with EGL_WIDTH, EGL_HEIGHT and a format
 */
#define EGL_NEW_IMAGE_BRENNIC 0x7300
#define EGL_IMAGE_FORMAT_BRENNIC 0x7306
#define EGL_FORMAT_RGB_565_BRENNIC 0x7307
#define EGL_FORMAT_RGBA_8888_BRENNIC 0x7308
#define EGL_FORMAT_YUV_PACKED_A_BRENNIC 0x7309
#define EGL_FORMAT_YUV_PACKED_B_BRENNIC 0x730A
#define EGL_FORMAT_YUV_THREE_PLANES_BRENNIC 0x730B
#define EGL_FORMAT_YUV_TWO_PLANES_420_BRENNIC 0x730C
#define EGL_FORMAT_YUV_TWO_PLANES_422_BRENNIC 0x730D

/* Shared images: two attributes, and the values of the second */
#define EGL_BRENNIC_shared_image 1
#define EGL_SHARED_IMAGE_SAMPLES_BRENNIC 1
#define EGL_SHARED_IMAGE_FORMAT_BRENNIC 2
#define EGL_SHARED_RGB_565_BRENNIC 1
#define EGL_SHARED_RGB_888_BRENNIC 2
#define EGL_SHARED_RGBA_8888_BRENNIC 3
typedef EGLImageKHR(EGLAPIENTRYP PFNEGLCREATESHAREDIMAGEBRENNICPROC)(EGLDisplay dpy, EGLContext ctx,
                                                                     const EGLint* usage_list,
                                                                     const EGLint* attrib_list);
#ifdef EGL_EGLEXT_PROTOTYPES
EGLAPI EGLImageKHR EGLAPIENTRY eglCreateSharedImageBRENNIC(EGLDisplay dpy, EGLContext ctx,
                                                           const EGLint* usage_list,
                                                           const EGLint* attrib_list);
#endif

/* A surface attribute: whether a window's buffers follow its size between two eglMakeCurrent */
#define EGL_RESIZE_MODE_BRENNIC 0x730E
#define EGL_RESIZE_FIXED_BRENNIC 0x730F
#define EGL_RESIZE_FOLLOW_WINDOW_BRENNIC 0x7310

/* Locking a pbuffer to reach its pixels */
#define EGL_READ_SURFACE_BIT_KHR 0x0001
#define EGL_WRITE_SURFACE_BIT_KHR 0x0002
#define EGL_MAP_PRESERVE_PIXELS_KHR 0x30C4
#define EGL_LOCK_USAGE_HINT_KHR 0x30C5
#define EGL_BITMAP_POINTER_KHR 0x30C6
#define EGL_BITMAP_PITCH_KHR 0x30C7
#define EGL_BITMAP_ORIGIN_KHR 0x30C8
#define EGL_BITMAP_PIXEL_RED_OFFSET_KHR 0x30C9
#define EGL_BITMAP_PIXEL_GREEN_OFFSET_KHR 0x30CA
#define EGL_BITMAP_PIXEL_BLUE_OFFSET_KHR 0x30CB
#define EGL_BITMAP_PIXEL_ALPHA_OFFSET_KHR 0x30CC
#define EGL_LOWER_LEFT_KHR 0x30CE
#define EGL_UPPER_LEFT_KHR 0x30CF
typedef EGLBoolean(EGLAPIENTRYP PFNEGLLOCKSURFACEKHRPROC)(EGLDisplay dpy, EGLSurface surface,
                                                          const EGLint* attrib_list);
typedef EGLBoolean(EGLAPIENTRYP PFNEGLUNLOCKSURFACEKHRPROC)(EGLDisplay dpy, EGLSurface surface);
#ifdef EGL_EGLEXT_PROTOTYPES
EGLAPI EGLBoolean EGLAPIENTRY eglLockSurfaceKHR(EGLDisplay dpy, EGLSurface surface,
                                                const EGLint* attrib_list);
EGLAPI EGLBoolean EGLAPIENTRY eglUnlockSurfaceKHR(EGLDisplay dpy, EGLSurface surface);
#endif

/* Fence syncs. The entries exist, but no sync object is ever made. */
#define EGL_NO_SYNC_KHR ((EGLSyncKHR)0)
typedef EGLSyncKHR(EGLAPIENTRYP PFNEGLCREATEFENCESYNCKHRPROC)(EGLDisplay dpy, EGLenum condition,
                                                              const EGLint* attrib_list);
typedef EGLBoolean(EGLAPIENTRYP PFNEGLDESTROYSYNCKHRPROC)(EGLDisplay dpy, EGLSyncKHR sync);
typedef EGLBoolean(EGLAPIENTRYP PFNEGLFENCEKHRPROC)(EGLSyncKHR sync);
typedef EGLint(EGLAPIENTRYP PFNEGLCLIENTWAITSYNCKHRPROC)(EGLDisplay dpy, EGLSyncKHR sync,
                                                         EGLint flags, EGLTimeKHR timeout);
typedef EGLBoolean(EGLAPIENTRYP PFNEGLSIGNALSYNCKHRPROC)(EGLDisplay dpy, EGLSyncKHR sync,
                                                         EGLenum mode);
typedef EGLBoolean(EGLAPIENTRYP PFNEGLGETSYNCATTRIBKHRPROC)(EGLDisplay dpy, EGLSyncKHR sync,
                                                            EGLint attribute, EGLint* value);
#ifdef EGL_EGLEXT_PROTOTYPES
EGLAPI EGLSyncKHR EGLAPIENTRY eglCreateFenceSyncKHR(EGLDisplay dpy, EGLenum condition,
                                                    const EGLint* attrib_list);
EGLAPI EGLBoolean EGLAPIENTRY eglDestroySyncKHR(EGLDisplay dpy, EGLSyncKHR sync);
EGLAPI EGLBoolean EGLAPIENTRY eglFenceKHR(EGLSyncKHR sync);
EGLAPI EGLint EGLAPIENTRY eglClientWaitSyncKHR(EGLDisplay dpy, EGLSyncKHR sync, EGLint flags,
                                               EGLTimeKHR timeout);
EGLAPI EGLBoolean EGLAPIENTRY eglSignalSyncKHR(EGLDisplay dpy, EGLSyncKHR sync, EGLenum mode);
EGLAPI EGLBoolean EGLAPIENTRY eglGetSyncAttribKHR(EGLDisplay dpy, EGLSyncKHR sync, EGLint attribute,
                                                  EGLint* value);
#endif

/* For tools: what eglQuerySurface answers to EGL_SURFACE_TYPE, and two queries each of images and
 * displays */
#define EGL_SURFACE_KIND_PIXMAP_BRENNIC 0xFFF9
#define EGL_SURFACE_KIND_PBUFFER_BRENNIC 0xFFFA
#define EGL_SURFACE_KIND_WINDOW_BRENNIC 0xFFFB
#define EGL_IMAGE_BUFFER_BRENNIC 0xFFFC
#define EGL_IMAGE_TARGET_BRENNIC 0xFFFD
#define EGL_DISPLAY_SWAP_INTERVAL_BRENNIC 0xFFFE
#define EGL_DISPLAY_INITIALIZED_BRENNIC 0xFFFF
typedef EGLBoolean(EGLAPIENTRYP PFNEGLQUERYDISPLAYPROC)(EGLDisplay dpy, EGLint name, EGLint* value);
typedef EGLBoolean(EGLAPIENTRYP PFNEGLGETDISPLAYSPROC)(EGLDisplay* displays, EGLint size,
                                                       EGLint* num);
typedef EGLBoolean(EGLAPIENTRYP PFNEGLGETSURFACESPROC)(EGLDisplay dpy, EGLSurface* surfaces,
                                                       EGLint size, EGLint* num);
typedef EGLBoolean(EGLAPIENTRYP PFNEGLGETCONTEXTSPROC)(EGLDisplay dpy, EGLContext* contexts,
                                                       EGLint size, EGLint* num);
typedef EGLBoolean(EGLAPIENTRYP PFNEGLGETIMAGESKHRPROC)(EGLDisplay dpy, EGLImageKHR* images,
                                                        EGLint size, EGLint* num);
#ifdef EGL_EGLEXT_PROTOTYPES
EGLAPI EGLBoolean EGLAPIENTRY eglQueryDisplay(EGLDisplay dpy, EGLint name, EGLint* value);
EGLAPI EGLBoolean EGLAPIENTRY eglGetDisplays(EGLDisplay* displays, EGLint size, EGLint* num);
EGLAPI EGLBoolean EGLAPIENTRY eglGetSurfaces(EGLDisplay dpy, EGLSurface* surfaces, EGLint size,
                                             EGLint* num);
EGLAPI EGLBoolean EGLAPIENTRY eglGetContexts(EGLDisplay dpy, EGLContext* contexts, EGLint size,
                                             EGLint* num);
EGLAPI EGLBoolean EGLAPIENTRY eglGetImagesKHR(EGLDisplay dpy, EGLImageKHR* images, EGLint size,
                                              EGLint* num);
#endif

#ifdef __cplusplus
}
#endif

#endif
