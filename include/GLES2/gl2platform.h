/* Linkage and calling convention of the OpenGL ES 2.0 entry points. */
#ifndef K17_GLES2_GL2PLATFORM_H
#define K17_GLES2_GL2PLATFORM_H

#include <KHR/khrplatform.h>

#ifndef GL_APICALL
#define GL_APICALL KHRONOS_APICALL
#endif
#ifndef GL_APIENTRY
#define GL_APIENTRY KHRONOS_APIENTRY
#endif
#ifndef GL_APIENTRYP
#define GL_APIENTRYP GL_APIENTRY*
#endif

#endif
