// Entries of extensions that this GPU lacks. They keep their slots, answer 0 and record no error.
#include "call.h"

EGLSyncKHR yeglDrvAPI_eglCreateFenceSyncKHR(EGLDisplay dpy, EGLenum, const EGLint*) {
    k17::egl::Call().initialized_display(dpy);  // the only one that checks anything
    return EGL_NO_SYNC_KHR;
}

EGLBoolean yeglDrvAPI_eglDestroySyncKHR(EGLDisplay, EGLSyncKHR) { return EGL_FALSE; }
EGLBoolean yeglDrvAPI_eglFenceKHR(EGLSyncKHR) { return EGL_FALSE; }
EGLint yeglDrvAPI_eglClientWaitSyncKHR(EGLDisplay, EGLSyncKHR, EGLint, EGLTimeKHR) { return 0; }
EGLBoolean yeglDrvAPI_eglSignalSyncKHR(EGLDisplay, EGLSyncKHR, EGLenum) { return EGL_FALSE; }
EGLBoolean yeglDrvAPI_eglGetSyncAttribKHR(EGLDisplay, EGLSyncKHR, EGLint, EGLint*) {
    return EGL_FALSE;
}

EGLSurface yeglDrvAPI_eglCreateUserMemorySurfaceHG() { return EGL_NO_SURFACE; }
EGLBoolean yeglDrvAPI_eglUpdateUserMemorySurfacePointerHG() { return EGL_FALSE; }
void* yeglDrvAPI_eglGetColorBufferBRENNIC() { return nullptr; }

EGLBoolean yeglDrvAPI_eglSurfaceScaleEnableBRENNIC(EGLDisplay, EGLSurface, EGLBoolean) {
    return EGL_FALSE;
}
EGLBoolean yeglDrvAPI_eglSetSurfaceScaleBRENNIC(EGLDisplay, EGLSurface, const EGLint*,
                                                const EGLint*) {
    return EGL_FALSE;
}
EGLBoolean yeglDrvAPI_eglGetSurfaceScaleBRENNIC(EGLDisplay, EGLSurface, EGLBoolean*, EGLint*,
                                                EGLint*) {
    return EGL_FALSE;
}
EGLBoolean yeglDrvAPI_eglGetSurfaceScaleCapsBRENNIC(EGLDisplay, EGLSurface, EGLint*) {
    return EGL_FALSE;
}

EGLSurface yeglDrvAPI_eglCreateCommandListSurface() { return EGL_NO_SURFACE; }
EGLBoolean yeglDrvAPI_eglDrawCLSurface() { return EGL_FALSE; }
EGLBoolean yeglDrvAPI_eglReleaseSurfaceRef() { return EGL_FALSE; }
