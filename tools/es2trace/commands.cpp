// The profiler's commands. They arrive on the link thread and change only pending settings.
#include "instance.h"
#include "k17/find_row.h"

namespace k17::trace::es2 {
namespace {

using Logging = Ygl2ToolsLogging;
using Settings = Ygl2ToolsSettings;

constexpr Switch<Logging> kLoggingSwitches[] = {
    {kLogCalls, &Logging::apiLogging},
    {kLogDraws, &Logging::drawLogging},
    {kDumpStatePerDraw, &Logging::dumpStatePerDraw},
    {kTrackTextures, &Logging::trackTextures},
    {kLogVertexData, &Logging::logVertexData},
    {kTrackBuffers, &Logging::trackBuffers},
    {kTrackShaders, &Logging::trackShaders},
    {kTrackPrograms, &Logging::trackPrograms},
};

// These act through the shims alone.
constexpr Switch<Settings> kShimSwitches[] = {
    {kSkipAll, &Settings::skipAll},
    {kSkipDrawArrays, &Settings::skipDrawArrays},
    {kSkipDrawElements, &Settings::skipDrawElements},
    {kSpareSkip, &Settings::spareSkip},
    {kSkipBufferDraws, &Settings::skipBufferDraws},
    {kSkipClientDraws, &Settings::skipClientDraws},
    {kClearSkipColor, &Settings::clearSkipColor},
    {kClearSkipDepth, &Settings::clearSkipDepth},
    {kClearSkipStencil, &Settings::clearSkipStencil},
    {kSkipReadPixels, &Settings::skipReadPixels},
    {kSkipFinish, &Settings::skipFinish},
    {kSkipFlush, &Settings::skipFlush},
    {kUseReplacementPrograms, &Settings::useReplacementPrograms},
};

// These have the render overrides applied again.
constexpr Switch<Settings> kOverrideSwitches[] = {
    {kOverrideTextureSize, &Settings::textureSizeOverride},
    {kOverrideTextureFilter, &Settings::textureFilterOverride},
    {kNoCulling, &Settings::noCulling},
    {kCullAll, &Settings::cullAll},
    {kTinyScissor, &Settings::tinyScissor},
    {kTinyViewport, &Settings::tinyViewport},
    {kNoBlending, &Settings::noBlending},
    {kNoStencil, &Settings::noStencil},
    {kStencilNever, &Settings::stencilNever},
    {kNoDepthTest, &Settings::noDepthTest},
    {kDepthNever, &Settings::depthNever},
    {kNoColorWrites, &Settings::noColorWrites},
    {kNoMultisample, &Settings::noMultisample},
    {kFastestTextureHint, &Settings::fastestTextureHint},
    {kInfiniteFastDriver, &Settings::driverControl0},
    {kInfiniteFastHardware, &Settings::driverControl1},
    {kForceWriteonlyRendering, &Settings::forceWriteonlyRendering},
    {kSpareOverride, &Settings::spareOverride},
    {kPowerOverride, &Settings::driverControl2},
};

struct RequestCommand {
    uint32_t command;
    uint32_t words;
    Request OneShotRequests::*request;
};

constexpr RequestCommand kRequests[] = {
    {kDumpGroups, 1, &OneShotRequests::dumpGroupsOnce},
    {kDumpTextureStates, 1, &OneShotRequests::textureStatesOnce},
    {kDumpTextureImages, 2, &OneShotRequests::textureImagesOnce},
    {kDumpTextureImagesOf, 2, &OneShotRequests::textureImagesOf},
    {kDumpBufferStates, 1, &OneShotRequests::bufferStatesOnce},
    {kDumpBufferData, 2, &OneShotRequests::bufferDataOnce},
    {kDumpBufferDataOf, 2, &OneShotRequests::bufferDataOf},
    {kDumpFramebufferStates, 1, &OneShotRequests::framebufferStatesOnce},
    {kDumpRenderbufferStates, 1, &OneShotRequests::renderbufferStatesOnce},
    {kDumpRenderbufferImages, 2, &OneShotRequests::renderbufferImagesOnce},
    {kDumpRenderbufferImageOf, 2, &OneShotRequests::renderbufferImageOf},
    {kDumpShaderStates, 1, &OneShotRequests::shaderStatesOnce},
    {kDumpShaderSources, 2, &OneShotRequests::shaderSourcesOnce},
    {kDumpShaderSourceOf, 2, &OneShotRequests::shaderSourceOf},
    {kDumpProgramStates, 1, &OneShotRequests::programStatesOnce},
    {kDumpProgramSources, 2, &OneShotRequests::programSourcesOnce},
    {kDumpProgramSourcesOf, 2, &OneShotRequests::programSourcesOf},
};

const RequestCommand* find_request(uint32_t id) {
    return find_row(kRequests, &RequestCommand::command, id);
}

uint32_t payload_words(uint32_t id) {
    if (const RequestCommand* row = find_request(id)) return row->words;
    if (id == kOverrideTextureSize || id == kOverrideTextureFilter) return 3;
    return id == kMarkFlag ? 2 : 1;
}

// A command that finds no room is lost, but is not malformed.
bool queue_replacement(Ygl2ToolsInstance& tools, const Command& command) {
    if (command.payload_bytes < sizeof(Replacement)) return false;
    const Y3DToolsRecordHeader& header = command;
    const uint32_t size = sizeof header + command.payload_bytes;
    Y3DToolsBuffer& queue = ygl2ToolsReplacementQueue(tools.programTable);
    if (!queue.Lock(size)) return true;
    queue.Unlock(0);  // only the room was wanted, so that neither piece can fail alone
    queue.AppendChunk(&header, sizeof header);
    queue.AppendChunk(command.payload, command.payload_bytes);
    return tools.settingsChanged = true;
}

bool set_logging(Logging& pending, const Command& command) {
    const RequestCommand* row = find_request(command.id);
    if (!row) return set_switch(kLoggingSwitches, command, pending);
    pending.requests.*row->request = {command.word(0) != 0, row->words > 1 ? command.word(1) : 0};
    return true;
}

bool set_override(Settings& pending, const Command& command) {
    if (command.id == kMarkFlag) {
        if (command.word(1) >= pending.markedFlags.size()) return false;
        pending.markedFlags[command.word(1)] = command.word(0) != 0;
    } else if (!set_switch(kOverrideSwitches, command, pending)) {
        return false;
    } else if (command.id == kOverrideTextureSize) {
        pending.textureWidth = command.word(1);
        pending.textureHeight = command.word(2);
    } else if (command.id == kOverrideTextureFilter) {
        pending.textureMinFilter = command.word(1);
        pending.textureMagFilter = command.word(2);
    }
    pending.overridesDirty = true;  // until a reset, so every later change applies them anew
    return true;
}

bool carry_out(Ygl2ToolsInstance& tools, const Command& command) {
    if (command.id == kReplaceProgram) return queue_replacement(tools, command);
    if (command.payload_bytes != payload_words(command.id) * sizeof(uint32_t)) return false;

    if (command.id == kSelectShims)
        tools.connectedPending = command.word(0) != 0;
    else if (set_logging(tools.pendingLogging, command))
        tools.loggingChanged = true;
    else if (set_switch(kShimSwitches, command, tools.pendingSettings) ||
             set_override(tools.pendingSettings, command))
        tools.settingsChanged = true;
    else
        return false;
    return true;
}

}  // namespace

void move_requests(OneShotRequests& pending, OneShotRequests& live) {
    for (const RequestCommand& row : kRequests)
        if (const Request request = std::exchange(pending.*row.request, {}); request.wanted)
            live.*row.request = request;
}

}  // namespace k17::trace::es2

void ygl2ToolsYXDecodeStream(const void* message, uint32_t length) {
    using namespace k17::trace::es2;
    ygl2ToolsFirstInstance.decode(message, length, carry_out);
}
