/* Linkage and calling convention of the OpenGL ES 1.1 entry points. */
#ifndef K17_GLES_GLPLATFORM_H
#define K17_GLES_GLPLATFORM_H

#include <KHR/khrplatform.h>

#ifndef GL_API
#define GL_API KHRONOS_APICALL
#endif
#ifndef GL_APIENTRY
#define GL_APIENTRY KHRONOS_APIENTRY
#endif
#ifndef GL_APIENTRYP
#define GL_APIENTRYP GL_APIENTRY*
#endif

#endif
