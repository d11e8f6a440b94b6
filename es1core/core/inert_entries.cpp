// Entries that only hold their dispatch slots: ES 1.1 offers neither buffer mapping nor 3D
// textures. They do nothing, answer 0 and record no error.
#include "core/context.h"

namespace k17::es1 {

K17_API void* yglDrvAPI_glMapBufferOES(GLenum, GLenum) { return nullptr; }
K17_API GLboolean yglDrvAPI_glUnmapBufferOES(GLenum) { return GL_FALSE; }
K17_API void yglDrvAPI_glGetBufferPointervOES(GLenum, GLenum, void**) {}
K17_API void yglDrvAPI_glTexImage3DOES(GLenum, GLint, GLenum, GLsizei, GLsizei, GLsizei, GLint,
                                       GLenum, GLenum, const void*) {}
K17_API void yglDrvAPI_glTexSubImage3DOES(GLenum, GLint, GLint, GLint, GLint, GLsizei, GLsizei,
                                          GLsizei, GLenum, GLenum, const void*) {}
K17_API void yglDrvAPI_glCopyTexSubImage3DOES(GLenum, GLint, GLint, GLint, GLint, GLint, GLint,
                                              GLsizei, GLsizei) {}
K17_API void yglDrvAPI_glCompressedTexImage3DOES(GLenum, GLint, GLenum, GLsizei, GLsizei, GLsizei,
                                                 GLint, GLsizei, const void*) {}
K17_API void yglDrvAPI_glCompressedTexSubImage3DOES(GLenum, GLint, GLint, GLint, GLint, GLsizei,
                                                    GLsizei, GLsizei, GLenum, GLsizei,
                                                    const void*) {}

}  // namespace k17::es1
