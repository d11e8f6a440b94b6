// The entries that can be had by name, some of them under their desktop names too.
#define GL_GLEXT_PROTOTYPES
#include "core/dispatch.h"
#include "k17/es1_api.h"
#include "k17/sysport.h"

namespace k17::es1 {

client_proc es1_lookup_entry(const char* name) {
    struct NamedEntry {
        const char* name;
        client_proc address;
    };
    // clang-format off
#define ALIAS(alias, entry) {#alias, reinterpret_cast<client_proc>(entry)}
#define ENTRY(entry) ALIAS(entry, entry)
#define SUFFIX_OPTIONAL(entry) ALIAS(entry, entry##OES), ENTRY(entry##OES)
#define BLEND_ENTRY(entry) SUFFIX_OPTIONAL(entry), ALIAS(entry##EXT, entry##OES)
#define BUFFER_ENTRY(entry) ALIAS(entry##ARB, entry)
    // clang-format on
    static const NamedEntry kEntries[] = {
        BLEND_ENTRY(glBlendEquation),
        BLEND_ENTRY(glBlendEquationSeparate),
        BLEND_ENTRY(glBlendFuncSeparate),
        SUFFIX_OPTIONAL(glTexGenf),
        SUFFIX_OPTIONAL(glTexGenfv),
        SUFFIX_OPTIONAL(glTexGeni),
        SUFFIX_OPTIONAL(glTexGeniv),
        SUFFIX_OPTIONAL(glTexGenx),
        SUFFIX_OPTIONAL(glTexGenxv),
        SUFFIX_OPTIONAL(glGetTexGenfv),
        SUFFIX_OPTIONAL(glGetTexGeniv),
        SUFFIX_OPTIONAL(glGetTexGenxv),
        BUFFER_ENTRY(glGenBuffers),
        BUFFER_ENTRY(glDeleteBuffers),
        BUFFER_ENTRY(glBindBuffer),
        BUFFER_ENTRY(glBufferData),
        BUFFER_ENTRY(glBufferSubData),
        ENTRY(glDrawTexsOES),
        ENTRY(glDrawTexiOES),
        ENTRY(glDrawTexxOES),
        ENTRY(glDrawTexfOES),
        ENTRY(glDrawTexsvOES),
        ENTRY(glDrawTexivOES),
        ENTRY(glDrawTexxvOES),
        ENTRY(glDrawTexfvOES),
        ENTRY(glIsRenderbufferOES),
        ENTRY(glBindRenderbufferOES),
        ENTRY(glDeleteRenderbuffersOES),
        ENTRY(glGenRenderbuffersOES),
        ENTRY(glRenderbufferStorageOES),
        ENTRY(glGetRenderbufferParameterivOES),
        ENTRY(glIsFramebufferOES),
        ENTRY(glBindFramebufferOES),
        ENTRY(glDeleteFramebuffersOES),
        ENTRY(glGenFramebuffersOES),
        ENTRY(glCheckFramebufferStatusOES),
        ENTRY(glFramebufferRenderbufferOES),
        ENTRY(glFramebufferTexture2DOES),
        ENTRY(glGetFramebufferAttachmentParameterivOES),
        ENTRY(glGenerateMipmapOES),
        ENTRY(glPointSizePointerOES),
        ENTRY(glWeightPointerOES),
        ENTRY(glMatrixIndexPointerOES),
        ENTRY(glCurrentPaletteMatrixOES),
        ENTRY(glLoadPaletteFromModelViewMatrixOES),
        ENTRY(glGetPointerv),
        ENTRY(glTexEnvi),
        ENTRY(glTexEnviv),
        ENTRY(glTexParameteri),
        ENTRY(glTexParameterfv),
        ENTRY(glTexParameterxv),
        ENTRY(glGetMaterialfv),
        ENTRY(glGetTexParameterfv),
        ENTRY(glGetTexParameteriv),
        ENTRY(glGetTexParameterxv),
    };
#undef BUFFER_ENTRY
#undef BLEND_ENTRY
#undef SUFFIX_OPTIONAL
#undef ENTRY
#undef ALIAS

    if (!name) return nullptr;
    for (const NamedEntry& entry : kEntries)
        if (os_strcmp(entry.name, name) == 0) return entry.address;
    return nullptr;
}

}  // namespace k17::es1
