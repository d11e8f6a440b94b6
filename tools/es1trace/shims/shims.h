// The shims that do more than record their arguments and forward. Each has the type of its entry.
#pragma once

#include "shims/traced_call.h"

namespace k17::trace::es1::shim {

#define SHIM(name) decltype(yglDrvAPI_##name) name

// rendering.cpp
SHIM(glClear);
SHIM(glDrawArrays);
SHIM(glDrawElements);
SHIM(glDrawTexfOES);
SHIM(glDrawTexfvOES);
SHIM(glDrawTexiOES);
SHIM(glDrawTexivOES);
SHIM(glDrawTexsOES);
SHIM(glDrawTexsvOES);
SHIM(glDrawTexxOES);
SHIM(glDrawTexxvOES);
SHIM(glFinish);
SHIM(glFlush);
SHIM(glReadPixels);

// uploads.cpp
SHIM(glTexImage2D);
SHIM(glTexSubImage2D);
SHIM(glCompressedTexImage2D);
SHIM(glCompressedTexSubImage2D);
SHIM(glCopyTexImage2D);
SHIM(glCopyTexSubImage2D);
SHIM(glBufferData);
SHIM(glBufferSubData);

// state.cpp
SHIM(glActiveTexture);
SHIM(glAlphaFunc);
SHIM(glAlphaFuncx);
SHIM(glColorMask);
SHIM(glCullFace);
SHIM(glDepthFunc);
SHIM(glScissor);
SHIM(glStencilFunc);
SHIM(glEnable);
SHIM(glDisable);

// objects.cpp
SHIM(glGenTextures);
SHIM(glGenBuffers);
SHIM(glGenRenderbuffersOES);
SHIM(glGenFramebuffersOES);
SHIM(glDeleteTextures);
SHIM(glDeleteBuffers);
SHIM(glDeleteRenderbuffersOES);
SHIM(glDeleteFramebuffersOES);
SHIM(glTexParameteri);
SHIM(glTexParameteriv);
SHIM(glTexParameterxv);
SHIM(glRenderbufferStorageOES);
SHIM(glFramebufferTexture2DOES);
SHIM(glFramebufferRenderbufferOES);

#undef SHIM

}  // namespace k17::trace::es1::shim

// The first two arguments of a function that serves several entries: the slot and the driver's
// function.
#define ENTRY(name) Es1Slot::name, driver().name
