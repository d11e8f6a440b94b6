/* The native types of EGL on this platform. */
#ifndef __eglplatform_h_
#define __eglplatform_h_

#include <KHR/khrplatform.h>

#ifndef EGLAPI
#define EGLAPI KHRONOS_APICALL
#endif
#ifndef EGLAPIENTRY
#define EGLAPIENTRY KHRONOS_APIENTRY
#endif
#define EGLAPIENTRYP EGLAPIENTRY*

typedef void* EGLNativeDisplayType; /* any 32-bit value */
typedef void* EGLNativeWindowType;  /* an HWND */
typedef void* EGLNativePixmapType;  /* an HBITMAP */

typedef EGLNativeDisplayType NativeDisplayType;
typedef EGLNativeWindowType NativeWindowType;
typedef EGLNativePixmapType NativePixmapType;

typedef khronos_int32_t EGLint;

#endif
