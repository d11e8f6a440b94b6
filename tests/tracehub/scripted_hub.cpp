// The scripted shims and GPU of the hub's tests.
#include "scripted_hub.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace k17::test {

ScriptedGpu gpu;

namespace {

struct Monitor {
    std::vector<std::pair<GLuint, GLuint>> counters;
    Words results;
};

std::map<GLuint, Monitor> monitors;

void gen_monitors(GLsizei, GLuint* name) {
    *name = monitors.size() + 1;
    monitors[*name] = {};
    ++gpu.live_monitors;
}

void select_counters(GLuint name, GLboolean enable, GLuint group, GLint, const GLuint* counter) {
    monitors.at(name).results.clear();
    if (enable) monitors.at(name).counters.emplace_back(group, *counter);
}

void end_monitor(GLuint name) {
    Monitor& monitor = monitors.at(name);
    for (const auto& [group, counter] : monitor.counters) {
        for (const uint32_t word : {group, counter, gpu.work}) monitor.results.push_back(word);
        if (counter == GL_UNSIGNED_INT64_TVX) monitor.results.push_back(1);
    }
}

void get_counter_data(GLuint name, GLenum what, GLsizei, GLuint* data, GLint* written) {
    const Words& results = monitors.at(name).results;
    const GLint size = static_cast<GLint>(results.size() * 4) - gpu.missing_bytes;
    *written = what == GL_PERFMON_RESULT_SIZE_TVX ? 4 : size;
    if (what == GL_PERFMON_RESULT_SIZE_TVX)
        *data = size;
    else
        std::memcpy(data, results.data(), size);
}

}  // namespace

void script_the_libraries() {
    script_the_es_shims();
    substitute_library(L"egltrace.dll", scripted_shim(L"yeglTools"));
    substitute_library(L"eglcore.dll",
                       {{L"yeglDrvAPI_eglGetCurrentContext", export_of(+[]() -> void* {
                             return gpu.context_current ? &gpu : nullptr;
                         })}});
    substitute_library(
        L"es2core.dll",
        {{L"ygl2DrvAPI_glEnable", export_of(+[](GLenum) { gpu.global_mode = true; })},
         {L"ygl2DrvAPI_glDisable", export_of(+[](GLenum) { gpu.global_mode = false; })},
         {L"ygl2DrvAPI_glGetPerfMonitorCounterInfoTVX",
          export_of(+[](GLuint, GLuint counter, GLenum, GLenum* type) { *type = counter; })},
         {L"ygl2DrvAPI_glGenPerfMonitorsTVX", export_of(gen_monitors)},
         {L"ygl2DrvAPI_glDeletePerfMonitorsTVX",
          export_of(+[](GLsizei, const GLuint*) { --gpu.live_monitors; })},
         {L"ygl2DrvAPI_glSelectPerfMonitorCountersTVX", export_of(select_counters)},
         {L"ygl2DrvAPI_glBeginPerfMonitorTVX", export_of(+[](GLuint) {})},
         {L"ygl2DrvAPI_glEndPerfMonitorTVX", export_of(end_monitor)},
         {L"ygl2DrvAPI_glGetPerfMonitorCounterDataTVX", export_of(get_counter_data)}});
}

Hub::Hub() {
    script_the_libraries();
    hub = y3dToolsInit();
    pc.accept_device();
}

Records Hub::end_frames(int count) {
    pc.settle();
    for (int frame = 0; frame < count; ++frame) y3dToolsNewFrame(hub);
    return pc.read_all();
}

}  // namespace k17::test
