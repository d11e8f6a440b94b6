/* Opens the libraries itself, from the folder that it is given, draws and closes them, twice over.
 * It includes every public header, to keep them plain C. */
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES/gl.h>
#include <GLES/glext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <VG/openvg.h>
#include <dlfcn.h>
#include <n2d.h>
#include <stdio.h>
#include <stdlib.h>

#define CALL(library, name) ((__typeof__(name)*)dlsym(library, #name))

static void* open_library(const char* folder, const char* name) {
    char path[4096];
    snprintf(path, sizeof path, "%s/lib%s.so", folder, name);
    void* library = dlopen(path, RTLD_NOW);
    if (!library) exit(2);
    return library;
}

static int draws_green(const char* folder) {
    void* egl = open_library(folder, "eglcore");
    void* gl = open_library(folder, "es2core");
    const EGLint wanted[] = {EGL_RED_SIZE, 8, EGL_NONE};
    const EGLint size[] = {EGL_WIDTH, 8, EGL_HEIGHT, 8, EGL_NONE};
    const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLDisplay display = CALL(egl, eglGetDisplay)(EGL_DEFAULT_DISPLAY);
    EGLConfig config;
    EGLint count;
    CALL(egl, eglInitialize)(display, NULL, NULL);
    CALL(egl, eglChooseConfig)(display, wanted, &config, 1, &count);
    EGLSurface surface = CALL(egl, eglCreatePbufferSurface)(display, config, size);
    EGLContext context = CALL(egl, eglCreateContext)(display, config, NULL, version);
    CALL(egl, eglMakeCurrent)(display, surface, surface, context);

    GLubyte pixel[4] = {0};
    CALL(gl, glClearColor)(0, 1, 0, 1);
    CALL(gl, glClear)(GL_COLOR_BUFFER_BIT);
    CALL(gl, glReadPixels)(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    CALL(egl, eglMakeCurrent)(display, NULL, NULL, NULL);
    CALL(egl, eglTerminate)(display);
    dlclose(gl);
    dlclose(egl);
    return pixel[0] == 0 && pixel[1] == 255;
}

int main(int argc, char** argv) {
    return argc == 2 && draws_green(argv[1]) && draws_green(argv[1]) ? 0 : 1;
}
