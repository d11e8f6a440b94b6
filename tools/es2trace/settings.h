// What the profiler has asked of ES 2.0, and the application's own values of what it can override.
// Initial values are those of a reset, or for the saved state those of a new context.
#pragma once

#include <array>

#include "k17/es2_api.h"
#include "k17/tracehub.h"

namespace k17::trace::es2 {

constexpr size_t kMarkedFlags = 32;
// Until the application sets its own, a box larger than any surface.
constexpr GLint kUnboundedSize = 99999;

struct Ygl2ToolsSettings {
    Live<bool> overridesDirty;  // the next clear or draw applies the render overrides

    Live<bool> skipAll;
    Live<bool> skipDrawArrays;
    Live<bool> skipDrawElements;
    Live<bool> spareSkip;  // nothing reads the spare and the marked flags
    Live<bool> skipBufferDraws;
    Live<bool> skipClientDraws;
    Live<bool> clearSkipColor;
    Live<bool> clearSkipDepth;
    Live<bool> clearSkipStencil;
    Live<bool> skipReadPixels;
    Live<bool> skipFinish;
    Live<bool> skipFlush;
    std::array<bool, kMarkedFlags> markedFlags = {};

    Live<bool> textureSizeOverride;
    Live<GLint> textureWidth{1};
    Live<GLint> textureHeight{1};
    Live<bool> textureFilterOverride;
    Live<GLint> textureMinFilter{GL_NEAREST};
    Live<GLint> textureMagFilter{GL_NEAREST};

    Live<bool> noCulling;
    Live<bool> cullAll;
    Live<bool> tinyScissor;
    Live<bool> tinyViewport;
    Live<bool> noBlending;
    Live<bool> noStencil;
    Live<bool> stencilNever;
    Live<bool> noDepthTest;
    Live<bool> depthNever;
    Live<bool> noColorWrites;
    Live<bool> noMultisample;
    Live<bool> useReplacementPrograms;
    Live<bool> fastestTextureHint;
    Live<bool> driverControl2;  // POWERFLAGS_OVERRIDE
    Live<bool> driverControl0;  // INFINITE_FAST_DRIVER
    Live<bool> driverControl1;  // INFINITE_FAST_HARDWARE
    Live<bool> forceWriteonlyRendering;
    Live<bool> spareOverride;
};

using Setting = Live<bool> Ygl2ToolsSettings::*;

// Shims on any thread write these.
struct Ygl2ToolsSavedState {
    using Quad = std::array<Live<GLint>, 4>;
    enum Face { kFront, kBack };

    Live<bool> cullEnabled;
    Live<GLenum> cullMode{GL_BACK};
    Live<bool> scissorEnabled;
    Quad scissorBox = {0, 0, kUnboundedSize, kUnboundedSize};
    Quad viewport = {0, 0, kUnboundedSize, kUnboundedSize};
    Live<bool> stencilEnabled;
    Live<GLenum> stencilFunc[2] = {GL_ALWAYS, GL_ALWAYS};
    Live<GLint> stencilRef[2];
    Live<GLuint> stencilMask[2] = {UINT32_MAX, UINT32_MAX};
    Live<bool> blendEnabled;
    Live<bool> depthEnabled;
    Live<GLenum> depthFunc{GL_LESS};
    Quad colorMask = {1, 1, 1, 1};
    Live<bool> multisampleEnabled;
    Live<GLenum> textureHint{GL_DONT_CARE};
    Live<bool> writeonlyEnabled;
};

// A request that is served once.
struct Request {
    bool wanted = false;
    // The command's second word: the object to dump, or for a whole class the flag `classSpare`,
    // which nothing reads.
    uint32_t argument = 0;
};

// Only frame boundaries touch the live copy.
struct OneShotRequests {
    Request dumpGroupsOnce;
    Request textureStatesOnce;
    Request textureImagesOnce;
    Request bufferStatesOnce;
    Request bufferDataOnce;
    Request framebufferStatesOnce;
    Request renderbufferStatesOnce;
    Request renderbufferImagesOnce;
    Request shaderStatesOnce;
    Request shaderSourcesOnce;
    Request programStatesOnce;
    Request programSourcesOnce;
    Request textureImagesOf;
    Request bufferDataOf;
    Request renderbufferImageOf;
    Request shaderSourceOf;
    Request programSourcesOf;
};

struct Ygl2ToolsLogging {
    Live<bool> apiLogging;
    Live<bool> drawLogging;
    Live<bool> dumpStatePerDraw;
    Live<bool> trackTextures;
    Live<bool> logVertexData;
    Live<bool> trackBuffers;
    Live<bool> trackShaders;
    Live<bool> trackPrograms;
    OneShotRequests requests;
};

}  // namespace k17::trace::es2
