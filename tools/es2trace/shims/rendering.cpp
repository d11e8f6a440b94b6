// Draws and clears: skips, dumps, lazy overrides and a counter slice for each draw.
#include "shims/rendering.h"

#include "glshim/client_arrays.h"
#include "overrides.h"
#include "records.h"
#include "vertex_arrays.h"

namespace k17::trace::es2 {
namespace {

bool records_rendering(const Ygl2ToolsInstance& tools) {
    return tools.liveLogging.apiLogging || tools.liveLogging.drawLogging;
}

// A draw without a program or without arrays counts as a client draw.
bool is_skipped(Ygl2ToolsInstance& tools, Setting skip) {
    const Ygl2ToolsSettings& settings = tools.liveSettings;
    if (settings.skipAll || settings.*skip) return true;
    if (!settings.skipBufferDraws && !settings.skipClientDraws) return false;
    const Reading reading(tools.stateReader);
    return ygl2ToolsDrawCullTest(tools.stateReader).uses_buffer ? settings.skipBufferDraws
                                                                : settings.skipClientDraws;
}

void dump_state(Ygl2ToolsInstance& tools) {
    if (!tools.liveLogging.dumpStatePerDraw) return;
    const Reading reading(tools.stateReader);
    ygl2ToolsDumpStateGroups(tools);
}

void dump_vertices(Ygl2ToolsInstance& tools, int64_t first, int64_t count) {
    if (!tools.liveLogging.logVertexData) return;
    const Reading reading(tools.stateReader);
    ygl2ToolsLogDrawArrays(tools, first, count);
}

uint32_t ygl2ToolsIndexRange(GLsizei count, GLenum type, const void* indices) {
    return kDriver.draw_index_range(count, type, indices);
}

Bytes ygl2ToolsIndexBytes(GLsizei count, GLenum type, const void* indices) {
    return gl::array_bytes(indices, count, gl::index_size(type));
}

// The empty slice and the finish keep all other work out of the draw's own slice.
template <typename Draw>
void forward_draw(Ygl2ToolsInstance& tools, uint32_t number, Draw draw) {
    ygl2ToolsApplyRenderOverrides(tools, false);
    if (!tools.hub->capturing() || !tools.hub->live.per_draw) return draw();
    Y3DToolsMonitorQueue* queue = tools.hub->per_draw_queue;
    y3dToolsMonitorQueueBeginTimeSlice(queue, number);
    draw();
    y3dToolsMonitorQueueEndTimeSlice(queue);
    y3dToolsMonitorQueueBeginTimeSlice(queue, 0);
    y3dToolsMonitorQueueEndTimeSlice(queue);
    ygl2DrvAPI_glFinish();
}

}  // namespace

void draw_arrays(const TracedCall& call, GLenum mode, GLint first, GLsizei count) {
    Ygl2ToolsInstance& tools = call.tools;
    if (is_skipped(tools, &Ygl2ToolsSettings::skipDrawArrays)) return;
    const uint32_t number = tools.hub->take_draw_number();
    if (tools.hub->capturing()) {
        dump_state(tools);
        dump_vertices(tools, first, count);
        if (records_rendering(tools)) tools.write(call.id, mode, first, count, number);
    }
    forward_draw(tools, number, [&] { ygl2DrvAPI_glDrawArrays(mode, first, count); });
}

void draw_elements(const TracedCall& call, GLenum mode, GLsizei count, GLenum type,
                   const void* indices) {
    Ygl2ToolsInstance& tools = call.tools;
    if (is_skipped(tools, &Ygl2ToolsSettings::skipDrawElements)) return;
    const uint32_t number = tools.hub->take_draw_number();
    // Without a context there is no telling an offset from an address.
    if (tools.hub->capturing() && has_context()) {
        dump_state(tools);
        const bool recorded = records_rendering(tools);
        const uint32_t vertices = recorded || tools.liveLogging.logVertexData
                                      ? ygl2ToolsIndexRange(count, type, indices)
                                      : 0;
        dump_vertices(tools, 0, vertices);
        if (recorded) {
            const GLuint buffer = ygl2ToolsBoundBuffer(GL_ELEMENT_ARRAY_BUFFER);
            const Bytes data = buffer == 0 ? ygl2ToolsIndexBytes(count, type, indices) : Bytes{};
            tools.write(call.id, mode, count, type, indices, buffer, data.size, 0, vertices, number,
                        data);
        }
    }
    forward_draw(tools, number, [&] { ygl2DrvAPI_glDrawElements(mode, count, type, indices); });
}

void clear(const TracedCall& call, GLbitfield mask) {
    Ygl2ToolsInstance& tools = call.tools;
    const Ygl2ToolsSettings& settings = tools.liveSettings;
    if (settings.clearSkipColor) mask &= ~GL_COLOR_BUFFER_BIT;
    if (settings.clearSkipDepth) mask &= ~GL_DEPTH_BUFFER_BIT;
    if (settings.clearSkipStencil) mask &= ~GL_STENCIL_BUFFER_BIT;

    if (!settings.skipAll && mask != 0) {
        if (tools.hub->capturing()) {
            dump_state(tools);
            if (records_rendering(tools)) tools.write(call.id, mask);
        }
        ygl2ToolsApplyRenderOverrides(tools, false);
        ygl2DrvAPI_glClear(mask);
    }
    end_frame(call, kDelimitGlClear);
}

}  // namespace k17::trace::es2
